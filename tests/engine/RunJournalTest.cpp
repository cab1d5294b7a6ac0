#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/RunExecute.h"
#include "engine/RunUndo.h"
#include "platform/TemporaryName.h"
#include "tests/engine/FolderRunSupport.h"
#include "tests/support/ChildProcess.h"

// Runs executed with the journal, undone, and settled after a stop inside a run.
namespace corvane::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

struct Fixture {
  TempDir music, state;
  std::string JournalPath() const { return state.Folder() + "corvane.journal"; }
};

LogSink Collect(Lines& lines) {
  return [&lines](const std::string& l) { lines.push_back(platform::Cp1251ToUtf8(l)); };
}

RunSummary RunMusic(const Fixture& f, store::Journal& journal, Lines& lines,
                    const RunControl& control = {}) {
  const RunPlan plan = PlanRun(f.music.Folder(), true, nullptr, PlainOptions());
  return ExecuteRun(plan, 1, Collect(lines), &journal, control);
}

// Exact disk bytes, a case-only change and a subfolder, run and then undone after a restart.
TEST(JournaledRun, UndoAfterARestartRestoresEveryNameByteForByte) {
  Fixture f;
  fs::create_directory(f.music.Path() / "sub");
  const std::string odd = "\xff\xfe odd.mp3";  // not UTF-8
  WriteFile(f.music.Path() / odd, V1File("Odd"));
  WriteFile(f.music.Path() / "song.mp3", V1File("Song"));
  WriteFile(f.music.Path() / "sub" / "x.mp3", V1File("Deep"));
  WriteFile(f.music.Path() / "same.mp3", V1File("same"));
  const std::set<std::string> top = Names(f.music.Path());
  {
    store::Journal journal = store::Journal::Open(f.JournalPath());
    Lines lines;
    const RunSummary s = RunMusic(f, journal, lines);
    EXPECT_EQ(s.Renamed, 3u);
    EXPECT_EQ(Names(f.music.Path()),
              (std::set<std::string>{"Odd.mp3", "Song.mp3", "same.mp3", "sub"}));
    ASSERT_EQ(journal.Runs().size(), 1u);
    EXPECT_EQ(journal.Runs()[0].PairCount(), 3u);
    EXPECT_EQ(journal.Runs()[0].End, store::RunEnd::Finished);
  }
  store::Journal journal = store::Journal::Open(f.JournalPath());
  ASSERT_TRUE(CanUndo(journal));
  Lines lines;
  const std::optional<UndoSummary> u = UndoLastRun(journal, 1, Collect(lines));
  ASSERT_TRUE(u);
  EXPECT_EQ(u->Undone, 3u);
  EXPECT_EQ(u->Failed, 0u);
  EXPECT_EQ(Names(f.music.Path()), top);
  EXPECT_EQ(Names(f.music.Path() / "sub"), std::set<std::string>{"x.mp3"});
  EXPECT_EQ(ReadFile(f.music.Path() / odd), V1File("Odd"));
  EXPECT_EQ(lines.front(), "Undo in directory [" + f.music.Folder() + "]");
  EXPECT_EQ(lines.back(), "Rename is undone [Deep.mp3]->[x.mp3]");
  EXPECT_FALSE(CanUndo(journal));
  EXPECT_EQ(store::Journal::Open(f.JournalPath()).Runs().size(), 2u);
}

