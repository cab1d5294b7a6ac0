#pragma once

#include <QHash>
#include <QListWidget>
#include <QString>

namespace corvane {

// The folder tree of a folder list box: the ancestors of the current folder, the folder itself
// and its subfolders, indented by depth. A double-click or Enter opens the folder under the
// cursor. Every change of the current folder, by the user or by code, signals `changed`.
class DirectoryListBox : public QListWidget {
  Q_OBJECT

 public:
  explicit DirectoryListBox(QWidget* parent = nullptr);

  // The current folder: absolute, no trailing '/' except at a root.
  QString Directory() const { return directory_; }
  // False, keeping the current folder, when `path` is not an existing folder.
  bool SetDirectory(const QString& path);
  // Shows the folder last used on the root `drive` (the root itself at first); false when
  // neither can be opened. Choosing the drive already shown changes nothing.
  bool SetDrive(const QString& drive);
  // The root that holds `path`.
  static QString DriveOf(const QString& path);

 signals:
  void changed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Fill();
  void Open(QListWidgetItem* item);

  QString directory_;
  QHash<QString, QString> lastOnDrive_;
};

}  // namespace corvane
