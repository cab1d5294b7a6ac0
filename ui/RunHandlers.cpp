// Process, Preview and Undo: the work goes to the worker thread; its log lines, progress and
// end come back as queued signals, and the window reflects the one activity state meanwhile.
#include <QApplication>
#include <QStatusBar>

#include "ui/MainFrm.h"
#include "ui/PreviewDialog.h"
#include "ui/ScreenText.h"
#include "ui_MainFrm.h"

namespace corvane {

void TMainForm::StartWorker() {
  worker_ = std::make_unique<RunWorker>(files_.JournalPath, &stopRun_);
  worker_->moveToThread(&workThread_);
  connect(worker_.get(), &RunWorker::lines, this,
          [this](const LogBatch& batch) { Guard([&] { AppendLogLines(batch); }); });
  connect(worker_.get(), &RunWorker::progress, this, [this](qulonglong done, qulonglong planned) {
    Guard([&] { WorkProgress(done, planned); });
  });
  connect(worker_.get(), &RunWorker::planned, this,
          [this](const SharedPlan& plan) { Guard([&] { ShowPreview(plan); }); });
  connect(worker_.get(), &RunWorker::ended, this,
          [this](const WorkEnd& end) { Guard([&] { WorkEnded(end); }); });
  workThread_.start();
}

// A run in hand stops after its current file; the thread ends once its queue is done.
void TMainForm::StopWorker() noexcept {
  stopRun_ = true;
  workThread_.quit();
  workThread_.wait();
}

// Nothing else starts until the work ends: the folder tree, the mode boxes and the three
// buttons rest, and Abort shows. The control that has the focus gets it back at the end, so
// the keyboard stays where the user left it rather than where resting controls sent it.
void TMainForm::BeginWork() {
  focusBeforeWork_ = QApplication::focusWidget();
  stopRun_ = false;
  ReflectActivity();
  ui_->AbortPanel->show();
}

void TMainForm::ProcessBitBtnClick() {
  if (!activity_.Idle())
    return;
  AbortPanelClick();
  activity_.StartRun();
  BeginWork();
  QMetaObject::invokeMethod(
      worker_.get(), [worker = worker_.get(), request = Request()] { worker->Run(request); });
}

void TMainForm::PreviewBitBtnClick() {
  if (!activity_.StartRun())
    return;
  BeginWork();
  QMetaObject::invokeMethod(
      worker_.get(), [worker = worker_.get(), request = Request()] { worker->Plan(request); });
}

void TMainForm::UndoBitBtnClick() {
  if (!canUndo_ || !activity_.StartRun())
    return;
  BeginWork();
  QMetaObject::invokeMethod(worker_.get(), [worker = worker_.get(), language = options_.Language] {
    worker->Undo(language);
  });
}

// The preview's Process runs exactly the plan it shows.
void TMainForm::ShowPreview(const SharedPlan& plan) {
  auto* preview = new PreviewDialog(plan, options_.Language, this);
  preview->setAttribute(Qt::WA_DeleteOnClose);
  connect(preview, &PreviewDialog::processRequested, this, [this, plan] {
    Guard([&] {
      if (!activity_.StartRun())
        return;
      BeginWork();
      QMetaObject::invokeMethod(worker_.get(),
                                [worker = worker_.get(), plan, language = options_.Language] {
                                  worker->Execute(plan, language);
                                });
    });
  });
  preview->open();
}

void TMainForm::WorkProgress(qulonglong done, qulonglong planned) {
  ui_->StatusBar->showMessage(Caption(TxtProgress).arg(done).arg(planned));
}

// After a run or an undo the list shows the names as they are now; after a failure it keeps
// the names it had, and the failure names its file.
void TMainForm::WorkEnded(const WorkEnd& end) {
  canUndo_ = end.CanUndo;
  if (end.Work == WorkEnd::Kind::Start) {
    ReflectActivity();
    ShowNewestLogLine();
    emit workEnded();
    return;
  }
  ui_->StatusBar->clearMessage();
  if (!end.Failure && end.Work != WorkEnd::Kind::Plan)
    AllCheckBoxClick();
  EndRun();
  emit workEnded();
  if (end.Failure)
    ShowFailure(this, *end.Failure, end.FailurePath);
}

void TMainForm::EndRun() {
  activity_.EndRun();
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
