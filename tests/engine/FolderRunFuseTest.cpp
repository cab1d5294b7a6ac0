// The run on FUSE file systems that lack no-replace renames (and, FAT and exFAT, hard links
// and case-sensitive names), mounted from images.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "engine/FolderRun.h"
#include "engine/RunExecute.h"
#include "engine/RunPlan.h"
#include "engine/RunUndo.h"
#include "platform/Descriptor.h"
#include "tests/engine/FolderRunSupport.h"
#include "tests/support/CutShortMove.h"
#include "tests/support/FuseMount.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using LineSet = std::set<std::string>;

LineSet AsSet(const Lines& lines) {
  return LineSet(lines.begin(), lines.end());
}

TEST(ProcessFolderOnDisk, AFileLeftUnderATemporaryNameIsPutBackAndProcessed) {
  // A case-only change on a case-insensitive file system goes through a temporary name; a
  // kill between its two steps leaves the file under that name alone.
  FuseMount mount(FuseKind::ExFat);
  SKIP_UNLESS_MOUNTED(mount);
  const SelectionList selected = {{"song.mp3", true}};
  for (const SelectionList* selection : {static_cast<const SelectionList*>(nullptr), &selected}) {
    SCOPED_TRACE(selection ? "selection" : "whole folder");
    const std::string folder = mount.Folder();
    WriteFile(folder + "song.mp3", V1File("Song"));
    RenameCutShort(folder, "song.mp3", "Song.mp3");
    ASSERT_EQ(Names(folder).size(), 1u);
    const std::string temp = *Names(folder).begin();
    ASSERT_NE(temp, "song.mp3");
    EXPECT_EQ(RunFolder(folder, PlainOptions(), false, selection),
              (Lines{"Process directory [" + folder + "]",
                     "File is given its name back [" + temp + "]->[song.mp3]",
                     "File is renamed [song.mp3]->[Song.mp3]"}));
    EXPECT_EQ(Names(folder), std::set<std::string>{"Song.mp3"});
    EXPECT_EQ(ReadFile(folder + "Song.mp3"), V1File("Song"));
    fs::remove(folder + "Song.mp3");
  }
}

// A run on a file system without no-replace renames while another program creates files
// under the very names the run wants: the racer's files all survive, and every rename whose
// name the racer did not take is done.
class RunOnFuse : public testing::TestWithParam<FuseKind> {};

