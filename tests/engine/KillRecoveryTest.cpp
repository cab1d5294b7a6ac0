#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <thread>

#include "engine/RunExecute.h"
#include "engine/RunUndo.h"
#include "tests/engine/FolderRunSupport.h"
#include "tests/support/FuseMount.h"

// A real process killed at random moments inside a journaled run, then a fresh start: every
// file is under its old or its new name, none under a temporary one, and Undo gives every old
// name back byte for byte.
namespace corvane::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Half the files change only the case of their name; the other half get another name. With
// `folders`, the files are spread over that many subfolders (names relative to `folder`), and
// a run renames in several of them at once.
std::map<std::string, Bytes> MakeFiles(const std::string& folder, int count, int folders = 0) {
  std::map<std::string, Bytes> files;
  for (int f = 0; f < folders; ++f)
    fs::create_directory(folder + "d" + std::to_string(f));
  for (int k = 0; k < count; ++k) {
    const std::string n = std::to_string(1000 + k);
    const std::string sub = folders ? "d" + std::to_string(k % folders) + "/" : "";
    const std::string name = sub + (k % 2 ? "song" : "track") + n + ".mp3";
    const Bytes bytes = V1File(k % 2 ? "Song" + n : "Title " + n);
    WriteFile(folder + name, bytes);
    files[name] = bytes;
  }
  return files;
}

// The run in a child process, killed after `delay` unless it has finished by then.
void RunAndKill(const std::string& folder, const std::string& journalPath,
                std::chrono::microseconds delay, bool recursive) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    store::Journal journal = store::Journal::Open(journalPath);
    const RunPlan plan = PlanRun(folder, recursive, nullptr, PlainOptions());
    ExecuteRun(plan, 1, {}, &journal);
    ::_exit(0);
  }
  ASSERT_GT(pid, 0);
  std::this_thread::sleep_for(delay);
  ::kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
}

// Every file by its content, named relative to `folder`; a second file of the same content (an
// empty reservation left behind) counts too.
std::map<Bytes, std::string> ByContent(const std::string& folder, std::size_t* files = nullptr,
                                       bool below = false) {
  std::map<Bytes, std::string> out;
  std::size_t count = 0;
  const auto add = [&](const fs::directory_entry& e) {
    const std::string name = e.path().filename().string();
    EXPECT_EQ(name.find(".corvane-"), std::string::npos) << "left under a temporary name: " << name;
    if (e.is_regular_file()) {
      out[ReadFile(e.path())] = fs::relative(e.path(), folder).string();
      ++count;
    }
  };
  if (below) {
    for (const auto& e : fs::recursive_directory_iterator(folder))
      add(e);
  } else {
    for (const auto& e : fs::directory_iterator(folder))
      add(e);
  }
  if (files)
    *files = count;
  return out;
}

void KillAndRecover(const std::string& folder, int count, int rounds, int folders = 0) {
  TempDir state;
  const std::string journalPath = state.Folder() + "corvane.journal";
  const std::map<std::string, Bytes> files = MakeFiles(folder, count, folders);
  const bool recursive = folders > 0;
  // One whole run first, for the span of the random moments, then undone.
  const auto start = Clock::now();
  RunAndKill(folder, journalPath, std::chrono::seconds(0), recursive);  // nothing lost
  {
    store::Journal journal = store::Journal::Open(journalPath);
    RecoverRuns(journal, 1, {});
    UndoLastRun(journal, 1, {});
  }
  {
    store::Journal journal = store::Journal::Open(journalPath);
    ExecuteRun(PlanRun(folder, recursive, nullptr, PlainOptions()), 1, {}, &journal);
    UndoLastRun(journal, 1, {});
  }
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  std::mt19937 random(12345);
  for (int round = 0; round < rounds; ++round) {
    const std::chrono::microseconds delay(random() % (span.count() + 1));
    SCOPED_TRACE("killed after " + std::to_string(delay.count()) + " us");
    RunAndKill(folder, journalPath, delay, recursive);
    store::Journal journal = store::Journal::Open(journalPath);
    ASSERT_TRUE(journal.SetAsidePath().empty()) << "the journal was damaged";
    const RecoverySummary recovered = RecoverRuns(journal, 1, {});
    std::size_t onDisk = 0;
    const std::map<Bytes, std::string> after = ByContent(folder, &onDisk, recursive);
    ASSERT_EQ(after.size(), files.size()) << "a file is missing";
    ASSERT_EQ(onDisk, files.size()) << "an empty reservation was left";
    std::size_t renamed = 0;
    for (const auto& [name, bytes] : files)
      renamed += after.at(bytes) != name;
    if (recovered.SettledRuns == 1) {
      EXPECT_EQ(recovered.Renamed, renamed) << "the count the log gives";
    }
    UndoLastRun(journal, 1, {});
    std::set<std::string> names;
    for (const auto& [bytes, name] : ByContent(folder, nullptr, recursive)) {
      names.insert(name);
      EXPECT_EQ(files.at(name), bytes) << name;
    }
    ASSERT_EQ(names.size(), files.size()) << "undo did not give every old name back";
  }
}

