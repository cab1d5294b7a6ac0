// Process, Preview and Undo: the controller takes the work to the worker thread; its log
// lines, progress and end come back as signals, and the window reflects the one activity
// state meanwhile.
#include <QApplication>
#include <QStatusBar>
#include <limits>

#include "ui/MainFrm.h"
#include "ui/PreviewDialog.h"
#include "ui/ScreenText.h"
#include "ui/WindowTexts.h"
#include "ui_MainFrm.h"

namespace corvane {

// The controller runs the work; the window shows what it hears of it.
void TMainForm::StartWorker() {
  SetUpProgress();
  controller_ = std::make_unique<RunController>(files_.JournalPath, activity_);
  RunController* work = controller_.get();
  connect(work, &RunController::started, this,
          [this](bool readsTags) { Guard([&] { BeginWork(readsTags); }); });
  connect(work, &RunController::lines, this,
          [this](const LogBatch& batch) { Guard([&] { AppendLogLines(batch); }); });
  connect(work, &RunController::reading, this,
          [this](qulonglong filesRead) { Guard([&] { ShowReading(filesRead); }); });
  connect(work, &RunController::progress, this, [this](qulonglong done, qulonglong planned) {
    Guard([&] { WorkProgress(done, planned); });
  });
  connect(work, &RunController::planned, this,
          [this](const SharedPlan& plan) { Guard([&] { ShowPreview(plan); }); });
  connect(work, &RunController::ended, this,
          [this](const WorkEnd& end) { Guard([&] { WorkEnded(end); }); });
}

// The work's progress stays at the status bar's right; its left keeps the last summary.
void TMainForm::SetUpProgress() {
  progressLabel_ = new QLabel(ui_->StatusBar);
  progressLabel_->setObjectName(QStringLiteral("ProgressLabel"));
  progressBar_ = new QProgressBar(ui_->StatusBar);
  progressBar_->setObjectName(QStringLiteral("ProgressBar"));
  progressBar_->setTextVisible(false);
  progressBar_->setFixedWidth(160);
  progressBar_->setMaximumHeight(ui_->StatusBar->maximumHeight() - 4);
  progressBar_->setAccessibleName(WindowCaption(options_.Language, WindowText::Progress));
  ui_->StatusBar->addPermanentWidget(progressLabel_);
  ui_->StatusBar->addPermanentWidget(progressBar_);
  progressLabel_->hide();
  progressBar_->hide();
}

// Nothing else starts until the work ends: the folder tree, the mode boxes and the three
// buttons rest, and Abort shows. The control that has the focus gets it back at the end, so
// the keyboard stays where the user left it rather than where resting controls sent it.
void TMainForm::BeginWork(bool readsTags) {
  focusBeforeWork_ = QApplication::focusWidget();
  ReflectActivity();
  ui_->AbortPanel->show();
  ui_->StatusBar->clearMessage();
  summaryOf_.reset();
  if (readsTags) {
    ShowReading(0);
  } else {
    progressLabel_->clear();
    progressBar_->setRange(0, 0);
  }
  progressLabel_->show();
  progressBar_->show();
}

// Until the plan is made the number of files is not known: the bar is busy.
void TMainForm::ShowReading(qulonglong filesRead) {
  progressLabel_->setText(WindowCaption(options_.Language, WindowText::ReadingTags).arg(filesRead));
  progressBar_->setRange(0, 0);
}

void TMainForm::ProcessBitBtnClick() {
  if (!activity_.Idle())
    return;
  AbortPanelClick();
  controller_->Run(Request());
}

void TMainForm::PreviewBitBtnClick() {
  controller_->Preview(Request());
}

void TMainForm::UndoBitBtnClick() {
  controller_->Undo(options_.Language);
}

// The preview's Process runs the plan it shows, without the files left out there.
void TMainForm::ShowPreview(const SharedPlan& shown) {
  auto* preview = new PreviewDialog(shown, options_.Language, previewLayout_, this);
  preview->setAttribute(Qt::WA_DeleteOnClose);
  // A large plan dropped with the dialog leaves the process as small as it was.
  connect(preview, &QObject::destroyed, controller_.get(), &RunController::ReturnFreedMemory);
  connect(preview, &PreviewDialog::processRequested, this, [this](const SharedPlan& plan) {
    Guard([&] { controller_->Execute(plan, options_.Language); });
  });
  preview->open();
}

void TMainForm::WorkProgress(qulonglong done, qulonglong planned) {
  progressLabel_->setText(Caption(TxtProgress).arg(done).arg(planned));
  // A bar counts in int; a larger count is shown in proportion.
  const qulonglong scale = planned / std::numeric_limits<int>::max() + 1;
  progressBar_->setRange(0, static_cast<int>(planned / scale));
  progressBar_->setValue(static_cast<int>(done / scale));
}

// What a run or an undo did stays in the status bar until the next piece of work; a failure
// has its own box instead.
void TMainForm::ShowSummary(const WorkEnd& end) {
  const int language = options_.Language;
  QString summary;
  if (end.Failure || end.Work == WorkEnd::Kind::Start ||
      (end.Work == WorkEnd::Kind::Plan && !end.Stopped) ||
      (end.Work == WorkEnd::Kind::Undo && end.Done == 0 && !end.Stopped))
    summary.clear();
  else if (end.Stopped)  // by Abort, also while reading tags
    summary = WindowCaption(language, WindowText::Stopped).arg(end.Done).arg(end.Planned);
  else if (end.Work == WorkEnd::Kind::Run)
    summary = WindowCaption(language, WindowText::RunSummary)
                  .arg(end.Renamed)
                  .arg(end.Planned)
                  .arg(end.Planned - end.Renamed);
  else
    summary = WindowCaption(language, WindowText::UndoSummary).arg(end.Renamed).arg(end.Planned);
  summaryOf_.reset();
  if (summary.isEmpty()) {
    ui_->StatusBar->clearMessage();
  } else {
    ui_->StatusBar->showMessage(summary);
    summaryOf_ = end;
  }
}

// After a run or an undo the list shows the names as they are now; after a failure it keeps
// the names it had, and the failure names its file.
void TMainForm::WorkEnded(const WorkEnd& end) {
  if (end.Work == WorkEnd::Kind::Start) {
    ReflectActivity();
    ShowNewestLogLine();
    emit workEnded();
    return;
  }
  progressLabel_->hide();
  progressBar_->hide();
  ShowSummary(end);
  if (!end.Failure && end.Work != WorkEnd::Kind::Plan)
    AllCheckBoxClick();
  EndRun();
  emit workEnded();
  if (end.Failure)
    ShowFailure(this, *end.Failure, end.FailurePath);
}

void TMainForm::EndRun() {
  ui_->AbortPanel->hide();
  ShowNewestLogLine();
  ReflectActivity();
  CheckListBoxClick();
  if (focusBeforeWork_ && focusBeforeWork_->isEnabled() && focusBeforeWork_->isVisible())
    focusBeforeWork_->setFocus();
  focusBeforeWork_ = nullptr;
  AfterBusy();
}

}  // namespace corvane
