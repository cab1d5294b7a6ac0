/*
 * Passes work to a RunWorker on its own thread as queued calls and relays the worker's signals on
 * the controller's thread. Begin is the gate for runs, previews and undoes: it claims the shared
 * activity, and the worker's end signal releases it. The worker reads the same stop flag that the
 * controller sets.
 */
#include "ui/RunController.h"

#include "platform/FreedMemory.h"
#include "ui/RunWorker.h"

namespace corvane {

RunController::RunController(std::string journalPath, Activity& activity, QObject* parent)
    : QObject(parent),
      activity_(activity),
      worker_(std::make_unique<RunWorker>(std::move(journalPath), &stop_)) {
  worker_->moveToThread(&thread_);
  connect(worker_.get(), &RunWorker::lines, this, [this](const LogBatch& batch) {
    emit lines(batch);
    worker_->BatchTaken();
  });
  connect(worker_.get(), &RunWorker::reading, this, &RunController::reading);
  connect(worker_.get(), &RunWorker::progress, this, &RunController::progress);
  connect(worker_.get(), &RunWorker::planned, this, &RunController::planned);
  connect(worker_.get(), &RunWorker::ended, this, [this](const WorkEnd& end) {
    // Both are updated before ended goes out, so its listeners find the new state. Settle claims
    // no activity, so its end releases none.
    canUndo_ = end.CanUndo;
    if (end.Work != WorkEnd::Kind::Start)
      activity_.EndRun();
    emit ended(end);
    ReturnFreedMemory();  // the work's plan and lines are gone by the time it runs
  });
  thread_.start();
}

RunController::~RunController() {
  // Set first, so that the work in hand ends early; quit() takes effect only after it. The wait
  // keeps worker_ alive until its thread has finished.
  stop_ = true;
  thread_.quit();
  thread_.wait();
}

void RunController::ReturnFreedMemory() {
  QMetaObject::invokeMethod(worker_.get(), [] { platform::ReturnFreedMemory(); });
}

void RunController::SetPausePerFile(std::chrono::milliseconds pause) {
  worker_->SetPausePerFile(pause);
}

void RunController::Settle(int language) {
  QMetaObject::invokeMethod(worker_.get(),
                            [worker = worker_.get(), language] { worker->Start(language); });
}

template <class F>
bool RunController::Begin(bool readsTags, F&& work) {
  if (!activity_.StartRun())
    return false;
  // Cleared only once the activity is claimed: a refused call must not cancel a Stop() meant for
  // the work in hand.
  stop_ = false;
  emit started(readsTags);
  QMetaObject::invokeMethod(worker_.get(), std::forward<F>(work));
  return true;
}

bool RunController::Run(const RunRequest& request) {
  return Begin(true, [worker = worker_.get(), request] { worker->Run(request); });
}

bool RunController::Preview(const RunRequest& request) {
  return Begin(true, [worker = worker_.get(), request] { worker->Plan(request); });
}

bool RunController::Execute(const SharedPlan& plan, int language) {
  return Begin(false,
               [worker = worker_.get(), plan, language] { worker->Execute(plan, language); });
}

bool RunController::Undo(int language) {
  if (!canUndo_)
    return false;
  return Begin(false, [worker = worker_.get(), language] { worker->Undo(language); });
}

}  // namespace corvane
