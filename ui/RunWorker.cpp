#include "ui/RunWorker.h"

#include "engine/RunExecute.h"
#include "engine/RunUndo.h"
#include "platform/IoError.h"

namespace corvane {
namespace {

using Clock = std::chrono::steady_clock;
// Often enough to look live, seldom enough that the window never falls behind.
constexpr auto kBatchInterval = std::chrono::milliseconds(40);
// Small, too: the last batch is taken in after the run's last file, while the user waits.
constexpr std::size_t kBatchLines = 500;

}  // namespace

// Gathers log lines and hands them on in order: when enough have come, when some time has
// passed, and at the end.
class RunWorker::Batcher {
 public:
  explicit Batcher(RunWorker& worker) : worker_(worker), last_(Clock::now()) {}
  ~Batcher() { Flush(); }
  LogSink Sink() {
    return [this](const std::string& line) {
      batch_.Add(line);
      if (batch_.Size() >= kBatchLines || Clock::now() - last_ >= kBatchInterval)
        Flush();
    };
  }
  void Flush() {
    last_ = Clock::now();
    if (batch_.Empty())
      return;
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
      work(batcher.Sink());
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
  Work(WorkEnd::Kind::Start, [&](const LogSink& log) { RecoverRuns(*journal_, language, log); });
}

RunPlan RunWorker::PlanOf(const RunRequest& request) {
  PlanControl control;
  control.Stop = stop_;
  return PlanRun(request.Folder, request.Recursive,
                 request.Selection ? &*request.Selection : nullptr, request.Options, control);
}

void RunWorker::Plan(const RunRequest& request) {
  Work(WorkEnd::Kind::Plan, [&](const LogSink&) {
    auto plan = std::make_shared<const RunPlan>(PlanOf(request));
    if (!plan->Stopped)  // stopped: no preview of a part of the folder
      emit planned(plan);
  });
}

RunControl RunWorker::Control() {
  RunControl control;
  control.Stop = stop_;
  control.Progress = [this](std::size_t done, std::size_t planned) {
    const auto now = Clock::now();
    if (done < planned && now - lastProgress_ < kBatchInterval)
      return;
    lastProgress_ = now;
    emit progress(done, planned);
  };
  return control;
}

void RunWorker::ExecutePlan(const RunPlan& plan, int language, const LogSink& log) {
  emit progress(0, plan.FileCount);
  ExecuteRun(plan, language, log, &*journal_, Control());
}

void RunWorker::Execute(const SharedPlan& plan, int language) {
  Work(WorkEnd::Kind::Run, [&](const LogSink& log) { ExecutePlan(*plan, language, log); });
}

void RunWorker::Run(const RunRequest& request) {
  RunPlan plan;  // a large plan is freed after the window has its end, not before
  Work(WorkEnd::Kind::Run, [&](const LogSink& log) {
    plan = PlanOf(request);
    if (!plan.Stopped)
      ExecutePlan(plan, request.Options.Language, log);
  });
}

void RunWorker::Undo(int language) {
  Work(WorkEnd::Kind::Undo,
       [&](const LogSink& log) { UndoLastRun(*journal_, language, log, Control()); });
}

}  // namespace corvane
