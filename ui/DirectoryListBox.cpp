#include "ui/DirectoryListBox.h"

#include <QDir>
#include <QKeyEvent>
#include <QStyledItemDelegate>

namespace corvane {
namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kDepthRole = Qt::UserRole + 1;
constexpr int kIndent = 8;

// Shifts each row right by its depth in the folder tree.
class IndentDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem shifted = option;
    shifted.rect.setLeft(option.rect.left() + kIndent * index.data(kDepthRole).toInt());
    QStyledItemDelegate::paint(painter, shifted, index);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rwidth() += kIndent * index.data(kDepthRole).toInt();
    return size;
  }
};

QString Normalized(const QString& path) {
  return QDir::cleanPath(QDir(path).absolutePath());
}

}  // namespace

DirectoryListBox::DirectoryListBox(QWidget* parent) : QListWidget(parent) {
  setItemDelegate(new IndentDelegate(this));
  connect(this, &QListWidget::itemDoubleClicked, this, &DirectoryListBox::Open);
  directory_ = Normalized(QDir::currentPath());
  lastOnDrive_.insert(DriveOf(directory_), directory_);
  Fill();
}

QString DirectoryListBox::DriveOf(const QString& path) {
  QString best;
  for (const QFileInfo& root : QDir::drives()) {
    const QString r = root.absoluteFilePath();
    if (path.startsWith(r, Qt::CaseInsensitive) && r.size() > best.size())
      best = r;
  }
  return best.isEmpty() ? QStringLiteral("/") : best;
}

bool DirectoryListBox::SetDirectory(const QString& path) {
  if (path.isEmpty() || !QFileInfo(path).isDir())
    return false;
  const QString folder = Normalized(path);
  lastOnDrive_.insert(DriveOf(folder), folder);
  if (folder == directory_)
    return true;
  directory_ = folder;
  Fill();
  emit changed();
  return true;
}

bool DirectoryListBox::SetDrive(const QString& drive) {
  if (drive.isEmpty() || DriveOf(directory_).compare(drive, Qt::CaseInsensitive) == 0)
    return true;
  return SetDirectory(lastOnDrive_.value(drive, drive)) || SetDirectory(drive);
}

void DirectoryListBox::Fill() {
  clear();
  QStringList chain;  // from the root down to the current folder
  for (QDir dir(directory_);;) {
    chain.prepend(dir.absolutePath());
    if (dir.isRoot() || !dir.cdUp())
      break;
  }
  const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
  auto add = [this](const QIcon& icon, const QString& path, int depth) {
    const QString name =
        QDir(path).isRoot() ? QDir::toNativeSeparators(path) : QDir(path).dirName();
    auto* item = new QListWidgetItem(icon, name, this);
    item->setData(kPathRole, path);
    item->setData(kDepthRole, depth);
  };
  for (int depth = 0; depth < chain.size(); ++depth)
    add(open, chain[depth], depth);
  setCurrentRow(count() - 1);
  const QDir current(directory_);
  const QStringList subfolders =
      current.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  for (const QString& name : subfolders)
    add(closed, current.filePath(name), static_cast<int>(chain.size()));
  scrollToItem(currentItem());
}

void DirectoryListBox::Open(QListWidgetItem* item) {
  if (item)
    SetDirectory(item->data(kPathRole).toString());
}

void DirectoryListBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    Open(currentItem());
    return;
  }
  QListWidget::keyPressEvent(event);
}

}  // namespace corvane
