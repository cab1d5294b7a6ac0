#include "ui/RunWorker.h"

#include "engine/RunExecute.h"
#include "engine/RunUndo.h"
#include "platform/IoError.h"

#include <thread>

namespace corvane {
namespace {

using Clock = std::chrono::steady_clock;
// Often enough to look live, seldom enough that the window never falls behind.
constexpr auto kBatchInterval = std::chrono::milliseconds(40);
// Small, too: the last batch is taken in after the run's last file, while the user waits.
constexpr std::size_t kBatchLines = 500;
// Batches on their way to the window at most: a run faster than the window can show waits
// for it rather than piling up its lines in the window's queue.
constexpr int kBatchesAhead = 8;
constexpr auto kWindowWait = std::chrono::milliseconds(1);

}  // namespace

// Gathers log lines and hands them on in order: when enough have come, when some time has
// passed, and at the end.
class RunWorker::Batcher {
 public:
  explicit Batcher(RunWorker& worker) : worker_(worker), last_(Clock::now()) {}
  ~Batcher() { Flush(); }
  LogSink Sink() {
    return LogSink::WithScreen([this](const std::string& line, const std::string& screen) {
      batch_.Add(line, screen);
      if (batch_.Size() >= kBatchLines || Clock::now() - last_ >= kBatchInterval)
        Flush();
    });
  }
  void Flush() {
    last_ = Clock::now();
    if (batch_.Empty())
      return;
    // A stop (also the window's close) never waits for the window.
    while (worker_.batchesOut_.load() >= kBatchesAhead && !worker_.stop_->load())
      std::this_thread::sleep_for(kWindowWait);
    ++worker_.batchesOut_;
    emit worker_.lines(batch_);
    batch_.Clear();
  }

 private:
  RunWorker& worker_;
  LogBatch batch_;
  Clock::time_point last_;
};

RunWorker::RunWorker(std::string journalPath, const std::atomic<bool>* stop)
    : journalPath_(std::move(journalPath)), stop_(stop) {
  qRegisterMetaType<LogBatch>();
  qRegisterMetaType<SharedPlan>();
  qRegisterMetaType<WorkEnd>();
}

// Runs one piece of work: its log lines go out before its end, and a failure it raises
// becomes the end's failure, naming the file when a run's read failure ended it.
template <class F>
void RunWorker::Work(WorkEnd::Kind kind, F&& work) {
  WorkEnd end;
  end.Work = kind;
  {
    Batcher batcher(*this);
    try {
      if (!journal_)
        journal_ = store::Journal::Open(journalPath_);
      work(batcher.Sink(), end);
    } catch (const RunFailure& failure) {
      end.Failure = failure.what();
      end.FailurePath = failure.Path();
    } catch (const store::JournalError& failure) {
      end.Failure = failure.what();
      end.FailurePath = failure.Path();
    } catch (const std::exception& failure) {
      end.Failure = failure.what();
    }
  }
  end.CanUndo = journal_ && CanUndo(*journal_);
  emit ended(end);
}

void RunWorker::Start(int language) {
  Work(WorkEnd::Kind::Start,
       [&](const LogSink& log, WorkEnd&) { RecoverRuns(*journal_, language, log); });
}

// Planning says how many files it has read, as often as a run says how far it got.
RunPlan RunWorker::PlanOf(const RunRequest& request, WorkEnd& end) {
  PlanControl control;
  control.Stop = stop_;
  auto last = Clock::now() - kBatchInterval;
  std::size_t paused = 0;  // planning reports every few files: the pause makes up for them
  control.Progress = [this, &last, &paused](std::size_t filesRead) {
    Pause(filesRead - std::exchange(paused, filesRead));
    const auto now = Clock::now();
    if (now - last < kBatchInterval)
      return;
    last = now;
    emit reading(filesRead);
  };
  RunPlan plan =
      PlanRun(request.Folder, request.Recursive, request.Selection ? &*request.Selection : nullptr,
              request.Options, control);
  end.Stopped = plan.Stopped;
  end.Planned = plan.FileCount;
  return plan;
}

void RunWorker::Plan(const RunRequest& request) {
  Work(WorkEnd::Kind::Plan, [&](const LogSink&, WorkEnd& end) {
    auto plan = std::make_shared<const RunPlan>(PlanOf(request, end));
    if (!plan->Stopped)  // stopped: no preview of a part of the folder
      emit planned(plan);
  });
}

// Pauses for `files` files in slices of one, so that a stop is not kept waiting.
void RunWorker::Pause(std::size_t files) const {
  const auto pause = pause_.load();
  for (std::size_t i = 0; i < files && pause.count() > 0 && !stop_->load(); ++i)
    std::this_thread::sleep_for(pause);
}

RunControl RunWorker::Control() {
  RunControl control;
  control.Stop = stop_;
  planned_ = 0;
  control.Progress = [this](std::size_t done, std::size_t planned) {
    Pause(1);
    planned_ = planned;
    const auto now = Clock::now();
    if (done < planned && now - lastProgress_ < kBatchInterval)
      return;
    lastProgress_ = now;
    emit progress(done, planned);
  };
  return control;
}

// A plan handed over (an rvalue) is let go of folder by folder as the run goes.
template <class GivenPlan>
void RunWorker::ExecutePlan(GivenPlan&& plan, int language, const LogSink& log, WorkEnd& end) {
  emit progress(0, plan.FileCount);
  end.Planned = plan.FileCount;
  const RunSummary summary =
      ExecuteRun(std::forward<GivenPlan>(plan), language, log, &*journal_, Control());
  end.Done = summary.Done;
  end.Renamed = summary.Renamed;
  end.Stopped = summary.Stopped;
}

void RunWorker::Execute(const SharedPlan& plan, int language) {
  Work(WorkEnd::Kind::Run,
       [&](const LogSink& log, WorkEnd& end) { ExecutePlan(*plan, language, log, end); });
}

void RunWorker::Run(const RunRequest& request) {
  // The run lets go of each folder's files once they are done; what is left of a large plan
  // is freed after the window has its end, not before.
  RunPlan plan;
  Work(WorkEnd::Kind::Run, [&](const LogSink& log, WorkEnd& end) {
    plan = PlanOf(request, end);
    if (!plan.Stopped)
      ExecutePlan(std::move(plan), request.Options.Language, log, end);
  });
}

void RunWorker::Undo(int language) {
  Work(WorkEnd::Kind::Undo, [&](const LogSink& log, WorkEnd& end) {
    const std::optional<UndoSummary> summary = UndoLastRun(*journal_, language, log, Control());
    if (!summary)
      return;
    end.Done = summary->Undone + summary->Failed;
    end.Planned = summary->Stopped ? planned_ : end.Done;
    end.Renamed = summary->Undone;
    end.Stopped = summary->Stopped;
  });
}

}  // namespace corvane