// A file whose new name is gone, or whose old name was taken meanwhile, stays where it is.
TEST(JournaledRun, UndoNeverReplacesAndReportsWhatItLeaves) {
  Fixture f;
  for (const char* n : {"a", "b", "c"})
    WriteFile(f.music.Path() / (std::string(n) + ".mp3"), V1File(std::string("T") + n));
  store::Journal journal = store::Journal::Open(f.JournalPath());
  Lines lines;
  RunMusic(f, journal, lines);
  fs::remove(f.music.Path() / "Ta.mp3");
  WriteFile(f.music.Path() / "b.mp3", Audio(10));  // another file under b's old name
  lines.clear();
  const UndoSummary u = *UndoLastRun(journal, 1, Collect(lines));
  EXPECT_EQ(u.Undone, 1u);
  EXPECT_EQ(u.Failed, 2u);
  EXPECT_EQ(Names(f.music.Path()), (std::set<std::string>{"b.mp3", "Tb.mp3", "c.mp3"}));
  EXPECT_EQ(ReadFile(f.music.Path() / "b.mp3"), Audio(10));
  EXPECT_EQ(ReadFile(f.music.Path() / "Tb.mp3"), V1File("Tb"));
  const std::set<std::string> logged(lines.begin(), lines.end());
  EXPECT_TRUE(logged.count("Cannot undo [Ta.mp3]>[a.mp3]"));
  EXPECT_TRUE(logged.count("Cannot undo [Tb.mp3]>[b.mp3]"));
  EXPECT_TRUE(logged.count("Rename is undone [Tc.mp3]->[c.mp3]"));

  // The run stays to undo; a second undo tries only what is not back yet.
  fs::remove(f.music.Path() / "b.mp3");
  lines.clear();
  const UndoSummary again = *UndoLastRun(journal, 1, Collect(lines));
  EXPECT_EQ(again.Undone, 1u);
  EXPECT_EQ(again.Failed, 1u);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Undo in directory [" + f.music.Folder() + "]");
  EXPECT_EQ(std::set<std::string>(lines.begin() + 1, lines.end()),
            (std::set<std::string>{"Rename is undone [Tb.mp3]->[b.mp3]",
                                   "Cannot undo [Ta.mp3]>[a.mp3]"}));
  EXPECT_EQ(Names(f.music.Path()), (std::set<std::string>{"b.mp3", "c.mp3"}));
}

// An undo written by an older version keeps only the folders it renamed in, each by its whole
// path: the next undo still tries only what that one left.
TEST(JournaledRun, AfterAnUndoOfOnlyItsFoldersWithRenamesTheNextTakesBackTheRest) {
  Fixture f;
  for (const char* sub : {"a", "b"}) {
    fs::create_directory(f.music.Path() / sub);
    for (const char* n : {"x", "y"})
      WriteFile(f.music.Path() / sub / (std::string(n) + ".mp3"),
                V1File(std::string(1, char(std::toupper(*sub))) + n));
  }
  store::Journal journal = store::Journal::Open(f.JournalPath());
  Lines lines;
  ASSERT_EQ(RunMusic(f, journal, lines).Renamed, 4u);
  const store::JournalRun run = journal.Runs().back();
  store::JournalRun older;
  older.Kind = store::RunKind::Undo;
  older.UndoOf = run.Id;
  for (std::size_t k = run.Folders.size(); k-- > 0;) {
    if (run.Folders[k].Pairs.empty())
      continue;
    store::JournalFolder folder{store::FolderPath(run, k), {}};
    for (auto p = run.Folders[k].Pairs.rbegin(); p != run.Folders[k].Pairs.rend(); ++p)
      folder.Pairs.emplace_back(p->New, p->Old, p->CaseOnly, p->Id);
    older.Folders.push_back(std::move(folder));
  }
  ASSERT_EQ(older.Folders.size(), 2u);
  ASSERT_LT(older.Folders.size(), run.Folders.size());
  // It took back every file but b's Bx.mp3.
  std::vector<std::size_t> failed;
  std::size_t index = 0;
  for (const store::JournalFolder& folder : older.Folders) {
    for (const store::JournalPair& pair : folder.Pairs.ToVector()) {
      if (pair.Old == "Bx.mp3")
        failed.push_back(index);
      else
        fs::rename(folder.Path + pair.Old, folder.Path + pair.New);
      ++index;
    }
  }
  ASSERT_EQ(failed.size(), 1u);
  journal.End(journal.Begin(older), store::RunEnd::Finished, index, failed);

  lines.clear();
  const UndoSummary u = *UndoLastRun(journal, 1, Collect(lines));
  EXPECT_EQ(u.UndoneRun, run.Id);
  EXPECT_EQ(u.Undone, 1u);
  EXPECT_EQ(u.Failed, 0u);
  EXPECT_EQ(lines, (Lines{"Undo in directory [" + f.music.Folder() + "b/]",
                          "Rename is undone [Bx.mp3]->[x.mp3]"}));
  for (const char* sub : {"a", "b"})
    EXPECT_EQ(Names(f.music.Path() / sub), (std::set<std::string>{"x.mp3", "y.mp3"}));
  EXPECT_FALSE(CanUndo(journal));
}

