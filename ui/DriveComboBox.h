#pragma once

#include <QComboBox>
#include <QString>

namespace corvane {

// The drive picker: the file system roots (on Linux the single root "/"). Every change of the
// chosen drive, by the user or by code, signals `changed`.
class DriveComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit DriveComboBox(QWidget* parent = nullptr);

  // The chosen root as a path ("/", "C:/"); empty when none is chosen.
  QString Drive() const;
  // Chooses the root whose first character is `letter`, in either case; false when none is.
  bool SetDrive(QChar letter);

 signals:
  void changed();
};

}  // namespace corvane