// `body` in a child process, killed after `delay` unless it has finished by then.
void KillAfter(std::chrono::microseconds delay, const std::function<void()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    body();
    ::_exit(0);
  }
  ASSERT_GT(pid, 0);
  std::this_thread::sleep_for(delay);
  ::kill(pid, SIGKILL);
  ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
}

void RunIn(const std::string& folder, const std::string& journalPath) {
  store::Journal journal = store::Journal::Open(journalPath);
  ExecuteRun(PlanRun(folder, false, nullptr, PlainOptions()), 1, {}, &journal);
}

// Every file under its old name byte for byte, none under a temporary name, nothing more.
void ExpectOldNames(const std::string& folder, const std::map<std::string, Bytes>& files) {
  std::set<std::string> names;
  for (const auto& [bytes, name] : ByContent(folder)) {
    names.insert(name);
    EXPECT_EQ(files.count(name) ? files.at(name) : Bytes(), bytes) << name;
  }
  EXPECT_EQ(names.size(), files.size()) << "not every old name is back, or a file is left over";
}

// Kills inside an undo, inside the settling of a run cut short, and inside two copies' runs
// at once, then starts afresh: settling and Undo give every old name back.
void KillUndoSettleAndTwoCopies(const std::string& folder, int count, int rounds) {
  TempDir state;
  const std::string journalPath = state.Folder() + "corvane.journal";
  const std::string one = folder + "one/", two = folder + "two/";
  fs::create_directory(one);
  fs::create_directory(two);
  const std::map<std::string, Bytes> files = MakeFiles(folder, count), ones = MakeFiles(one, count),
                                     twos = MakeFiles(two, count);
  const auto start = Clock::now();
  RunIn(folder, journalPath);
  {
    store::Journal journal = store::Journal::Open(journalPath);
    UndoLastRun(journal, 1, {});
  }
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  std::mt19937 random(777);
  const auto moment = [&] { return std::chrono::microseconds(random() % (span.count() + 1)); };
  const auto undoAll = [&] {
    store::Journal journal = store::Journal::Open(journalPath);
    ASSERT_TRUE(journal.SetAsidePath().empty()) << "the journal was damaged";
    RecoverRuns(journal, 1, {});
    for (int k = 0; k < 8 && UndoLastRun(journal, 1, {}); ++k) {
    }
  };
  for (int round = 0; round < rounds; ++round) {
    {
      const auto delay = moment();
      SCOPED_TRACE("undo killed after " + std::to_string(delay.count()) + " us");
      RunIn(folder, journalPath);
      KillAfter(delay, [&] {
        store::Journal journal = store::Journal::Open(journalPath);
        UndoLastRun(journal, 1, {});
      });
      undoAll();
      ExpectOldNames(folder, files);
    }
    {
      const auto delay = moment(), settling = moment() / 4;
      SCOPED_TRACE("run killed after " + std::to_string(delay.count()) +
                   " us, its settling after " + std::to_string(settling.count()) + " us");
      KillAfter(delay, [&] { RunIn(folder, journalPath); });
      KillAfter(settling, [&] {
        store::Journal journal = store::Journal::Open(journalPath);
        RecoverRuns(journal, 1, {});
      });
      undoAll();
      ExpectOldNames(folder, files);
    }
    {
      const auto delay = moment();
      SCOPED_TRACE("two copies' runs killed after " + std::to_string(delay.count()) + " us");
      const pid_t other = ::fork();
      if (other == 0) {
        RunIn(two, journalPath);
        ::_exit(0);
      }
      KillAfter(delay, [&] { RunIn(one, journalPath); });
      ::kill(other, SIGKILL);
      ::waitpid(other, nullptr, 0);
      undoAll();
      ExpectOldNames(one, ones);
      ExpectOldNames(two, twos);
    }
  }
}