// A failure raised inside an undo (here by its log) still ends the undo in the journal, with
// the renames it made, and lets the run be undone further.
TEST(JournaledRun, AnUndoEndedByAFailureIsRecordedAsEnded) {
  Fixture f;
  for (const char* n : {"a", "b", "c"})
    WriteFile(f.music.Path() / (std::string(n) + ".mp3"), V1File(std::string("T") + n));
  store::Journal journal = store::Journal::Open(f.JournalPath());
  Lines lines;
  RunMusic(f, journal, lines);
  int undone = 0;
  const LogSink failing = [&undone](const std::string& line) {
    if (line.starts_with("Rename is undone") && ++undone == 2)
      throw std::runtime_error("log full");
  };
  EXPECT_THROW(UndoLastRun(journal, 1, failing), std::runtime_error);
  const store::JournalRun undo = store::Journal::Open(f.JournalPath()).Runs().back();
  EXPECT_EQ(undo.Kind, store::RunKind::Undo);
  EXPECT_EQ(undo.End, store::RunEnd::Failed);
  EXPECT_EQ(undo.Attempted, 2u);
  EXPECT_TRUE(undo.Failed.empty());
  EXPECT_EQ(UndoLastRun(journal, 1, Collect(lines))->Undone, 1u);
  EXPECT_EQ(Names(f.music.Path()), (std::set<std::string>{"a.mp3", "b.mp3", "c.mp3"}));
}

// Undo walks back through the runs; an undo is a run of its own that can be undone.
TEST(JournaledRun, UndoWalksBackAndAnUndoCanBeUndone) {
  Fixture f;
  WriteFile(f.music.Path() / "a.mp3", V1File("A1"));
  store::Journal journal = store::Journal::Open(f.JournalPath());
  Lines lines;
  const std::uint64_t first = RunMusic(f, journal, lines).RunId;
  WriteFile(f.music.Path() / "b.mp3", V1File("B1"));
  const std::uint64_t second = RunMusic(f, journal, lines).RunId;  // A1.mp3 unchanged, b renamed
  EXPECT_EQ(LastUndoableRun(journal), second);
  const UndoSummary u2 = *UndoLastRun(journal, 1, Collect(lines));
  EXPECT_EQ(u2.UndoneRun, second);
  EXPECT_EQ(Names(f.music.Path()), (std::set<std::string>{"A1.mp3", "b.mp3"}));
  EXPECT_EQ(LastUndoableRun(journal), first);
  UndoLastRun(journal, 1, Collect(lines));
  EXPECT_EQ(Names(f.music.Path()), (std::set<std::string>{"a.mp3", "b.mp3"}));
  EXPECT_FALSE(UndoLastRun(journal, 1, Collect(lines)));
  UndoRun(journal, u2.RunId, 1, Collect(lines));  // takes the undo of the second run back
  EXPECT_EQ(Names(f.music.Path()), (std::set<std::string>{"a.mp3", "B1.mp3"}));
  EXPECT_EQ(LastUndoableRun(journal), second);
  EXPECT_THROW(UndoRun(journal, 12345, 1, Collect(lines)), std::invalid_argument);
}

