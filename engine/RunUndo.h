#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/LogSink.h"
#include "engine/RunExecute.h"
#include "store/Journal.h"

namespace corvane {

// The run that Undo takes back: a journaled run, not an undo itself, that renamed a file, has
// not been undone and is not being undone by another copy; the last one begun through this
// journal object (this window's) when it is such a run, else the newest. Empty when none.
std::optional<std::uint64_t> LastUndoableRun(const store::Journal& journal);
inline bool CanUndo(const store::Journal& journal) {
  return LastUndoableRun(journal).has_value();
}

struct UndoSummary {
  std::uint64_t UndoneRun = 0;  // the run taken back
  std::uint64_t RunId = 0;      // the undo's own run in the journal
  std::size_t Undone = 0;       // files that have their old names again
  std::size_t Failed = 0;       // files left where they are, each logged
  bool Stopped = false;
};

// Renames the files of run `id` back, newest first, never replacing: a file whose new name
// is gone, is another file than the one the run renamed, or whose old name is taken is
// logged and left alone. The undo is journaled as a run of its own, so it can be undone in
// turn; one that would take nothing back (all back already) writes no record and has
// RunId 0. Logs in `language`. Throws IoError when the journal cannot be written (nothing
// renamed) and std::invalid_argument for an unknown id.
UndoSummary UndoRun(store::Journal& journal, std::uint64_t id, int language, const LogSink& log,
                    const RunControl& control = {});
// UndoRun of LastUndoableRun, chosen and begun at once, so that two copies pressing Undo
// together take back two runs, never one twice; empty when there is nothing to undo.
std::optional<UndoSummary> UndoLastRun(store::Journal& journal, int language, const LogSink& log,
                                       const RunControl& control = {});

struct RecoverySummary {
  std::size_t SettledRuns = 0;  // runs without an end record that were settled
  std::size_t Renamed = 0;      // their files found under the new name (Undo takes them back)
  std::size_t PutBack = 0;      // files found under a temporary name and given a name again
  std::size_t Pending = 0;      // folders that could not be reached, left for a later start
  std::string SetAsidePath;     // where a damaged journal went; empty when none
};

// At start: settles every run without an end record from what the disk holds (a file under
// a temporary name gets its old name back, or its new one when the old is taken), records
// its end, and logs one line per settled run with its count of renamed files, and one line
// when a damaged journal was set aside. A folder that cannot be reached is left for a later
// start; the run's other folders are settled. Two copies starting together settle a run once.
RecoverySummary RecoverRuns(store::Journal& journal, int language, const LogSink& log);

}  // namespace corvane
