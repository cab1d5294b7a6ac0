#include "engine/RunUndo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <tuple>

#include "engine/OpenFolder.h"
#include "engine/TextTable.h"
#include "platform/CodePage.h"
#include "platform/Directory.h"
#include "platform/Rename.h"
#include "platform/TemporaryName.h"

namespace corvane {
namespace {

using store::Journal;
using store::JournalRun;
using store::RunEnd;

const JournalRun* Find(const Journal& journal, std::uint64_t id) {
  for (const JournalRun& run : journal.Runs()) {
    if (run.Id == id)
      return &run;
  }
  return nullptr;
}

// Whether run `index` of the journal, an undo, took every file back.
bool TookAllBack(const Journal& journal, std::size_t index) {
  const JournalRun& undo = journal.Heads()[index];
  return undo.End != RunEnd::Open && undo.Attempted == journal.PairCount(index) &&
         undo.Failed.empty();
}

// A run stands unless an undo of it, standing itself, took every file back. After an undo
// that left files, the run can be undone again, and only what is not back yet is tried.
// Only the runs' heads are needed, so a large run just begun is not read back for this.
bool Stands(const Journal& journal, const JournalRun& run) {
  const std::vector<JournalRun>& runs = journal.Heads();
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].Kind == store::RunKind::Undo && runs[i].UndoOf == run.Id &&
        TookAllBack(journal, i) && Stands(journal, runs[i]))
      return false;
  }
  return true;
}

bool RenamedAny(const JournalRun& run) {
  for (std::size_t i = 0; i < run.Attempted; ++i) {
    if (run.Done(i))
      return true;
  }
  return false;
}

// The renames of `run` that earlier undos of it, still standing, took back already.
std::set<std::tuple<std::string, std::string, std::string>> TakenBack(const Journal& journal,
                                                                      const JournalRun& run) {
  std::set<std::tuple<std::string, std::string, std::string>> back;
  for (const JournalRun& undo : journal.Runs()) {
    if (undo.Kind != store::RunKind::Undo || undo.UndoOf != run.Id || !Stands(journal, undo))
      continue;
    std::size_t index = 0;
    for (const store::JournalFolder& folder : undo.Folders) {
      for (const store::JournalPair& pair : folder.Pairs) {
        if (undo.Done(index++))
          back.insert({folder.Path, pair.New, pair.Old});
      }
    }
  }
  return back;
}

// The pairs of `run` that happened and are not back yet, newest first, folder by folder.
JournalRun Reversed(const Journal& journal, const JournalRun& run) {
  const auto back = TakenBack(journal, run);
  JournalRun undo;
  undo.Kind = store::RunKind::Undo;
  undo.UndoOf = run.Id;
  std::size_t index = run.PairCount();
  for (auto folder = run.Folders.rbegin(); folder != run.Folders.rend(); ++folder) {
    store::JournalFolder undoing{folder->Path, {}};
    for (auto pair = folder->Pairs.rbegin(); pair != folder->Pairs.rend(); ++pair) {
      if (run.Done(--index) && !back.count({folder->Path, pair->Old, pair->New}))
        undoing.Pairs.push_back({pair->New, pair->Old, pair->CaseOnly});
    }
    if (!undoing.Pairs.empty())
      undo.Folders.push_back(std::move(undoing));
  }
  return undo;
}