TEST(JournaledRun, StopsBetweenFilesReportsProgressAndRecordsTheStop) {
  Fixture f;
  for (int k = 1; k <= 5; ++k)
    WriteFile(f.music.Path() / ("f" + std::to_string(k) + ".mp3"), V1File("T" + std::to_string(k)));
  store::Journal journal = store::Journal::Open(f.JournalPath());
  std::atomic<bool> stop{false};
  std::vector<std::pair<std::size_t, std::size_t>> progress;
  RunControl control;
  control.Progress = [&](std::size_t done, std::size_t planned) {
    progress.push_back({done, planned});
    stop = done == 2;
  };
  control.Stop = &stop;
  Lines lines;
  const RunSummary s = RunMusic(f, journal, lines, control);
  EXPECT_TRUE(s.Stopped);
  EXPECT_EQ(s.Done, 2u);
  EXPECT_EQ(progress, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 5}, {2, 5}}));
  EXPECT_EQ(lines.size(), 3u);
  const store::JournalRun run = store::Journal::Open(f.JournalPath()).Runs().back();
  EXPECT_EQ(run.End, store::RunEnd::Stopped);
  EXPECT_EQ(run.Attempted, 2u);
  EXPECT_EQ(run.PairCount(), 5u);
  EXPECT_EQ(UndoLastRun(journal, 1, Collect(lines))->Undone, 2u);
}

// As the window runs it: planning and the run on a worker thread, progress read and the stop
// set from another, then the window's own thread takes the summary and the journal.
TEST(JournaledRun, AStopFromAnotherThreadEndsAWorkerThreadsRun) {
  Fixture f;
  constexpr std::size_t kFiles = 300;
  for (std::size_t k = 0; k < kFiles; ++k)
    WriteFile(f.music.Path() / ("f" + std::to_string(k) + ".mp3"), V1File("T" + std::to_string(k)));
  store::Journal journal = store::Journal::Open(f.JournalPath());
  std::atomic<bool> stop{false};
  std::atomic<std::size_t> read{0}, done{0};
  PlanControl planning;
  planning.Progress = [&](std::size_t files) { read = files; };
  RunControl control;
  control.Progress = [&](std::size_t files, std::size_t) {
    done = files;
    while (!stop.load())  // the window's thread sets it meanwhile
      std::this_thread::yield();
  };
  control.Stop = &stop;
  RunSummary s;
  std::thread worker([&] {
    const RunPlan plan = PlanRun(f.music.Folder(), false, nullptr, PlainOptions(), planning);
    s = ExecuteRun(plan, 1, {}, &journal, control);
  });
  while (done.load() == 0)
    std::this_thread::yield();
  stop = true;
  worker.join();
  EXPECT_EQ(read.load(), kFiles);
  EXPECT_TRUE(s.Stopped);
  EXPECT_EQ(s.Done, 1u);
  EXPECT_EQ(s.Renamed, 1u);
  EXPECT_EQ(journal.Runs().back().Attempted, 1u);
  EXPECT_EQ(UndoLastRun(journal, 1, {})->Undone, 1u);
}

TEST(JournaledRun, AReadFailureCarriesItsFileAndEndsTheJournaledRun) {
  Fixture f;
  WriteFile(f.music.Path() / "a.mp3", V1File("A"));
  WriteFile(f.music.Path() / "x.mp3", Audio(50));
  store::Journal journal = store::Journal::Open(f.JournalPath());
  NamingOptions o = PlainOptions();
  o.Numbering = true;
  const RunPlan plan = PlanRun(f.music.Folder(), false, nullptr, o);
  Lines lines;
  try {
    ExecuteRun(plan, 1, Collect(lines), &journal);
    ADD_FAILURE() << "no failure";
  } catch (const RunFailure& e) {
    EXPECT_STREQ(e.what(), "I/O error 131");
    EXPECT_EQ(e.Path(), f.music.Folder() + "x.mp3");
  }
  EXPECT_EQ(lines.back(), "File is renamed [a.mp3]->[01 - A.mp3]");
  const store::JournalRun run = store::Journal::Open(f.JournalPath()).Runs().back();
  EXPECT_EQ(run.End, store::RunEnd::Failed);
  EXPECT_TRUE(run.Done(0));
}

