#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/LogSink.h"
#include "engine/RunPlan.h"
#include "platform/IoError.h"
#include "platform/Rename.h"
#include "store/Journal.h"

namespace corvane {

// What a caller on another thread sees of a run, and how it stops one.
struct RunControl {
  // Called on the executing thread after each file: files done of files planned.
  std::function<void(std::size_t done, std::size_t planned)> Progress;
  // Checked between files; once true, the run ends after the file in hand.
  const std::atomic<bool>* Stop = nullptr;
  // The system calls the renames go through; null for the system's own. Tests substitute
  // them to act as another program would between two steps of a rename.
  const platform::RenameCalls* Renames = nullptr;
  // Threads renaming in different folders at once, each folder's files in order on one of
  // them; 0 sizes them from the machine, 1 renames everything on the executing thread. The
  // log lines, the progress and the journal follow the run's order either way.
  std::size_t RenameThreads = 0;
};

// The read failure that ends a run. what() is the failure's own message, as before; Path()
// is the whole path (disk bytes) of the file that caused it.
class RunFailure : public platform::IoError {
 public:
  RunFailure(const std::string& message, std::string path)
      : platform::IoError(message), path_(std::move(path)) {}
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

struct RunSummary {
  std::size_t Done = 0;     // files handled, of the plan's FileCount
  std::size_t Renamed = 0;  // files that now have another name
  std::size_t Failed = 0;   // renames that failed
  bool Stopped = false;
  std::uint64_t RunId = 0;  // the run's id in the journal; 0 when not journaled
};

// Executes `plan` in its order with the log lines ProcessFolder writes, in `language`. With
// a journal, the run's renames are recorded and forced to disk before the first rename,
// and its end is recorded after the last (also when stopped or ended by a read failure);
// an IoError while the journal is written ends the run before anything is renamed. The
// plan's read failure is thrown as RunFailure after the files before it. Nothing global:
// safe on a worker thread, one run per journal at a time. Renames in different folders may
// overlap (RunControl::RenameThreads); a stop then also ends the files begun ahead of the
// one in hand and every file before them, so what was done is still the run's first files.
RunSummary ExecuteRun(const RunPlan& plan, int language, const LogSink& log,
                      store::Journal* journal = nullptr, const RunControl& control = {});
// The same with the plan handed over: each folder's files are let go once they are all done
// and logged, so the run holds only what is still to come. The plan's folders, counts and
// failure stay; its files are gone in part or in whole once the call returns.
RunSummary ExecuteRun(RunPlan&& plan, int language, const LogSink& log,
                      store::Journal* journal = nullptr, const RunControl& control = {});

}  // namespace corvane