TEST_P(RunOnFuse, ARacingCreatorLosesNothing) {
  FuseMount mount(GetParam());
  SKIP_UNLESS_MOUNTED(mount);
  const std::string folder = mount.Folder();
  constexpr int kFiles = 40;
  SelectionList selection;  // the racer's files, half-written, stay out of the run's list
  for (int i = 0; i < kFiles; ++i) {
    selection.push_back({"src" + std::to_string(i) + ".mp3", true});
    WriteFile(folder + selection.back().DiskName, V1File("T" + std::to_string(i)));
  }
  std::vector<char> racerHas(kFiles, 0);
  const Bytes theirs = ToBytes("theirs");
  Lines lines;
  {
    std::jthread racer([&] {
      std::vector<int> order(kFiles);
      for (int i = 0; i < kFiles; ++i)
        order[i] = (i * 17) % kFiles;
      for (int i : order) {
        const std::string name = folder + "T" + std::to_string(i) + ".mp3";
        const platform::Descriptor fd(
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (fd.Get() >= 0)
          racerHas[i] =
              ::write(fd.Get(), theirs.data(), theirs.size()) == static_cast<ssize_t>(theirs.size())
                  ? 1
                  : 2;
      }
    });
    lines = RunFolder(folder, PlainOptions(), false, &selection);
  }
  const LineSet logged = AsSet(lines);
  std::size_t taken = 0;
  for (int i = 0; i < kFiles; ++i) {
    SCOPED_TRACE(i);
    const std::string src = "src" + std::to_string(i) + ".mp3";
    const std::string to = "T" + std::to_string(i) + ".mp3";
    ASSERT_NE(racerHas[i], 2);
    if (racerHas[i]) {
      ++taken;
      EXPECT_EQ(ReadFile(folder + to), theirs);
      EXPECT_EQ(ReadFile(folder + src), V1File("T" + std::to_string(i)));
      EXPECT_EQ(logged.count("Cannot rename [" + src + "]>[" + to + "]"), 1u);
    } else {
      EXPECT_EQ(ReadFile(folder + to), V1File("T" + std::to_string(i)));
      EXPECT_EQ(logged.count("File is renamed [" + src + "]->[" + to + "]"), 1u);
    }
  }
  EXPECT_EQ(Names(folder).size(), kFiles + taken);  // no placeholder is left
  RecordProperty("racer_took", static_cast<int>(taken));
}

INSTANTIATE_TEST_SUITE_P(FileSystems, RunOnFuse, kFuseKinds, FuseKindTestName);

// Another program creates the name a case-only change wants, and so (the file system
// ignoring case) the file's own name too, while the file is under its temporary name: just
// before the run reserves the new name (these file systems lack no-replace renames and links,
// and after the first step the run asks for neither).
bool racerCreated = false;
std::string racedName;  // the new name the racer waits for
int RaceAtTheSecondStep(int dirFd, const char* name) {
  if (!racerCreated && name == racedName) {
    const platform::Descriptor fd(
        ::openat(dirFd, "SONG.MP3", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    racerCreated = fd.Get() >= 0 && ::write(fd.Get(), "theirs", 6) == 6;
  }
  return platform::SystemRenameCalls().CreateExclusive(dirFd, name);
}

class CaseOnlyRaceOnFuse : public testing::TestWithParam<FuseKind> {};

TEST_P(CaseOnlyRaceOnFuse, TheFileIsLeftUnderAVisibleNameThatTheLogAndUndoKnow) {
  FuseMount mount(GetParam());
  SKIP_UNLESS_MOUNTED(mount);
  const std::string folder = mount.Folder();
  TempDir state;
  const std::string journalPath = state.Folder() + "corvane.journal";
  WriteFile(folder + "song.mp3", V1File("Song"));
  WriteFile(folder + "song (1).mp3", V1File("Other"));  // taken: never replaced
  const platform::RenameCalls& sys = platform::SystemRenameCalls();
  const platform::RenameCalls calls{sys.RenameNoReplace, sys.Link, sys.Unlink, sys.Rename,
                                    RaceAtTheSecondStep};
  RunControl control;
  control.Renames = &calls;
  racerCreated = false;
  racedName = "Song.mp3";
  Lines lines;
  const auto collect = [&lines](const std::string& l) {
    lines.push_back(platform::Cp1251ToUtf8(l));
  };
  {
    store::Journal journal = store::Journal::Open(journalPath);
    const SelectionList selection = {{"song.mp3", true}};
    const RunPlan plan = PlanRun(folder, false, &selection, PlainOptions());
    const RunSummary s = ExecuteRun(plan, 1, collect, &journal, control);
    ASSERT_TRUE(racerCreated);
    EXPECT_EQ(s.Failed, 1u);
  }
  EXPECT_EQ(lines.back(), "Cannot rename [song.mp3]>[Song.mp3] left as [song (2).mp3]");
  EXPECT_EQ(Names(folder), (std::set<std::string>{"SONG.MP3", "song (1).mp3", "song (2).mp3"}));
  EXPECT_EQ(ReadFile(folder + "song (2).mp3"), V1File("Song"));
  EXPECT_EQ(ReadFile(folder + "song (1).mp3"), V1File("Other"));
  EXPECT_EQ(ReadFile(folder + "SONG.MP3"), ToBytes("theirs"));

  // A later start finds nothing to settle; Undo takes the file back once its name is free.
  store::Journal journal = store::Journal::Open(journalPath);
  lines.clear();
  EXPECT_EQ(RecoverRuns(journal, 1, collect).SettledRuns, 0u);
  EXPECT_EQ(UndoLastRun(journal, 1, collect)->Undone, 0u);
  EXPECT_EQ(lines.back(), "Cannot undo [song (2).mp3]>[song.mp3]");
  fs::remove(folder + "SONG.MP3");
  EXPECT_EQ(UndoLastRun(journal, 1, collect)->Undone, 1u);
  EXPECT_EQ(lines.back(), "Rename is undone [song (2).mp3]->[song.mp3]");
  EXPECT_EQ(Names(folder), (std::set<std::string>{"song (1).mp3", "song.mp3"}));
  EXPECT_EQ(ReadFile(folder + "song.mp3"), V1File("Song"));
}

TEST_P(CaseOnlyRaceOnFuse, AnUndoRacedTheSameWayLeavesTheFileVisibleAndUndoable) {
  FuseMount mount(GetParam());
  SKIP_UNLESS_MOUNTED(mount);
  const std::string folder = mount.Folder();
  TempDir state;
  store::Journal journal = store::Journal::Open(state.Folder() + "corvane.journal");
  WriteFile(folder + "song.mp3", V1File("Song"));
  Lines lines;
  const auto collect = [&lines](const std::string& l) {
    lines.push_back(platform::Cp1251ToUtf8(l));
  };
  ExecuteRun(PlanRun(folder, false, nullptr, PlainOptions()), 1, collect, &journal);
  ASSERT_EQ(Names(folder), std::set<std::string>{"Song.mp3"});

  const platform::RenameCalls& sys = platform::SystemRenameCalls();
  const platform::RenameCalls calls{sys.RenameNoReplace, sys.Link, sys.Unlink, sys.Rename,
                                    RaceAtTheSecondStep};
  RunControl control;
  control.Renames = &calls;
  racerCreated = false;
  racedName = "song.mp3";
  EXPECT_EQ(UndoLastRun(journal, 1, collect, control)->Undone, 0u);
  ASSERT_TRUE(racerCreated);
  EXPECT_EQ(lines.back(), "Cannot undo [Song.mp3]>[song.mp3] left as [Song (1).mp3]");
  EXPECT_EQ(Names(folder), (std::set<std::string>{"SONG.MP3", "Song (1).mp3"}));
  EXPECT_EQ(ReadFile(folder + "Song (1).mp3"), V1File("Song"));

  // The next Undo takes the file back to where the undo found it.
  fs::remove(folder + "SONG.MP3");
  EXPECT_EQ(UndoLastRun(journal, 1, collect)->Undone, 1u);
  EXPECT_EQ(Names(folder), std::set<std::string>{"Song.mp3"});
}

// A real racer beside the run: a thread creating each new name, which succeeds only while the
// file is under its temporary name. Whether it wins is up to timing; whatever it wins, no file
// of the run is hidden, and each is where its log line says.
TEST_P(CaseOnlyRaceOnFuse, ARacingThreadLeavesNoFileHidden) {
  FuseMount mount(GetParam());
  SKIP_UNLESS_MOUNTED(mount);
  const std::string folder = mount.Folder();
  constexpr int kFiles = 30;
  SelectionList selection;  // the racer's files stay out of the run's list
  for (int i = 0; i < kFiles; ++i) {
    selection.push_back({"t" + std::to_string(i) + ".mp3", true});
    WriteFile(folder + selection.back().DiskName, V1File("T" + std::to_string(i)));
  }
  Lines lines;
  std::atomic<bool> done{false};
  int won = 0;
  {
    std::jthread racer([&] {
      while (!done.load()) {
        for (int i = 0; i < kFiles; ++i) {
          const std::string name = folder + "T" + std::to_string(i) + ".MP3";
          const platform::Descriptor fd(
              ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
          won += fd.Get() >= 0;
        }
      }
    });
    lines = RunFolder(folder, PlainOptions(), false, &selection);
    done = true;
  }
  const LineSet logged = AsSet(lines);
  std::map<Bytes, std::string> where;  // content -> name
  for (const std::string& name : Names(folder)) {
    EXPECT_NE(name.front(), '.') << name;
    where[ReadFile(folder + name)] = name;
  }
  for (int i = 0; i < kFiles; ++i) {
    SCOPED_TRACE(i);
    const std::string n = std::to_string(i);
    const auto at = where.find(V1File("T" + n));
    ASSERT_NE(at, where.end()) << "the file is gone";
    SCOPED_TRACE("found as " + at->second + "; " + lines[static_cast<std::size_t>(i) + 1]);
    const std::string failed = "Cannot rename [t" + n + ".mp3]>[T" + n + ".mp3]";
    if (at->second == "T" + n + ".mp3")
      EXPECT_EQ(logged.count("File is renamed [t" + n + ".mp3]->[T" + n + ".mp3]"), 1u);
    else if (at->second == "t" + n + ".mp3")
      EXPECT_EQ(logged.count(failed), 1u);
    else
      EXPECT_EQ(logged.count(failed + " left as [" + at->second + "]"), 1u);
  }
  RecordProperty("racer_won", won);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, CaseOnlyRaceOnFuse,
                         testing::Values(FuseKind::ExFat, FuseKind::Fat), FuseKindTestName);

// The plan with every file and folder under another inode number, as a FUSE driver gives
// them once the kernel has dropped them from its caches between the plan and the renames.
RunPlan Renumbered(const RunPlan& plan) {
  RunPlan copy = plan;
  for (PlannedFolder& folder : copy.Folders) {
    folder.Id.Inode += 100000;
    for (PlannedFile& file : folder.Files) {
      platform::FileStamp stamp = file.Stamp();
      stamp.Id.Inode += 100000;
      PlannedFile renumbered({file.DiskName(), file.Text(), file.Title(), file.Artist(),
                              file.Track(), file.NewName(), file.NewDiskName(), file.Failure()},
                             file.TagFound(), file.Outcome(), file.CaseOnly(), stamp);
      file = std::move(renumbered);
    }
  }
  return copy;
}

TEST(RunOnDisk, ANewInodeNumberRefusesTheRenameOnlyWhereNumbersAreKept) {
  FuseMount mount(FuseKind::ExFat);
  TempDir local;
  const std::string fuse = mount.Failure().empty() ? mount.Folder() : "";
  const struct {
    const char* where;
    std::string folder;
    int below;  // empty folders below the file's; over 64 the run walks the tree another way
    bool renamed;
  } rows[] = {
      {"a local folder", local.Folder(), 0, false},
      {"exFAT through FUSE", fuse, 0, true},
      {"exFAT through FUSE, 70 folders below", fuse.empty() ? "" : fuse + "deep/", 70, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.where);
    if (r.folder.empty())  // the local folder's row has run
      GTEST_SKIP() << "cannot mount a FUSE file system here: " << mount.Failure();
    const std::string sub = r.folder + "sub/";
    std::string chain = sub;
    for (int level = 0; level < r.below; ++level)
      chain += "d/";
    fs::create_directories(chain);
    WriteFile(sub + "a.mp3", V1File("Song"));
    const RunPlan plan = Renumbered(PlanRun(r.folder, true, nullptr, PlainOptions()));
    Lines lines;
    const RunSummary summary =
        ExecuteRun(plan, 1, [&](const std::string& l) { lines.push_back(l); });
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(r.below) + 3);
    EXPECT_EQ(lines.back(), r.renamed ? "File is renamed [a.mp3]->[Song.mp3]"
                                      : "Cannot rename [a.mp3]>[Song.mp3]");
    EXPECT_EQ(summary.Failed, r.renamed ? 0u : 1u);
    const std::set<std::string> names = Names(sub);
    EXPECT_EQ(names.count(r.renamed ? "Song.mp3" : "a.mp3"), 1u);
    EXPECT_EQ(names.count(r.renamed ? "a.mp3" : "Song.mp3"), 0u);
  }
}

// exFAT through FUSE numbers each spelling of a name apart: the plan still tells the file's
// own name in another case (a case-only change) from a second file that wants that name.
TEST(PlanOnDisk, ACaseOnlyChangeIsTheFilesOwnWhereCaseIsIgnored) {
  FuseMount mount(FuseKind::ExFat);
  TempDir local;
  const struct {
    const char* where;
    std::string folder;
    bool caseOnly;
  } rows[] = {
      {"a local folder", local.Folder(), false},
      {"exFAT through FUSE", mount.Failure().empty() ? mount.Folder() : "", true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.where);
    if (r.folder.empty())  // the local folder's row has run
      GTEST_SKIP() << "cannot mount a FUSE file system here: " << mount.Failure();
    WriteFile(r.folder + "song.mp3", V1File("Song"));
    WriteFile(r.folder + "x.mp3", V1File("Song"));
    const RunPlan plan = PlanRun(r.folder, false, nullptr, PlainOptions());
    ASSERT_EQ(plan.Folders.size(), 1u);
    // Whichever goes first takes the name; the plan says which, and the run does as planned.
    const PlannedFile* first = nullptr;
    const PlannedFile* second = nullptr;
    for (const PlannedFile& file : plan.Folders[0].Files)
      (file.Outcome() == PlannedOutcome::Renamed ? first : second) = &file;
    ASSERT_TRUE(first && second) << "exactly one file takes the name";
    EXPECT_NE(second->Outcome(), PlannedOutcome::Renamed);
    EXPECT_EQ(first->CaseOnly(), r.caseOnly && first->DiskName() == "song.mp3");
    Lines lines;
    ExecuteRun(plan, 1, [&](const std::string& l) { lines.push_back(l); });
    const std::string a(first->DiskName()), b(second->DiskName());
    EXPECT_EQ(AsSet(lines), (LineSet{"Process directory [" + r.folder + "]",
                                     "File is renamed [" + a + "]->[Song.mp3]",
                                     "Cannot rename [" + b + "]>[Song.mp3]"}));
  }
}

}  // namespace
}  // namespace corvane::test