bool Exists(int dirFd, const std::string& name, struct stat& st) {
  return ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Whether the folder lists `name` with exactly these bytes (a file system that ignores
// case finds a file under any case of its name).
bool Listed(const std::string& folder, const std::string& name) {
  const std::unique_ptr<platform::Directory> dir = platform::Directory::Open(folder);
  platform::DirEntry entry;
  while (dir && dir->Next(entry)) {
    if (entry.Name == name)
      return true;
  }
  return false;
}

// Files of the folder left under a temporary name go back under their own; returns how many.
std::size_t PutBackLeftovers(const std::string& folder) {
  const std::unique_ptr<platform::Directory> dir = platform::Directory::Open(folder);
  std::size_t count = 0;
  platform::DirEntry entry;
  while (dir && dir->Next(entry)) {
    if (entry.IsDirectory)
      continue;
    if (platform::PutBackLeftover(dir->Fd(), entry.Name) != entry.Name) {
      ++count;
      continue;
    }
    // A stop right after the temporary name was reserved leaves it empty, the file still
    // under its own name: the reservation goes.
    const std::optional<platform::TemporaryName> t = platform::ParseTemporaryName(entry.Name);
    struct stat temp {
    }, own{};
    if (t && t->Kind == platform::TemporaryKind::Moving && Exists(dir->Fd(), entry.Name, temp) &&
        S_ISREG(temp.st_mode) && temp.st_size == 0 && Exists(dir->Fd(), t->Name, own) &&
        own.st_size > 0)
      ::unlinkat(dir->Fd(), entry.Name.c_str(), 0);
  }
  return count;
}

// Whether the rename of `pair` had happened when the program stopped.
bool FoundRenamed(int dirFd, const std::string& folder, const store::JournalPair& pair) {
  struct stat at {
  }, before{};
  if (!Exists(dirFd, pair.New, at))
    return false;
  if (!Exists(dirFd, pair.Old, before))
    return true;
  // Both names answer: two files, or one file where case is ignored (and some FUSE drivers
  // give it another inode number at each look). The listing tells which name it has.
  return Listed(folder, pair.New) && !Listed(folder, pair.Old);
}

// Whether the folder holds the file of `old` under a temporary name.
bool HasLeftoverOf(const std::string& folder, const std::string& old) {
  const std::unique_ptr<platform::Directory> dir = platform::Directory::Open(folder);
  platform::DirEntry entry;
  while (dir && dir->Next(entry)) {
    const std::optional<platform::TemporaryName> t = platform::ParseTemporaryName(entry.Name);
    if (t && t->Kind == platform::TemporaryKind::Moving && t->Name == old)
      return true;
  }
  return false;
}

// Where a file system cannot refuse to replace, the rename first reserves the new name with
// an empty file. A stop between the two leaves that empty file, made during the run.
bool IsPlaceholder(int dirFd, const store::JournalPair& pair, std::int64_t started,
                   struct stat& at) {
  return Exists(dirFd, pair.New, at) && S_ISREG(at.st_mode) && at.st_size == 0 &&
         at.st_mtime + 2 >= started;  // FAT keeps times in steps of two seconds
}

// The reservation goes when the pair's file is under a temporary name (the stop came inside
// a case-only change) or, for the pair in progress (`current`), still under its old name.
void RemovePlaceholder(int dirFd, const std::string& folder, const store::JournalPair& pair,
                       std::int64_t started, bool current) {
  struct stat at {
  }, before{};
  if (!IsPlaceholder(dirFd, pair, started, at))
    return;
  const bool atOld = current && Exists(dirFd, pair.Old, before) &&
                     (before.st_dev != at.st_dev || before.st_ino != at.st_ino);
  if (atOld || HasLeftoverOf(folder, pair.Old))
    ::unlinkat(dirFd, pair.New.c_str(), 0);
}

// Settles one run without an end record; returns the count found renamed.
std::size_t Settle(Journal& journal, const JournalRun& run, std::size_t& putBack) {
  // Reservations of files under a temporary name first: on a file system that ignores case,
  // the reserved new name also answers for the old one.
  for (const store::JournalFolder& folder : run.Folders) {
    const platform::Descriptor fd = OpenFolderPath(folder.Path);
    for (std::size_t k = 0; fd.Get() >= 0 && k < folder.Pairs.size(); ++k)
      RemovePlaceholder(fd.Get(), folder.Path, folder.Pairs[k], run.Started, false);
  }
  // A run renames each folder's files in order, several folders at once: a folder's pair
  // in progress at the stop comes after the last one found renamed in that folder.
  std::vector<std::size_t> failed;
  std::size_t renamed = 0, index = 0;
  for (const store::JournalFolder& folder : run.Folders) {
    const platform::Descriptor fd = OpenFolderPath(folder.Path);
    std::size_t after = 0;
    for (std::size_t k = 0; fd.Get() >= 0 && k < folder.Pairs.size(); ++k) {
      if (FoundRenamed(fd.Get(), folder.Path, folder.Pairs[k]))
        after = k + 1;
    }
    for (std::size_t k = after; fd.Get() >= 0 && k < folder.Pairs.size(); ++k)
      RemovePlaceholder(fd.Get(), folder.Path, folder.Pairs[k], run.Started, true);
    putBack += PutBackLeftovers(folder.Path);
    for (const store::JournalPair& pair : folder.Pairs) {
      if (fd.Get() >= 0 && FoundRenamed(fd.Get(), folder.Path, pair))
        ++renamed;
      else
        failed.push_back(index);
      ++index;
    }
  }
  const std::uint64_t id = run.Id;  // `run` goes stale when End changes the list
  journal.End(id, RunEnd::Recovered, index, std::move(failed));
  return renamed;
}

std::string Number(std::size_t n) {
  return std::to_string(n);
}

}  // namespace

std::optional<std::uint64_t> LastUndoableRun(const Journal& journal) {
  const std::vector<JournalRun>& runs = journal.Heads();
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    if (run->Kind == store::RunKind::Rename && run->End != RunEnd::Open && RenamedAny(*run) &&
        Stands(journal, *run))
      return run->Id;
  }
  return std::nullopt;
}

