#pragma once

#include <QObject>
#include <QThread>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "ui/Activity.h"
#include "ui/RunTypes.h"

namespace corvane {

class RunWorker;

// The lifecycle of the window's long work: runs, the preview's plans, undoes and the start's
// settling go to the worker thread, one at a time (the window's Activity says whether one
// may start beside a scan); Abort and a close stop the work in hand; after each piece the
// controller knows whether Undo has a run to take back. The window reflects what it hears.
class RunController : public QObject {
  Q_OBJECT

 public:
  RunController(std::string journalPath, Activity& activity, QObject* parent = nullptr);
  // Stops the work in hand after its file and waits for the thread.
  ~RunController() override;

  bool CanUndo() const { return canUndo_; }

  // At start: the journal opened and an interrupted run settled; it counts as no run.
  void Settle(int language);
  // Each returns false, starting nothing, while other work or a scan goes.
  bool Run(const RunRequest& request);
  bool Preview(const RunRequest& request);
  bool Execute(const SharedPlan& plan, int language);
  bool Undo(int language);
  // Planning ends within the reads in hand, a run or an undo after the file in hand.
  void Stop() { stop_ = true; }
  // Gives back to the system what the work in hand and the work before it have freed, once
  // the worker is done with them; on the worker's thread, after its work.
  void ReturnFreedMemory();
  // A pause after each file read or renamed, as a slow disk gives; for tests.
  void SetPausePerFile(std::chrono::milliseconds pause);

 signals:
  void started(bool readsTags);  // a run, a preview's planning or an undo began
  void lines(const corvane::LogBatch& batch);
  void reading(qulonglong filesRead);
  void progress(qulonglong done, qulonglong planned);
  void planned(const corvane::SharedPlan& plan);
  // The work has ended: the activity is idle again (but for a start's settling) and CanUndo
  // says what the journal holds now.
  void ended(const corvane::WorkEnd& end);

 private:
  template <class F>
  bool Begin(bool readsTags, F&& work);

  Activity& activity_;
  std::atomic<bool> stop_{false};
  bool canUndo_ = false;
  QThread thread_;
  std::unique_ptr<RunWorker> worker_;  // lives on thread_
};

}  // namespace corvane
