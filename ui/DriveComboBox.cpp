/*
 * Offers the mounted volumes as entries whose text and data are both the mount point. Refresh and
 * Follow rebuild or move the selection under a signal blocker, so only the user's choice or
 * SetDrive reaches `changed`.
 */
#include "ui/DriveComboBox.h"

#include <QSignalBlocker>

#include "ui/Volumes.h"

namespace corvane {

DriveComboBox::DriveComboBox(QWidget* parent) : QComboBox(parent) {
  Refresh();
  connect(this, &QComboBox::currentIndexChanged, this, &DriveComboBox::changed);
}

QString DriveComboBox::Drive() const {
  return currentData().toString();
}

bool DriveComboBox::SetDrive(QChar letter) {
  for (int i = 0; i < count(); ++i) {
    const QString root = itemData(i).toString();
    if (!root.isEmpty() && root.front().toLower() == letter.toLower()) {
      // Choosing the entry already current still returns true but signals nothing.
      setCurrentIndex(i);
      return true;
    }
  }
  return false;
}

void DriveComboBox::Follow(const QString& folder) {
  const QString volume = VolumeOf(folder, KnownVolumes());
  const QSignalBlocker quiet(this);
  // A volume not yet listed is added first, or findData would give -1 and clear the selection.
  if (findData(volume) < 0)
    addItem(volume, volume);
  setCurrentIndex(findData(volume));
}

void DriveComboBox::Refresh() {
  const QString chosen = Drive();
  QStringList volumes = MountedVolumes();
  if (!chosen.isEmpty() && !volumes.contains(chosen))
    volumes.append(chosen);
  const QSignalBlocker quiet(this);
  clear();
  for (const QString& volume : volumes)
    addItem(volume, volume);
  // The chosen volume was appended if missing, so it is found here.
  setCurrentIndex(chosen.isEmpty() ? 0 : findData(chosen));
}

void DriveComboBox::showPopup() {
  Refresh();
  QComboBox::showPopup();
}

}  // namespace corvane
