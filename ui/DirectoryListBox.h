#pragma once

#include <QByteArray>
#include <QHash>
#include <QListWidget>
#include <QString>

namespace corvane {

// The folder tree of a folder list box: the ancestors of the current folder, the folder itself
// and its subfolders, indented by depth. A double-click or Enter opens the folder under the
// cursor. Every change of the current folder, by the user or by code, signals `changed`.
// Each folder keeps its exact disk bytes: a name that is not valid UTF-8 has no QString that
// leads back to it.
class DirectoryListBox : public QListWidget {
  Q_OBJECT

 public:
  explicit DirectoryListBox(QWidget* parent = nullptr);

  // The current folder as shown: absolute, no trailing '/' except at a root. Bytes of a name
  // that are not valid UTF-8 show as '?'.
  QString Directory() const { return directory_; }
  // The current folder's exact bytes on disk, in the same form.
  QByteArray DiskDirectory() const { return diskDirectory_; }
  // False, keeping the current folder, when `path` is not an existing folder.
  bool SetDirectory(const QString& path);
  // The same for a folder given by its exact disk bytes: absolute and clean.
  bool SetDiskDirectory(const QByteArray& folder);
  // Disk bytes as the tree shows them: UTF-8 as it is, each malformed sequence as '?'.
  static QString ScreenName(const QByteArray& diskBytes);
  // Shows the folder last used on the volume `drive` (its mount point at first); false when
  // neither can be opened. Choosing the drive already shown changes nothing.
  bool SetDrive(const QString& drive);
  // The mounted volume that holds `path` (see ui/Volumes.h).
  static QString DriveOf(const QString& path);

 signals:
  void changed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Fill();
  void AddSubfolders(int depth);
  void Open(QListWidgetItem* item);

  QString directory_;
  QByteArray diskDirectory_;
  QHash<QString, QByteArray> lastOnDrive_;
};

}  // namespace corvane
