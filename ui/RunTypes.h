#pragma once

// What the window and its worker thread hand each other about a run.
#include <QMetaType>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "engine/FolderRun.h"
#include "engine/NamingOptions.h"
#include "engine/RunPlan.h"
#include "ui/LogBatch.h"

namespace corvane {

// What the window asks of a run: the folder (disk bytes, with its slash), the mode and the
// options as they were at the click.
struct RunRequest {
  std::string Folder;
  bool Recursive = false;
  std::optional<SelectionList> Selection;
  NamingOptions Options;
};

// How a piece of work ended, for the window.
struct WorkEnd {
  enum class Kind { Start, Plan, Run, Undo } Work = Kind::Start;
  std::optional<std::string> Failure;  // the message of a failure that ended it
  std::string FailurePath;             // the file that caused it (disk bytes), if known
  bool CanUndo = false;                // the journal holds a run Undo takes back
  // What a run or an undo did: files done of those planned, how many of them took their new
  // name (or, for an undo, their old one again), and whether Abort ended it early.
  std::size_t Done = 0, Planned = 0, Renamed = 0;
  bool Stopped = false;
};

using SharedPlan = std::shared_ptr<const RunPlan>;

}  // namespace corvane

Q_DECLARE_METATYPE(corvane::LogBatch)
Q_DECLARE_METATYPE(corvane::SharedPlan)
Q_DECLARE_METATYPE(corvane::WorkEnd)
