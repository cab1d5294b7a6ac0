// Renames of different folders on several threads, in a run and in its undo: the outcome, the
// log, the progress and the journal are the ones a run on one thread gives, also when it is
// stopped or fails midway.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "engine/RunExecute.h"
#include "engine/RunUndo.h"
#include "tests/engine/FolderRunSupport.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// A tree with what a run meets: nested folders of different sizes, files without a tag, a
// taken target, two files wanting one name, a case-only change, folders without files.
void MakeTree(const fs::path& root, int folders) {
  WriteFile(root / "a.mp3", V1File("Root"));
  WriteFile(root / "untagged.mp3", Audio(300));
  for (int d = 0; d < folders; ++d) {
    const fs::path dir = root / ("d" + std::to_string(d));
    fs::create_directories(dir / "inner");
    for (int k = 0; k < 3 + (d * 7) % 29; ++k)
      WriteFile(dir / ("t" + std::to_string(k) + ".mp3"),
                V1File("Song " + std::to_string(k), "Band " + std::to_string(d)));
    if (d % 5 == 0) {
      WriteFile(dir / "inner" / "x.mp3", V1File("Deep"));
      WriteFile(dir / "inner" / "song.mp3", V1File("song"));
    }
  }
  WriteFile(root / "d3" / "dup1.mp3", V1File("Same", "Band 3"));
  WriteFile(root / "d3" / "dup2.mp3", V1File("Same", "Band 3"));
  WriteFile(root / "d7" / "Band 7 - Taken.mp3", V1File("theirs"));
  WriteFile(root / "d7" / "taken.mp3", V1File("Taken", "Band 7"));
  fs::create_directories(root / "empty" / "below");
}

NamingOptions Options() {
  NamingOptions o = PlainOptions();
  o.AddAuthor = true;
  return o;
}

// Every file below `root` with its content, by path relative to it.
std::map<std::string, Bytes> Tree(const fs::path& root) {
  std::map<std::string, Bytes> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file())
      files[fs::relative(e.path(), root).string()] = ReadFile(e.path());
  }
  return files;
}

// A journal run with its folders relative to `root`.
struct JournalShape {
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> Folders;
  store::RunEnd End = store::RunEnd::Open;
  std::size_t Attempted = 0;
  std::vector<std::size_t> Failed;
  bool operator==(const JournalShape&) const = default;
};

JournalShape ShapeOf(const store::JournalRun& run, const std::string& root) {
  JournalShape shape{{}, run.End, run.Attempted, run.Failed};
  for (std::size_t f = 0; f < run.Folders.size(); ++f) {
    auto& [path, pairs] = shape.Folders.emplace_back(store::FolderPath(run, f).substr(root.size()),
                                                     decltype(shape.Folders[0].second){});
    for (const store::JournalPairView pair : run.Folders[f].Pairs)
      pairs.emplace_back(pair.Old, pair.New);
  }
  return shape;
}

// One journaled run over a fresh copy of the tree; its lines name folders relative to it.
struct Outcome {
  RunSummary Summary;
  Lines Log;
  std::vector<std::size_t> Progress;
  std::map<std::string, Bytes> Files;
  JournalShape Journal;
  std::vector<std::string> PlanOrder;  // the plan's files, in the run's order
};

// `handOver`: the plan is handed to the run, which lets go of its files as it goes.
Outcome RunCopy(std::size_t threads, const std::function<void(RunControl&)>& adjust = {},
                std::size_t throwAtLine = 0, int folders = 24, bool handOver = false) {
  TempDir music, state;
  MakeTree(music.Path(), folders);
  const std::string root = music.Folder();
  Outcome out;
  RunControl control;
  control.RenameThreads = threads;
  control.Progress = [&out](std::size_t done, std::size_t) { out.Progress.push_back(done); };
  if (adjust)
    adjust(control);
  const auto log = [&](const std::string& line) {
    if (throwAtLine && out.Log.size() + 1 == throwAtLine)
      throw std::runtime_error("the log is gone");
    std::string text = platform::Cp1251ToUtf8(line);
    for (std::size_t at; (at = text.find(root)) != std::string::npos;)
      text.replace(at, root.size(), "<root>/");
    out.Log.push_back(text);
  };
  {
    store::Journal journal = store::Journal::Open(state.Folder() + "corvane.journal");
    RunPlan plan = PlanRun(root, true, nullptr, Options());
    for (std::size_t i : FileOrder(plan)) {
      for (const PlannedFile& file : plan.Folders[i].Files)
        out.PlanOrder.push_back(FolderPath(plan, i).substr(root.size()) +
                                std::string(file.DiskName()));
    }
    try {
      out.Summary = handOver ? ExecuteRun(std::move(plan), 1, log, &journal, control)
                             : ExecuteRun(std::as_const(plan), 1, log, &journal, control);
    } catch (const std::runtime_error&) {
      out.Summary.Stopped = true;  // the run ended by the failure
    }
  }
  store::Journal journal = store::Journal::Open(state.Folder() + "corvane.journal");
  out.Journal = ShapeOf(journal.Runs().at(0), root);
  out.Files = Tree(music.Path());
  // Undo takes back exactly what the journal says was renamed: afterwards the tree is whole.
  UndoLastRun(journal, 1, {});
  std::map<std::string, Bytes> before;
  {
    TempDir fresh;
    MakeTree(fresh.Path(), folders);
    before = Tree(fresh.Path());
  }
  EXPECT_EQ(Tree(music.Path()), before) << "undo did not give every old name back";
  return out;
}

