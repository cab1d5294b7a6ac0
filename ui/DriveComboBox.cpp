#include "ui/DriveComboBox.h"

#include <QDir>
#include <QSignalBlocker>

namespace corvane {

DriveComboBox::DriveComboBox(QWidget* parent) : QComboBox(parent) {
  {
    const QSignalBlocker quiet(this);
    for (const QFileInfo& root : QDir::drives())
      addItem(QDir::toNativeSeparators(root.absoluteFilePath()), root.absoluteFilePath());
  }
  connect(this, &QComboBox::currentIndexChanged, this, &DriveComboBox::changed);
}

QString DriveComboBox::Drive() const {
  return currentData().toString();
}

bool DriveComboBox::SetDrive(QChar letter) {
  for (int i = 0; i < count(); ++i) {
    const QString root = itemData(i).toString();
    if (!root.isEmpty() && root.front().toLower() == letter.toLower()) {
      setCurrentIndex(i);
      return true;
    }
  }
  return false;
}

}  // namespace corvane