namespace {

// UndoRun on a journal just read again.
UndoSummary UndoReadRun(Journal& journal, std::uint64_t id, int language, const LogSink& log,
                        const RunControl& control) {
  const JournalRun* run = Find(journal, id);
  if (!run || run->End == RunEnd::Open)
    throw std::invalid_argument("no finished run " + std::to_string(id) + " in the journal");
  UndoSummary summary;
  summary.UndoneRun = id;
  const JournalRun undo = Reversed(journal, *run);
  summary.RunId = journal.Begin(undo);
  std::vector<std::size_t> failed;
  std::size_t index = 0;
  // However the undo ends (a log sink or a progress call may throw), its end is recorded, so
  // it is neither left open nor left holding the journal's run lock.
  struct EndGuard {
    Journal& journal;
    const UndoSummary& summary;
    const std::size_t& tried;
    std::vector<std::size_t>& failed;
    bool ended = false;
    ~EndGuard() {
      if (ended)
        return;
      try {
        journal.End(summary.RunId, RunEnd::Failed, tried, std::move(failed));
      } catch (...) {
        // The undo without its end record is settled at the next start.
      }
    }
  } guard{journal, summary, index, failed};
  const std::size_t total = undo.PairCount();
  for (const store::JournalFolder& folder : undo.Folders) {
    if (summary.Stopped)
      break;
    const platform::Descriptor fd = OpenFolderPath(folder.Path);
    const std::string& started = Text(language, TxtUndoFolder);
    SendLogLine(log, started + " [" + platform::Utf8ToCp1251(folder.Path) + "]",
                [&] { return ScreenOfText(started) + " [" + ScreenOfName(folder.Path) + "]"; });
    for (const store::JournalPair& pair : folder.Pairs) {
      if (control.Stop && control.Stop->load()) {
        summary.Stopped = true;
        break;
      }
      const bool back = fd.Get() >= 0 && platform::RenameInFolderAt(fd.Get(), pair.Old, pair.New);
      if (!back)
        failed.push_back(index);
      ++(back ? summary.Undone : summary.Failed);
      ++index;  // counted before the line, so a throwing sink leaves no rename unrecorded
      const std::string& what = Text(language, back ? TxtUndone : TxtCannotUndo);
      const char* arrow = back ? "]->[" : "]>[";
      SendLogLine(log,
                  what + " [" + platform::Utf8ToCp1251(pair.Old) + arrow +
                      platform::Utf8ToCp1251(pair.New) + "]",
                  [&] {
                    return ScreenOfText(what) + " [" + ScreenOfName(pair.Old) + arrow +
                           ScreenOfName(pair.New) + "]";
                  });
      if (control.Progress)
        control.Progress(index, total);
    }
  }
  guard.ended = true;
  journal.End(summary.RunId, summary.Stopped ? RunEnd::Stopped : RunEnd::Finished, index,
              std::move(failed));
  return summary;
}

}  // namespace

UndoSummary UndoRun(Journal& journal, std::uint64_t id, int language, const LogSink& log,
                    const RunControl& control) {
  journal.Refresh();  // another copy of the program may have undone some of it meanwhile
  return UndoReadRun(journal, id, language, log, control);
}

std::optional<UndoSummary> UndoLastRun(Journal& journal, int language, const LogSink& log,
                                       const RunControl& control) {
  journal.Refresh();
  const std::optional<std::uint64_t> id = LastUndoableRun(journal);
  if (!id)
    return std::nullopt;
  return UndoReadRun(journal, *id, language, log, control);
}

RecoverySummary RecoverRuns(Journal& journal, int language, const LogSink& log) {
  RecoverySummary summary;
  summary.SetAsidePath = journal.SetAsidePath();
  if (!summary.SetAsidePath.empty())
    SendLogLine(log, Text(language, TxtJournalSetAside) + " [" +
                         platform::Utf8ToCp1251(summary.SetAsidePath) + "]");
  for (std::uint64_t id : journal.Interrupted()) {
    const JournalRun run = *Find(journal, id);
    const std::size_t renamed = Settle(journal, run, summary.PutBack);
    summary.Renamed += renamed;
    ++summary.SettledRuns;
    SendLogLine(log, Text(language, TxtRunSettled) + " [" + Number(renamed) + "]");
  }
  return summary;
}

}  // namespace corvane