// What changed between the plan and its execution decides; nothing is replaced.
TEST(JournaledRun, AFolderChangedAfterThePlanFailsThoseRenamesOnly) {
  Fixture f;
  WriteFile(f.music.Path() / "a.mp3", V1File("A"));
  WriteFile(f.music.Path() / "b.mp3", V1File("B"));
  WriteFile(f.music.Path() / "c.mp3", V1File("C"));
  fs::create_directory(f.music.Path() / "sub");
  WriteFile(f.music.Path() / "sub" / "d.mp3", V1File("D"));
  NamingOptions o = PlainOptions();
  o.Numbering = true;
  const RunPlan plan = PlanRun(f.music.Folder(), true, nullptr, o);
  fs::remove(f.music.Path() / "a.mp3");
  WriteFile(f.music.Path() / "02 - B.mp3", Audio(10));  // made by another program
  fs::rename(f.music.Path() / "sub", f.music.Path() / "old");
  fs::create_directory(f.music.Path() / "sub");  // another folder under the planned path
  WriteFile(f.music.Path() / "sub" / "d.mp3", Audio(20));
  store::Journal journal = store::Journal::Open(f.JournalPath());
  Lines lines;
  ExecuteRun(plan, 1, Collect(lines), &journal);
  const std::string top = f.music.Folder();
  EXPECT_EQ(lines,
            (Lines{"Process directory [" + top + "]", "Process directory [" + top + "sub/]",
                   "Cannot rename [d.mp3]>[01 - D.mp3]", "Cannot rename [a.mp3]>[01 - A.mp3]",
                   "Cannot rename [b.mp3]>[02 - B.mp3]", "File is renamed [c.mp3]->[03 - C.mp3]"}));
  EXPECT_EQ(ReadFile(f.music.Path() / "02 - B.mp3"), Audio(10));
  EXPECT_EQ(ReadFile(f.music.Path() / "sub" / "d.mp3"), Audio(20));
  EXPECT_EQ(journal.Runs().back().Failed, (std::vector<std::size_t>{0, 1, 2}));
}

// A journal that cannot be written stops the run (or the undo) before anything is renamed.
TEST(JournaledRun, NoRenameWithoutTheJournalOnDisk) {
  Fixture f;
  WriteFile(f.music.Path() / "a.mp3", V1File("A"));
  {
    SCOPED_TRACE("journal file marked read-only");
    store::Journal journal = store::Journal::Open(f.JournalPath());
    std::ofstream(f.JournalPath()) << "";
    fs::permissions(f.JournalPath(), fs::perms::owner_read);
    Lines lines;
    EXPECT_THROW(RunMusic(f, journal, lines), platform::IoError);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(Names(f.music.Path()), std::set<std::string>{"a.mp3"});
    fs::remove(f.JournalPath());
  }
  {
    SCOPED_TRACE("disk full while the undo is journaled");
    // Long old names, so that the undo's records take several pieces.
    constexpr int kMany = 6000;
    for (int k = 0; k < kMany; ++k)
      WriteFile(f.music.Path() / (std::string(230, 'o') + std::to_string(k) + ".mp3"),
                V1File("T" + std::to_string(k)));
    store::Journal journal = store::Journal::Open(f.JournalPath());
    Lines lines;
    RunMusic(f, journal, lines);
    const std::set<std::string> renamed = Names(f.music.Path());
    ASSERT_EQ(renamed.size(), std::size_t(kMany) + 1);
    EXPECT_TRUE(renamed.contains("A.mp3"));
    const Bytes before = ReadFile(f.JournalPath());
    // Room for the undo's first line, or for its first piece of records but not the rest.
    for (const rlim_t room : {rlim_t(10), rlim_t(1 << 20) + 5000}) {
      SCOPED_TRACE(room);
      const int code = RunInChild(
          [&] {
            // Every later write past this size fails (EFBIG), as on a full disk.
            ::signal(SIGXFSZ, SIG_IGN);
            const rlim_t size = before.size() + room;
            const rlimit limit{size, size};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            try {
              UndoLastRun(journal, 1, {});
            } catch (const platform::IoError&) {
              return 0;
            }
            return 1;
          },
          false);
      EXPECT_EQ(code, 0) << "the undo did not fail";
      EXPECT_EQ(Names(f.music.Path()), renamed);
      EXPECT_TRUE(ReadFile(f.JournalPath()) == before) << "the undo left a trace";
      EXPECT_TRUE(CanUndo(store::Journal::Open(f.JournalPath())));
    }
  }
}

