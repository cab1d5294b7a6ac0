#pragma once

#include <QObject>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "engine/NamingOptions.h"
#include "engine/RunExecute.h"
#include "engine/RunPlan.h"
#include "store/Journal.h"
#include "ui/LogBatch.h"
#include "ui/RunTypes.h"

namespace corvane {

// The window's long work off its thread: plans, runs, undoes and the settling of an
// interrupted run at start. Lives on its own QThread and owns the journal there. Log lines
// come back in order, in batches; progress at most every few milliseconds. One piece of work
// at a time, in the order asked; `stop` ends planning within the reads in hand, and a run or
// an undo after the file in hand.
class RunWorker : public QObject {
  Q_OBJECT

 public:
  RunWorker(std::string journalPath, const std::atomic<bool>* stop);

  // Each is called on the worker's thread (queued) and ends with `ended`.
  void Start(int language);  // opens the journal and settles an interrupted run
  void Plan(const RunRequest& request);
  void Execute(const SharedPlan& plan, int language);
  void Run(const RunRequest& request);  // Plan, then Execute, in one go
  void Undo(int language);
  // A pause after each file read or renamed, as a slow disk gives; for tests. Any thread.
  void SetPausePerFile(std::chrono::milliseconds pause) { pause_ = pause; }
  // The window has taken in a batch of `lines`. Any thread.
  void BatchTaken() { --batchesOut_; }

 signals:
  void lines(const corvane::LogBatch& batch);
  void reading(qulonglong filesRead);  // while planning
  void progress(qulonglong done, qulonglong planned);
  void planned(const corvane::SharedPlan& plan);
  void ended(const corvane::WorkEnd& end);

 private:
  class Batcher;
  template <class F>
  void Work(WorkEnd::Kind kind, F&& work);
  RunControl Control();
  RunPlan PlanOf(const RunRequest& request, WorkEnd& end);
  template <class GivenPlan>
  void ExecutePlan(GivenPlan&& plan, int language, const LogSink& log, WorkEnd& end);
  std::optional<store::Journal> journal_;
  std::string journalPath_;
  const std::atomic<bool>* stop_;
  std::atomic<int> batchesOut_{0};  // batches of `lines` the window has not taken in yet
  std::chrono::steady_clock::time_point lastProgress_;
  std::size_t planned_ = 0;
  void Pause(std::size_t files) const;
  std::atomic<std::chrono::milliseconds> pause_{
      std::chrono::milliseconds(0)};  // the files of the work in hand, as its progress said
};

}  // namespace corvane