TEST(ParallelRun, GivesTheOutcomeLogProgressAndJournalOfARunOnOneThread) {
  const Outcome one = RunCopy(1);
  ASSERT_GT(one.Summary.Renamed, 200u);
  ASSERT_GT(one.Summary.Failed, 0u);
  for (std::size_t threads : {2, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const Outcome many = RunCopy(threads);
    EXPECT_EQ(many.Log, one.Log);
    EXPECT_EQ(many.Progress, one.Progress);
    EXPECT_EQ(many.Files, one.Files);
    EXPECT_EQ(many.Journal, one.Journal);
    EXPECT_EQ(many.Summary.Done, one.Summary.Done);
    EXPECT_EQ(many.Summary.Renamed, one.Summary.Renamed);
    EXPECT_EQ(many.Summary.Failed, one.Summary.Failed);
  }
}

// A run on one thread stopped after the file the parallel run ended at: the same run. The
// tree is larger than what the threads begin ahead, so the stop leaves files undone.
Outcome StoppedAfter(std::size_t threads, std::size_t files, bool handOver = false) {
  auto stop = std::make_shared<std::atomic<bool>>(false);
  return RunCopy(
      threads,
      [stop, files](RunControl& control) {
        control.Stop = stop.get();
        control.Progress = [stop, files, progress = control.Progress](std::size_t done,
                                                                      std::size_t planned) {
          progress(done, planned);
          if (done >= files)
            *stop = true;
        };
      },
      0, 160, handOver);
}

TEST(ParallelRun, AStopEndsAtTheFilesBegunAheadWithEveryFileBeforeThem) {
  const Outcome many = StoppedAfter(8, 40);
  EXPECT_TRUE(many.Summary.Stopped);
  EXPECT_GE(many.Summary.Done, 40u);
  EXPECT_EQ(many.Journal.End, store::RunEnd::Stopped);
  const Outcome one = StoppedAfter(1, many.Summary.Done);
  EXPECT_EQ(one.Summary.Done, many.Summary.Done);
  EXPECT_EQ(many.Log, one.Log);
  EXPECT_EQ(many.Files, one.Files);
  EXPECT_EQ(many.Journal, one.Journal);
}

TEST(ParallelRun, AFailureMidwayLeavesNoRenamedFileOutOfTheJournal) {
  // RunCopy's undo checks that every renamed file is taken back.
  const Outcome many = RunCopy(8, {}, 60);
  EXPECT_EQ(many.Journal.End, store::RunEnd::Failed);
  EXPECT_GE(many.Journal.Attempted, 40u);
}

// A run that lets go of its plan as it goes is the run that keeps it: on one thread whole,
// stopped and failed alike; on several, whole, and stopped where the run on one thread is.
TEST(ParallelRun, APlanHandedOverGivesTheSameRun) {
  const auto same = [](const Outcome& handed, const Outcome& kept) {
    EXPECT_EQ(handed.Log, kept.Log);
    EXPECT_EQ(handed.Progress, kept.Progress);
    EXPECT_EQ(handed.Files, kept.Files);
    EXPECT_EQ(handed.Journal, kept.Journal);
    EXPECT_EQ(handed.Summary.Done, kept.Summary.Done);
    EXPECT_EQ(handed.Summary.Renamed, kept.Summary.Renamed);
  };
  const Outcome whole = RunCopy(1);
  for (std::size_t threads : {1, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    same(RunCopy(threads, {}, 0, 24, true), whole);
  }
  {
    SCOPED_TRACE("stopped");
    same(StoppedAfter(1, 40, true), StoppedAfter(1, 40));
    const Outcome many = StoppedAfter(8, 40, true);
    EXPECT_TRUE(many.Summary.Stopped);
    same(many, StoppedAfter(1, many.Summary.Done));
  }
  {
    SCOPED_TRACE("failed");  // RunCopy's undo checks that every renamed file is taken back
    same(RunCopy(1, {}, 60, 24, true), RunCopy(1, {}, 60));
    EXPECT_EQ(RunCopy(8, {}, 60, 24, true).Journal.End, store::RunEnd::Failed);
  }
}

// Each folder's files are let go right after the folder's last line, never before it; a
// stopped run keeps the files of the folders it did not finish, and a run of a shared plan
// keeps them all. (A stop on several threads ends nothing in a tree this small.)
TEST(ParallelRun, AFolderIsLetGoOnceItsLastFileIsLogged) {
  const auto filesLeft = [](const RunPlan& plan) {
    std::size_t n = 0;
    for (const PlannedFolder& f : plan.Folders)
      n += f.Files.size();
    return n;
  };
  // The folders start top, a, a/deep, a/deep/x; then come deep's files, a's, the top's.
  const std::vector<std::size_t> whole{9, 9, 9, 9, 9, 9, 9, 6, 6, 6, 3, 3, 3};
  const struct {
    std::size_t threads, stopAfter;  // lines; 0: not stopped
    std::size_t left;
  } rows[] = {{1, 0, 0}, {4, 0, 0}, {1, 8, 6}};
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.threads) + " threads, stop after " + std::to_string(r.stopAfter));
    TempDir t;
    for (const char* sub : {"", "a/", "a/deep/", "a/deep/x/"}) {
      fs::create_directories(t.Path() / sub);
      for (const char* name : {"x.mp3", "y.mp3", "z.mp3"}) {
        if (std::string(sub) != "a/deep/x/")  // a folder without files
          WriteFile(t.Path() / sub / name, V1File(std::string(sub) + name));
      }
    }
    RunPlan plan = PlanRun(t.Folder(), true, nullptr, PlainOptions());
    ASSERT_EQ(plan.FileCount, 9u);
    const RunPlan shared = plan;
    std::atomic<bool> stop{false};
    std::vector<std::size_t> left;  // the plan's files as each line is logged
    const LogSink log = [&](const std::string&) {
      left.push_back(filesLeft(plan));
      if (left.size() == r.stopAfter)
        stop = true;
    };
    RunControl control;
    control.RenameThreads = r.threads;
    control.Stop = &stop;
    const RunSummary summary = ExecuteRun(std::move(plan), 1, log, nullptr, control);
    const std::size_t lines = r.stopAfter ? r.stopAfter : whole.size();
    EXPECT_EQ(summary.Stopped, r.stopAfter != 0);
    EXPECT_EQ(left, std::vector<std::size_t>(whole.begin(), whole.begin() + lines));
    EXPECT_EQ(filesLeft(plan), r.left);
    EXPECT_EQ(plan.Folders.size(), 4u);
    EXPECT_EQ(plan.FileCount, 9u);
    EXPECT_EQ(plan.Count(PlannedOutcome::Renamed), 9u);
    EXPECT_EQ(filesLeft(shared), 9u);
  }
}