// An undo across several folders killed at random moments: its folders go back on several
// threads, so a kill leaves a rename in progress in each of them (on exFAT, a reservation or a
// temporary name). A fresh start settles the undo, and the next one gives every old name back.
void KillUndoInFolders(const std::string& folder, int count, int rounds, int folders) {
  TempDir state;
  const std::string journalPath = state.Folder() + "corvane.journal";
  const std::map<std::string, Bytes> files = MakeFiles(folder, count, folders);
  const auto runAll = [&] {
    store::Journal journal = store::Journal::Open(journalPath);
    ExecuteRun(PlanRun(folder, true, nullptr, PlainOptions()), 1, {}, &journal);
  };
  const auto undo = [&] {
    store::Journal journal = store::Journal::Open(journalPath);
    UndoLastRun(journal, 1, {});
  };
  runAll();
  const auto start = Clock::now();
  undo();
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  std::mt19937 random(4242);
  for (int round = 0; round < rounds; ++round) {
    const std::chrono::microseconds delay(random() % (span.count() + 1));
    SCOPED_TRACE("undo killed after " + std::to_string(delay.count()) + " us");
    runAll();
    KillAfter(delay, undo);
    store::Journal journal = store::Journal::Open(journalPath);
    ASSERT_TRUE(journal.SetAsidePath().empty()) << "the journal was damaged";
    RecoverRuns(journal, 1, {});
    for (int k = 0; k < 8 && UndoLastRun(journal, 1, {}); ++k) {
    }
    std::size_t onDisk = 0;
    std::set<std::string> names;
    for (const auto& [bytes, name] : ByContent(folder, &onDisk, true)) {
      names.insert(name);
      EXPECT_EQ(files.count(name) ? files.at(name) : Bytes(), bytes) << name;
    }
    ASSERT_EQ(names.size(), files.size()) << "undo did not give every old name back";
    ASSERT_EQ(onDisk, files.size()) << "an empty reservation was left";
  }
}

TEST(KillAndRecover, LocalFolder) {
  TempDir music;
  KillAndRecover(music.Folder(), 400, 12);
}

TEST(KillAndRecover, UndoSettlingAndTwoCopiesOnALocalFolder) {
  TempDir music;
  KillUndoSettleAndTwoCopies(music.Folder(), 300, 6);
}

// exFAT ignores case: every other rename goes through a temporary name.
TEST(KillAndRecover, CaseInsensitiveFolder) {
  FuseMount mount(FuseKind::ExFat);
  SKIP_UNLESS_MOUNTED(mount);
  KillAndRecover(mount.Folder(), 60, 8);
}

TEST(KillAndRecover, UndoSettlingAndTwoCopiesOnACaseInsensitiveFolder) {
  FuseMount mount(FuseKind::ExFat);
  SKIP_UNLESS_MOUNTED(mount);
  KillUndoSettleAndTwoCopies(mount.Folder(), 40, 4);
}

// Renames in several folders at once: a kill leaves a rename in progress in each of them,
// with files renamed after it in others.
TEST(KillAndRecover, SeveralFoldersAtOnce) {
  TempDir music;
  KillAndRecover(music.Folder(), 400, 12, 8);
}

// The same where each rename in progress may hold a reservation or a temporary name.
TEST(KillAndRecover, SeveralCaseInsensitiveFoldersAtOnce) {
  FuseMount mount(FuseKind::ExFat);
  SKIP_UNLESS_MOUNTED(mount);
  KillAndRecover(mount.Folder(), 120, 10, 6);
}

TEST(KillAndRecover, AnUndoInSeveralFoldersAtOnce) {
  TempDir music;
  KillUndoInFolders(music.Folder(), 400, 12, 8);
}

TEST(KillAndRecover, AnUndoInSeveralCaseInsensitiveFoldersAtOnce) {
  FuseMount mount(FuseKind::ExFat);
  SKIP_UNLESS_MOUNTED(mount);
  KillUndoInFolders(mount.Folder(), 120, 10, 6);
}

}  // namespace
}  // namespace corvane::test