// Undo where the folder is read-only: every pair reported, every file where it was.
TEST(JournaledRun, UndoInAReadOnlyFolderReportsEveryPair) {
  Fixture f;
  fs::permissions(f.state.Path(), fs::perms::all);
  WriteFile(f.music.Path() / "a.mp3", V1File("A"));
  WriteFile(f.music.Path() / "b.mp3", V1File("B"));
  {
    store::Journal journal = store::Journal::Open(f.JournalPath());
    Lines lines;
    RunMusic(f, journal, lines);
  }
  fs::permissions(f.JournalPath(), fs::perms::all);
  fs::permissions(f.music.Path(), fs::perms(0555));
  const int code = RunInChild(
      [&] {
        store::Journal journal = store::Journal::Open(f.JournalPath());
        const std::optional<UndoSummary> u = UndoLastRun(journal, 1, {});
        return u && u->Failed == 2 && u->Undone == 0 ? 0 : 1;
      },
      true);
  fs::permissions(f.music.Path(), fs::perms::all);
  if (code == 100)
    GTEST_SKIP() << "cannot drop to a user whom permission bits bind";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Names(f.music.Path()), (std::set<std::string>{"A.mp3", "B.mp3"}));
  store::Journal journal = store::Journal::Open(f.JournalPath());
  EXPECT_TRUE(CanUndo(journal)) << "a failed undo leaves the run to undo";
}

// A run stopped while a file stood under its temporary name (a case-only change on a file
// system that ignores case) is settled at the next start, and Undo takes it back.
TEST(JournaledRun, RecoveryPutsATemporaryNameBackAndCountsTheRenamed) {
  Fixture f;
  WriteFile(f.music.Path() / "one.mp3", V1File("One"));
  WriteFile(f.music.Path() / "two.mp3", V1File("Two"));
  WriteFile(f.music.Path() / "song.mp3", V1File("Song"));
  {
    store::Journal journal = store::Journal::Open(f.JournalPath());
    store::JournalRun run;
    run.Folders.push_back({f.music.Folder(),
                           {{"one.mp3", "One.mp3", false},
                            {"song.mp3", "Song.mp3", true},
                            {"two.mp3", "Two.mp3", false}}});
    journal.Begin(run);
  }
  // As the program left it: the first pair done, the second inside its case-only change.
  fs::rename(f.music.Path() / "one.mp3", f.music.Path() / "One.mp3");
  fs::rename(
      f.music.Path() / "song.mp3",
      f.music.Path() / platform::MakeTemporaryName("song.mp3", platform::TemporaryKind::Moving));
  store::Journal journal = store::Journal::Open(f.JournalPath());
  EXPECT_FALSE(CanUndo(journal));
  Lines lines;
  const RecoverySummary r = RecoverRuns(journal, 1, Collect(lines));
  EXPECT_EQ(r.SettledRuns, 1u);
  EXPECT_EQ(r.Renamed, 1u);
  EXPECT_EQ(r.PutBack, 1u);
  EXPECT_EQ(lines, Lines{"Interrupted run, files renamed [1]"});
  EXPECT_EQ(Names(f.music.Path()), (std::set<std::string>{"One.mp3", "song.mp3", "two.mp3"}));
  EXPECT_TRUE(RecoverRuns(journal, 1, Collect(lines)).SettledRuns == 0);
  store::Journal again = store::Journal::Open(f.JournalPath());
  ASSERT_TRUE(CanUndo(again));
  EXPECT_EQ(UndoLastRun(again, 1, Collect(lines))->Undone, 1u);
  EXPECT_EQ(Names(f.music.Path()), (std::set<std::string>{"one.mp3", "song.mp3", "two.mp3"}));
}