// An undo of a whole run over a fresh copy of the tree, on `threads`. Before it, a few renamed
// files are disturbed as a user might: one deleted, one whose old name is taken again, one
// replaced by another file under its new name; each is left where it is.
struct UndoOutcome {
  UndoSummary Summary;
  Lines Log;
  std::vector<std::size_t> Progress;
  std::map<std::string, Bytes> Files;
  JournalShape Journal;
  UndoSummary Again;  // a second undo afterwards
};

UndoOutcome UndoCopy(std::size_t threads, const std::function<void(RunControl&)>& adjust = {},
                     std::size_t throwAtLine = 0, int folders = 24) {
  TempDir music, state;
  MakeTree(music.Path(), folders);
  const std::string root = music.Folder();
  const std::string journalPath = state.Folder() + "corvane.journal";
  {
    store::Journal journal = store::Journal::Open(journalPath);
    RunControl one;
    one.RenameThreads = 1;
    ExecuteRun(PlanRun(root, true, nullptr, Options()), 1, {}, &journal, one);
    const store::JournalRun run = journal.Runs().at(0);
    for (std::size_t f = 0, i = 0; f < run.Folders.size(); ++f) {
      const std::string dir = store::FolderPath(run, f);
      for (const store::JournalPair& pair : run.Folders[f].Pairs.ToVector()) {
        switch (i++ % 37) {
          case 5:
            fs::remove(dir + pair.New);
            break;
          case 11:
            WriteFile(dir + pair.Old, V1File("in the way"));
            break;
          case 17:  // made beside it first, so that it cannot get the same inode number
            WriteFile(dir + "another.tmp", V1File("another"));
            fs::rename(dir + "another.tmp", dir + pair.New);
            break;
        }
      }
    }
  }
  UndoOutcome out;
  RunControl control;
  control.RenameThreads = threads;
  control.Progress = [&out](std::size_t done, std::size_t) { out.Progress.push_back(done); };
  if (adjust)
    adjust(control);
  const auto log = [&](const std::string& line) {
    if (throwAtLine && out.Log.size() + 1 == throwAtLine)
      throw std::runtime_error("the log is gone");
    std::string text = platform::Cp1251ToUtf8(line);
    for (std::size_t at; (at = text.find(root)) != std::string::npos;)
      text.replace(at, root.size(), "<root>/");
    out.Log.push_back(text);
  };
  {
    store::Journal journal = store::Journal::Open(journalPath);
    try {
      out.Summary = *UndoLastRun(journal, 1, log, control);
    } catch (const std::runtime_error&) {
      out.Summary.Stopped = true;  // the undo ended by the failure
    }
  }
  store::Journal journal = store::Journal::Open(journalPath);
  out.Journal = ShapeOf(journal.Runs().at(1), root);
  out.Files = Tree(music.Path());
  RunControl one;
  one.RenameThreads = 1;
  if (const std::optional<UndoSummary> again = UndoLastRun(journal, 1, {}, one))
    out.Again = *again;
  return out;
}

