// Processing page: the folder, the mode, the file list and the Process button.
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>
#include <utility>

#include "engine/Mp3Name.h"
#include "platform/CodePage.h"
#include "platform/Directory.h"
#include "ui/ActivityLogModel.h"
#include "ui/MainFrm.h"
#include "ui_MainFrm.h"

namespace corvane {
namespace {

constexpr int kDiskNameRole = Qt::UserRole;  // a list item's exact name on disk

// Holds back a close request while the window is busy: the window must not go away under a
// scan or a run. `hold` answers whether it took the request over.
class CloseWhileBusy : public QObject {
 public:
  CloseWhileBusy(QWidget* window, std::function<bool()> hold)
      : QObject(window), hold_(std::move(hold)) {
    window->installEventFilter(this);  // after the lifecycle's filter, so it runs first
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close && hold_()) {
      event->ignore();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<bool()> hold_;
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

}  // namespace

void TMainForm::WireFolderPage() {
  new CloseWhileBusy(this, [this] {
    if (!activity_.HoldClose())
      return false;
    AbortPanelClick();
    return true;
  });
  ui_->CheckListBox->setUniformItemSizes(true);
  ui_->ProtoListBox->setUniformItemSizes(true);
  ui_->ProtoListBox->setEditTriggers(QAbstractItemView::NoEditTriggers);
  log_ = new ActivityLogModel(*ui_->ProtoListBox);
  ui_->ProtoListBox->setModel(log_);
}

// While a scan or a run lets messages run, nothing may start a second one inside it: the
// folder controls, the mode boxes and Process rest; Abort, the options and the log stay usable.
void TMainForm::ReflectActivity() {
  const bool idle = activity_.Idle();
  ui_->DirPanel->setEnabled(idle);
  ui_->RecursePanel->setEnabled(idle);
  if (!idle)
    ui_->ProcessBitBtn->setEnabled(false);
  ui_->PreviewBitBtn->setEnabled(ui_->ProcessBitBtn->isEnabled());
  ui_->UndoBitBtn->setEnabled(idle && controller_->CanUndo());
}

// Takes up what came while the window was busy, once nothing goes any more.
void TMainForm::AfterBusy() {
  switch (activity_.TakeHeld()) {
    case Activity::Held::Close:
      QTimer::singleShot(0, this, [this] { close(); });
      break;
    case Activity::Held::ModeChange:
      AllCheckBoxClick();
      break;
    case Activity::Held::Nothing:
      break;
  }
}

// The run's folder is kept as the folder tree's disk bytes: a name that is not valid UTF-8
// cannot be rebuilt from the shown path.
void TMainForm::RecurseCheckBoxClick() {
  if (ui_->RecurseCheckBox->isChecked())
    ui_->AllCheckBox->setChecked(true);
  ui_->AllCheckBox->setEnabled(!ui_->RecurseCheckBox->isChecked());
  QString path = ui_->DirectoryListBox->Directory();
  runFolder_ = ui_->DirectoryListBox->DiskDirectory().toStdString();
  if (!path.isEmpty() && !EndsWithSeparator(path)) {
    path += QLatin1Char('/');
    runFolder_ += '/';
  }
  ui_->PathPanel->setText(path);
  AllCheckBoxClick();
}

void TMainForm::AllCheckBoxClick() {
  if (activity_.HoldModeChange())
    return;
  const bool listWanted = !ui_->AllCheckBox->isChecked() && !ui_->RecurseCheckBox->isChecked();
  ui_->CheckListBox->setVisible(listWanted);
  if (listWanted)
    ScanList();
  else
    ShowFieldText(Caption(ui_->RecurseCheckBox->isChecked() ? TxtAllSubfolders : TxtAllFiles));
  CheckListBoxClick();
  AfterBusy();
}

void TMainForm::ScanList() {
  AbortPanelClick();
  ui_->CheckListBox->hide();
  const QPointer<QWidget> focus = QApplication::focusWidget();
  if (!activity_.StartScan())
    return;
  ReflectActivity();
  ShowFieldText(Caption(TxtSearching));
  {
    const QSignalBlocker quiet(ui_->CheckListBox);
    ui_->CheckListBox->clear();
  }
  ui_->AbortPanel->show();
  ui_->FilePanel->setCursor(Qt::WaitCursor);
  if (ScanFolder(runFolder_)) {
    ui_->AbortPanel->hide();
    ShowFieldText(QString());
    ui_->CheckListBox->show();
  } else {
    ShowFieldText(Caption(TxtSearchFailed));
  }
  ui_->FilePanel->unsetCursor();
  ui_->AbortPanel->hide();
  ReflectActivity();
  if (focus && focus->isEnabled() && focus->isVisible())
    focus->setFocus();
}

void TMainForm::CheckListBoxClick() {
  QListWidget* list = ui_->CheckListBox;
  if (list->isHidden()) {
    ui_->ProcessBitBtn->setEnabled(activity_.Idle());
    ui_->PreviewBitBtn->setEnabled(activity_.Idle());
    return;
  }
  const bool all = ui_->AllCheckBox->isChecked();
  list->setEnabled(!all);
  QPalette palette = list->palette();
  palette.setColor(QPalette::Base, all ? ui_->FieldPanel->palette().color(QPalette::Window)
                                       : QApplication::palette().color(QPalette::Base));
  list->setPalette(palette);
  ui_->ProcessBitBtn->setEnabled(activity_.Idle() && AnyChecked(*list));
  ui_->PreviewBitBtn->setEnabled(ui_->ProcessBitBtn->isEnabled());
}

// Process follows the marks themselves, not only a change of the selected item.
void TMainForm::CheckListBoxClickCheck() {
  if (!activity_.Scanning())
    CheckListBoxClick();
}

// A run or an undo stops after the file in hand.
void TMainForm::AbortPanelClick() {
  activity_.Abort();
  controller_->Stop();
  ui_->AbortPanel->hide();
}

RunRequest TMainForm::Request() const {
  RunRequest request;
  request.Folder = runFolder_;
  request.Recursive = ui_->RecurseCheckBox->isChecked();
  if (!ui_->CheckListBox->isHidden())
    request.Selection = Selection(*ui_->CheckListBox);
  request.Options = options_;
  return request;
}

bool TMainForm::OpenFolder(const QByteArray& folder) {
  return activity_.Idle() && ui_->DirectoryListBox->SetDiskDirectory(folder);
}

void TMainForm::ShowFieldText(const QString& text) {
  ui_->FieldPanel->setText(text);
  QCoreApplication::processEvents();
}

// The abort button does not stop the listing: the scan counts as failed once the folder is
// listed to its end. A name that cannot be added fails the scan too, and the listing goes on.
bool TMainForm::ScanFolder(const std::string& folder) {
  try {
    const std::unique_ptr<platform::Directory> dir = platform::Directory::Open(folder);
    platform::DirEntry entry;
    while (dir && dir->Next(entry)) {
      if (!entry.IsDirectory && IsMp3Name(entry.Name))
        AddListItem(entry.Name);
      QCoreApplication::processEvents();
    }
  } catch (const std::exception&) {
    activity_.Abort();
  }
  return activity_.EndScan();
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
    activity_.Abort();
  }
}

}  // namespace corvane