// A copy of the program that starts while another one runs leaves that run alone: it is not
// cut short, only not ended yet. Once the running copy has stopped, the run is settled.
TEST(JournaledRun, AStartBesideARunningCopyLeavesItsRunAlone) {
  Fixture f;
  WriteFile(f.music.Path() / "one.mp3", V1File("One"));
  store::JournalRun run;
  run.Folders.push_back({f.music.Folder(), {{"one.mp3", "One.mp3", false}}});
  Lines lines;
  {
    store::Journal running = store::Journal::Open(f.JournalPath());
    const std::uint64_t id = running.Begin(run);
    store::Journal starting = store::Journal::Open(f.JournalPath());
    EXPECT_EQ(RecoverRuns(starting, 1, Collect(lines)).SettledRuns, 0u);
    fs::rename(f.music.Path() / "one.mp3", f.music.Path() / "One.mp3");
    EXPECT_TRUE(running.End(id, store::RunEnd::Finished, 1, {}));
    store::Journal after = store::Journal::Open(f.JournalPath());
    EXPECT_TRUE(after.SetAsidePath().empty());
    ASSERT_EQ(after.Runs().size(), 1u);
    EXPECT_EQ(after.Runs()[0].End, store::RunEnd::Finished);
    EXPECT_TRUE(CanUndo(after));

    running.Begin(run);  // and the copy stops inside it
  }
  store::Journal journal = store::Journal::Open(f.JournalPath());
  EXPECT_EQ(RecoverRuns(journal, 1, Collect(lines)).SettledRuns, 1u);
  EXPECT_EQ(lines, Lines{"Interrupted run, files renamed [1]"});
}

// A device without no-replace renames or hard links, as exFAT and FAT are through FUSE: each
// refusal is a round trip to the driver, so the run and its undo ask once and then reserve.
int noReplaceAsked = 0, linkAsked = 0;
int RefuseNoReplace(int, const char*, const char*) {
  ++noReplaceAsked;
  errno = EINVAL;
  return -1;
}
int RefuseLink(int, const char*, const char*) {
  ++linkAsked;
  errno = EPERM;
  return -1;
}

TEST(JournaledRun, ARunAndItsUndoAskADeviceForWhatItLacksOnce) {
  Fixture f;
  for (int k = 0; k < 6; ++k)
    WriteFile(f.music.Path() / ("t" + std::to_string(k) + ".mp3"),
              V1File("Song " + std::to_string(k)));
  const std::set<std::string> before = Names(f.music.Path());
  const platform::RenameCalls& sys = platform::SystemRenameCalls();
  const platform::RenameCalls lacking{RefuseNoReplace, RefuseLink, sys.Unlink, sys.Rename,
                                      sys.CreateExclusive};
  RunControl control;
  control.Renames = &lacking;
  store::Journal journal = store::Journal::Open(f.JournalPath());
  Lines lines;
  noReplaceAsked = linkAsked = 0;
  EXPECT_EQ(RunMusic(f, journal, lines, control).Renamed, 6u);
  EXPECT_EQ(noReplaceAsked, 1);
  EXPECT_EQ(linkAsked, 1);
  noReplaceAsked = linkAsked = 0;
  const std::optional<UndoSummary> u = UndoLastRun(journal, 1, Collect(lines), control);
  ASSERT_TRUE(u);
  EXPECT_EQ(u->Undone, 6u);
  EXPECT_EQ(noReplaceAsked, 1);
  EXPECT_EQ(linkAsked, 1);
  EXPECT_EQ(Names(f.music.Path()), before);
}

}  // namespace
}  // namespace corvane::test