TEST(ParallelUndo, GivesTheOutcomeLogProgressAndJournalOfAnUndoOnOneThread) {
  const UndoOutcome one = UndoCopy(1);
  ASSERT_GT(one.Summary.Undone, 200u);
  ASSERT_GT(one.Summary.Failed, 10u);
  for (std::size_t threads : {2, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const UndoOutcome many = UndoCopy(threads);
    EXPECT_EQ(many.Log, one.Log);
    EXPECT_EQ(many.Progress, one.Progress);
    EXPECT_EQ(many.Files, one.Files);
    EXPECT_EQ(many.Journal, one.Journal);
    EXPECT_EQ(many.Summary.Undone, one.Summary.Undone);
    EXPECT_EQ(many.Summary.Failed, one.Summary.Failed);
    EXPECT_EQ(many.Again.Failed, one.Again.Failed);  // the disturbed files alone, tried again
  }
}

UndoOutcome UndoStoppedAfter(std::size_t threads, std::size_t files) {
  auto stop = std::make_shared<std::atomic<bool>>(false);
  return UndoCopy(
      threads,
      [stop, files](RunControl& control) {
        control.Stop = stop.get();
        control.Progress = [stop, files, progress = control.Progress](std::size_t done,
                                                                      std::size_t planned) {
          progress(done, planned);
          if (done >= files)
            *stop = true;
        };
      },
      0, 160);
}

TEST(ParallelUndo, AStopEndsAtTheFilesBegunAheadWithEveryFileBeforeThem) {
  const UndoOutcome many = UndoStoppedAfter(8, 40);
  EXPECT_TRUE(many.Summary.Stopped);
  const std::size_t done = many.Summary.Undone + many.Summary.Failed;
  EXPECT_GE(done, 40u);
  EXPECT_EQ(many.Journal.End, store::RunEnd::Stopped);
  const UndoOutcome one = UndoStoppedAfter(1, done);
  EXPECT_EQ(one.Summary.Undone + one.Summary.Failed, done);
  EXPECT_EQ(many.Log, one.Log);
  EXPECT_EQ(many.Files, one.Files);
  EXPECT_EQ(many.Journal, one.Journal);
  EXPECT_EQ(many.Again.Undone, one.Again.Undone);
}

// Every file the failed undo took back is in its journal: the next undo tries only the rest,
// and fails only at the disturbed files.
TEST(ParallelUndo, AFailureMidwayLeavesNoFileTakenBackOutOfTheJournal) {
  const UndoOutcome whole = UndoCopy(1);
  const UndoOutcome many = UndoCopy(8, {}, 60);
  EXPECT_EQ(many.Journal.End, store::RunEnd::Failed);
  EXPECT_GE(many.Journal.Attempted, 50u);
  EXPECT_EQ(many.Again.Failed, whole.Summary.Failed);
  EXPECT_EQ(many.Journal.Attempted - many.Journal.Failed.size() + many.Again.Undone,
            whole.Summary.Undone);
}

}  // namespace
}  // namespace corvane::test
