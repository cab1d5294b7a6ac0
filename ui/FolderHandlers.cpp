// Processing page: the folder, the mode, the file list and the Process button.
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>
#include <utility>

#include "engine/FolderRun.h"
#include "engine/Mp3Name.h"
#include "platform/CodePage.h"
#include "platform/Directory.h"
#include "ui/MainFrm.h"
#include "ui_MainFrm.h"

namespace corvane {
namespace {

constexpr int kDiskNameRole = Qt::UserRole;  // a list item's exact name on disk

// Holds back a close request while a scan lets window messages run: the window must not go
// away under the scan. `defer` answers whether it took the request over.
class CloseDuringScan : public QObject {
 public:
  CloseDuringScan(QWidget* window, std::function<bool()> defer)
      : QObject(window), defer_(std::move(defer)) {
    window->installEventFilter(this);  // after the lifecycle's filter, so it runs first
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close && defer_()) {
      event->ignore();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<bool()> defer_;
};

bool AnyChecked(const QListWidget& list) {
  for (int row = 0; row < list.count(); ++row) {
    if (list.item(row)->checkState() == Qt::Checked)
      return true;
  }
  return false;
}

SelectionList Selection(const QListWidget& list) {
  SelectionList selection;
  selection.reserve(static_cast<std::size_t>(list.count()));
  for (int row = 0; row < list.count(); ++row) {
    const QListWidgetItem* item = list.item(row);
    selection.push_back(
        {item->data(kDiskNameRole).toByteArray().toStdString(), item->checkState() == Qt::Checked});
  }
  return selection;
}

bool EndsWithSeparator(const QString& path) {
  return path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'));
}

// The folder PathPanel shows, as the engine takes it. When that is the folder tree's folder,
// its exact disk bytes: a name that is not valid UTF-8 cannot be rebuilt from the shown text.
std::string PanelFolder(const Ui::TMainForm& ui) {
  const QString shown = ui.PathPanel->text();
  const QString tree = ui.DirectoryListBox->Directory();
  if (tree.isEmpty() || shown != (EndsWithSeparator(tree) ? tree : tree + QLatin1Char('/')))
    return QFile::encodeName(shown).toStdString();
  std::string folder = ui.DirectoryListBox->DiskDirectory().toStdString();
  if (!EndsWithSeparator(tree))
    folder += '/';
  return folder;
}

}  // namespace

void TMainForm::WireFolderPage() {
  new CloseDuringScan(this, [this] {
    if (!scanning_)
      return false;
    closeAfterScan_ = true;
    AbortPanelClick();
    return true;
  });
  ui_->CheckListBox->setUniformItemSizes(true);
  ui_->ProtoListBox->setUniformItemSizes(true);
}

// While a scan lets messages run, nothing may start a second scan or a run inside it: the
// folder controls, the mode boxes and Process rest; Abort, the options and the log stay usable.
void TMainForm::SetScanning(bool scanning) {
  scanning_ = scanning;
  ui_->DirPanel->setEnabled(!scanning);
  ui_->RecursePanel->setEnabled(!scanning);
  if (scanning)
    ui_->ProcessBitBtn->setEnabled(false);
}

void TMainForm::RecurseCheckBoxClick() {
  if (ui_->RecurseCheckBox->isChecked())
    ui_->AllCheckBox->setChecked(true);
  ui_->AllCheckBox->setEnabled(!ui_->RecurseCheckBox->isChecked());
  QString path = ui_->DirectoryListBox->Directory();
  if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\')))
    path += QLatin1Char('/');
  ui_->PathPanel->setText(path);
  AllCheckBoxClick();
}

void TMainForm::AllCheckBoxClick() {
  if (scanning_) {
    modeAgain_ = true;
    return;
  }
  const bool listWanted = !ui_->AllCheckBox->isChecked() && !ui_->RecurseCheckBox->isChecked();
  ui_->CheckListBox->setVisible(listWanted);
  if (listWanted)
    ScanList();
  else
    ShowFieldText(Caption(ui_->RecurseCheckBox->isChecked() ? TxtAllSubfolders : TxtAllFiles));
  CheckListBoxClick();
  if (closeAfterScan_) {
    closeAfterScan_ = false;
    modeAgain_ = false;
    QTimer::singleShot(0, this, [this] { close(); });
  } else if (std::exchange(modeAgain_, false)) {
    AllCheckBoxClick();
  }
}

void TMainForm::ScanList() {
  AbortPanelClick();
  ui_->CheckListBox->hide();
  const QPointer<QWidget> focus = QApplication::focusWidget();
  SetScanning(true);
  ShowFieldText(Caption(TxtSearching));
  {
    const QSignalBlocker quiet(ui_->CheckListBox);
    ui_->CheckListBox->clear();
  }
  ui_->AbortPanel->show();
  ui_->FilePanel->setCursor(Qt::WaitCursor);
  if (ScanFolder(PanelFolder(*ui_))) {
    ui_->AbortPanel->hide();
    ShowFieldText(QString());
    ui_->CheckListBox->show();
  } else {
    ShowFieldText(Caption(TxtSearchFailed));
  }
  ui_->FilePanel->unsetCursor();
  ui_->AbortPanel->hide();
  SetScanning(false);
  if (focus && focus->isEnabled() && focus->isVisible())
    focus->setFocus();
}

void TMainForm::CheckListBoxClick() {
  QListWidget* list = ui_->CheckListBox;
  if (list->isHidden()) {
    ui_->ProcessBitBtn->setEnabled(true);
    return;
  }
  const bool all = ui_->AllCheckBox->isChecked();
  list->setEnabled(!all);
  QPalette palette = list->palette();
  palette.setColor(QPalette::Base, all ? ui_->FieldPanel->palette().color(QPalette::Window)
                                       : QApplication::palette().color(QPalette::Base));
  list->setPalette(palette);
  ui_->ProcessBitBtn->setEnabled(AnyChecked(*list));
}

// Process follows the marks themselves, not only a change of the selected item.
void TMainForm::CheckListBoxClickCheck() {
  if (!scanning_)
    CheckListBoxClick();
}

void TMainForm::AbortPanelClick() {
  ScanRunning = false;
  ui_->AbortPanel->hide();
}

void TMainForm::ProcessBitBtnClick() {
  if (scanning_)
    return;
  AbortPanelClick();
  std::optional<SelectionList> selection;
  if (!ui_->CheckListBox->isHidden())
    selection = Selection(*ui_->CheckListBox);
  const std::string folder = PanelFolder(*ui_);
  ProcessFolder(folder, ui_->RecurseCheckBox->isChecked(), selection ? &*selection : nullptr,
                options_, Log());
  // Only after a run that returned: after a failure the list keeps the names it had.
  AllCheckBoxClick();
}

void TMainForm::ShowFieldText(const QString& text) {
  ui_->FieldPanel->setText(text);
  QCoreApplication::processEvents();
}

// The abort button does not stop the listing: it clears ScanRunning, so the scan counts as
// failed once the folder is listed to its end. A name that cannot be added fails the scan too,
// and the listing goes on.
bool TMainForm::ScanFolder(const std::string& folder) {
  ScanRunning = true;
  try {
    const std::unique_ptr<platform::Directory> dir = platform::Directory::Open(folder);
    platform::DirEntry entry;
    while (dir && dir->Next(entry)) {
      if (!entry.IsDirectory && IsMp3Name(entry.Name))
        AddListItem(entry.Name);
      QCoreApplication::processEvents();
    }
  } catch (const std::exception&) {
    ScanRunning = false;
  }
  return std::exchange(ScanRunning, false);
}

void TMainForm::AddListItem(const std::string& diskName) noexcept {
  try {
    auto item =
        std::make_unique<QListWidgetItem>(QString::fromStdString(platform::ValidUtf8(diskName)));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    item->setData(kDiskNameRole, QByteArray::fromStdString(diskName));
    const QSignalBlocker quiet(ui_->CheckListBox);
    ui_->CheckListBox->addItem(item.release());
  } catch (const std::exception&) {
    ScanRunning = false;
  }
}

}  // namespace corvane
