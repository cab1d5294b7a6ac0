#pragma once

#include <QComboBox>
#include <QString>

namespace corvane {

// The drive picker: the mounted volumes that hold files, by mount point ("/", "/home",
// "/media/me/STICK"), read again each time the list opens. Every change of the chosen drive,
// by the user or by code, signals `changed`, but Follow's.
class DriveComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit DriveComboBox(QWidget* parent = nullptr);

  // The chosen volume's mount point ("/", "/media/me/STICK"); empty when none is chosen.
  QString Drive() const;
  // Chooses the first volume whose mount point begins with `letter`, in either case; false
  // when none does. Every mount point begins with "/", which chooses the root.
  bool SetDrive(QChar letter);
  // Shows the volume that holds `folder` without signalling: the folder tree went there.
  void Follow(const QString& folder);
  // Reads the mounted volumes again; the chosen one stays chosen (and listed, if it went).
  void Refresh();

  void showPopup() override;

 signals:
  void changed();
};

}  // namespace corvane
