/*
 * Lists the current folder's ancestors, the folder itself and its subfolders as flat rows, each
 * carrying its disk path and depth. Opening a row, SetDirectory and SetDrive all lead to
 * SetDiskDirectory, which checks the folder, remembers it for its volume and, if it differs from
 * the current one, has Fill rebuild the rows before it signals. Paths are built and compared as
 * disk bytes; the QString form serves display and the volume lookup.
 */
#include "ui/DirectoryListBox.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QStyledItemDelegate>
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Directory.h"
#include "ui/Volumes.h"

namespace corvane {
namespace {

constexpr int kPathRole = Qt::UserRole;  // the folder's exact disk bytes
constexpr int kDepthRole = Qt::UserRole + 1;
constexpr int kIndent = 8;

// Shifts each row right by its depth in the folder tree.
class IndentDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem shifted = option;
    // Only the left edge moves, so the row narrows: depth 3 starts 24 pixels in and still ends at
    // the same right edge.
    shifted.rect.setLeft(option.rect.left() + kIndent * index.data(kDepthRole).toInt());
    QStyledItemDelegate::paint(painter, shifted, index);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Widened by the same shift that paint applies, or deep rows would ask for too little width.
    size.rwidth() += kIndent * index.data(kDepthRole).toInt();
    return size;
  }
};

// A relative path is resolved against the working directory, and "..", doubled and trailing
// slashes go: "/home/me/../x/" becomes "/home/x". IsRoot and Parent rely on this form.
QString Normalized(const QString& path) {
  return QDir::cleanPath(QDir(path).absolutePath());
}

// A clean absolute path ends in '/' only at a root.
bool IsRoot(const QByteArray& folder) {
  return folder.endsWith('/');
}

// "/home/me" gives "/home"; for "/home" the part before the slash is empty, so the slash is kept
// and "/" results. A root yields itself, so a caller walking upwards must stop there.
QByteArray Parent(const QByteArray& folder) {
  const qsizetype slash = folder.lastIndexOf('/');
  const QByteArray parent = folder.left(slash);
  return parent.contains('/') ? parent : folder.left(slash + 1);
}

QByteArray Child(const QByteArray& folder, const std::string& name) {
  return (IsRoot(folder) ? folder : folder + '/') + QByteArray::fromStdString(name);
}

}  // namespace

DirectoryListBox::DirectoryListBox(QWidget* parent) : QListWidget(parent) {
  setItemDelegate(new IndentDelegate(this));
  connect(this, &QListWidget::itemDoubleClicked, this, &DirectoryListBox::Open);
  // Set directly, not through SetDiskDirectory, so the starting folder is not checked and no
  // change is signalled.
  diskDirectory_ = QFile::encodeName(Normalized(QDir::currentPath()));
  directory_ = ScreenName(diskDirectory_);
  lastOnDrive_.insert(DriveOf(directory_), diskDirectory_);
  Fill();
}

// UTF-8 as it is, each malformed sequence as '?'.
QString DirectoryListBox::ScreenName(const QByteArray& bytes) {
  return QString::fromStdString(platform::ValidUtf8(bytes.toStdString()));
}

QString DirectoryListBox::DriveOf(const QString& path) {
  return VolumeOf(path, KnownVolumes());
}

bool DirectoryListBox::SetDirectory(const QString& path) {
  // QDir takes an empty path for the working directory, so it is refused before it is normalized.
  if (path.isEmpty())
    return false;
  return SetDiskDirectory(QFile::encodeName(Normalized(path)));
}

bool DirectoryListBox::SetDiskDirectory(const QByteArray& folder) {
  if (folder.isEmpty() || !platform::IsFolder(folder.toStdString()))
    return false;
  const QString shown = ScreenName(folder);
  lastOnDrive_.insert(DriveOf(shown), folder);
  if (folder == diskDirectory_)
    return true;
  diskDirectory_ = folder;
  directory_ = shown;
  Fill();
  // Signalled last, so a handler already finds the new folder in both forms and the new rows.
  emit changed();
  return true;
}

bool DirectoryListBox::SetDrive(const QString& drive) {
  if (drive.isEmpty() || DriveOf(directory_).compare(drive, Qt::CaseInsensitive) == 0)
    return true;
  const auto last = lastOnDrive_.constFind(drive);
  // The remembered folder may be gone by now; SetDiskDirectory then refuses it and the mount point
  // is tried instead.
  return (last != lastOnDrive_.cend() && SetDiskDirectory(*last)) || SetDirectory(drive);
}

void DirectoryListBox::Fill() {
  clear();
  std::vector<QByteArray> chain;  // from the current folder up to the root
  // The folder is stored before the stop test, so the root is included. "/home/me" collects
  // "/home/me", "/home", "/"; once reversed, the index is the depth, 0 to 2, and subfolders get 3.
  for (QByteArray folder = diskDirectory_;; folder = Parent(folder)) {
    chain.push_back(folder);
    if (IsRoot(folder) || !folder.contains('/'))
      break;
  }
  std::reverse(chain.begin(), chain.end());
  const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
  for (std::size_t depth = 0; depth < chain.size(); ++depth) {
    const QByteArray& folder = chain[depth];
    const QString name = IsRoot(folder) ? QDir::toNativeSeparators(ScreenName(folder))
                                        : ScreenName(folder.mid(folder.lastIndexOf('/') + 1));
    auto* item = new QListWidgetItem(open, name, this);
    item->setData(kPathRole, folder);
    item->setData(kDepthRole, static_cast<int>(depth));
  }
  // The last row is the current folder only until the subfolders are appended, so it is selected
  // first.
  setCurrentRow(count() - 1);
  AddSubfolders(static_cast<int>(chain.size()));
  scrollToItem(currentItem());
}

// Visible subfolders (and links to folders), sorted by name without regard to case.
void DirectoryListBox::AddSubfolders(int depth) {
  struct Subfolder {
    QString Name;
    QByteArray Path;
  };
  std::vector<Subfolder> subfolders;
  const std::unique_ptr<platform::Directory> dir =
      platform::Directory::Open(diskDirectory_.toStdString());
  platform::DirEntry entry;
  while (dir && dir->Next(entry)) {
    // Skipping names with a leading dot drops "." and ".." along with hidden folders.
    if (entry.IsDirectory && !entry.Name.empty() && entry.Name.front() != '.')
      subfolders.push_back(
          {ScreenName(QByteArray::fromStdString(entry.Name)), Child(diskDirectory_, entry.Name)});
  }
  // Names equal but for case, such as "Music" and "music", are ordered by exact comparison.
  // Different malformed names can look the same on screen, so the disk bytes decide last and the
  // order stays fixed.
  std::sort(subfolders.begin(), subfolders.end(), [](const Subfolder& a, const Subfolder& b) {
    if (const int order = a.Name.compare(b.Name, Qt::CaseInsensitive); order != 0)
      return order < 0;
    if (const int order = a.Name.compare(b.Name); order != 0)
      return order < 0;
    return a.Path < b.Path;
  });
  const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
  for (const Subfolder& subfolder : subfolders) {
    auto* item = new QListWidgetItem(closed, subfolder.Name, this);
    item->setData(kPathRole, subfolder.Path);
    item->setData(kDepthRole, depth);
  }
}

void DirectoryListBox::Open(QListWidgetItem* item) {
  // The path is taken out as a copy, because Fill deletes the item when it clears the list.
  if (item)
    SetDiskDirectory(item->data(kPathRole).toByteArray());
}

void DirectoryListBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    Open(currentItem());
    return;
  }
  QListWidget::keyPressEvent(event);
}

}  // namespace corvane
