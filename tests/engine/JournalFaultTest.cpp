#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "engine/RunExecute.h"
#include "engine/RunUndo.h"
#include "platform/Descriptor.h"
#include "tests/engine/FolderRunSupport.h"

// Undo and recovery against what a user, a second copy of the program or a pulled stick does
// to the files and the journal meanwhile.
namespace corvane::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

LogSink Collect(Lines& lines) {
  return [&lines](const std::string& l) { lines.push_back(platform::Cp1251ToUtf8(l)); };
}

store::FileIdentity IdentityOf(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0)
    return {};
  return {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
}

// A pair of `folder` for the file `old` as it is now.
store::JournalPair Pair(const fs::path& folder, const std::string& old, const std::string& to) {
  return {old, to, false, IdentityOf(folder / old)};
}

void Touch(const fs::path& file) {
  std::ofstream(file, std::ios::binary);
}

// The pair in progress when the program stopped may have left its reservation, an empty file
// under its new name; any other empty file under a name of the run is a user's and stays.
TEST(JournalFaults, RecoveryRemovesOnlyTheReservationOfThePairInProgress) {
  for (bool beforeTheRun : {false, true}) {
    SCOPED_TRACE(beforeTheRun ? "the empty file is older than the run" : "made during the run");
    TempDir music, state;
    for (const char* n : {"a", "b", "c"})
      WriteFile(music.Path() / (std::string(n) + ".mp3"), V1File(n));
    store::JournalRun run;
    run.Folders.push_back(
        {music.Folder(),
         {Pair(music.Path(), "a.mp3", "A.mp3"), Pair(music.Path(), "b.mp3", "B.mp3"),
          Pair(music.Path(), "c.mp3", "Zed - Last.mp3")}});
    {
      store::Journal journal = store::Journal::Open(state.Folder() + "corvane.journal");
      journal.Begin(run);
    }
    // As a stop leaves it: the first renamed, the second's name reserved, and the user's own
    // empty file under the third's name.
    fs::rename(music.Path() / "a.mp3", music.Path() / "A.mp3");
    Touch(music.Path() / "B.mp3");
    Touch(music.Path() / "Zed - Last.mp3");
    if (beforeTheRun)
      fs::last_write_time(music.Path() / "B.mp3",
                          fs::file_time_type::clock::now() - std::chrono::hours(2));
    store::Journal journal = store::Journal::Open(state.Folder() + "corvane.journal");
    const RecoverySummary r = RecoverRuns(journal, 1, {});
    EXPECT_EQ(r.Renamed, 1u);
    EXPECT_EQ(fs::exists(music.Path() / "B.mp3"), beforeTheRun);
    ASSERT_TRUE(fs::exists(music.Path() / "Zed - Last.mp3")) << "the user's file was removed";
    EXPECT_EQ(fs::file_size(music.Path() / "Zed - Last.mp3"), 0u);
    EXPECT_EQ(UndoLastRun(journal, 1, {})->Undone, 1u);
    EXPECT_EQ(ReadFile(music.Path() / "a.mp3"), V1File("a"));
  }
}

// A file the user put under the new name since the run is not the one the run renamed: Undo
// says so and leaves it, and takes the others back.
TEST(JournalFaults, UndoLeavesAFileThatReplacedTheRenamedOne) {
  TempDir music, state;
  WriteFile(music.Path() / "a.mp3", V1File("Ta"));
  WriteFile(music.Path() / "b.mp3", V1File("Tb"));
  store::Journal journal = store::Journal::Open(state.Folder() + "corvane.journal");
  ExecuteRun(PlanRun(music.Folder(), false, nullptr, PlainOptions()), 1, {}, &journal);
  ASSERT_EQ(Names(music.Path()), (std::set<std::string>{"Ta.mp3", "Tb.mp3"}));
  // Another file written beside it and moved over it, as editors save.
  WriteFile(music.Path() / "new.tmp", Audio(30));
  fs::rename(music.Path() / "new.tmp", music.Path() / "Ta.mp3");
  Lines lines;
  const UndoSummary u = *UndoLastRun(journal, 1, Collect(lines));
  EXPECT_EQ(u.Undone, 1u);
  EXPECT_EQ(u.Failed, 1u);
  EXPECT_EQ(Names(music.Path()), (std::set<std::string>{"Ta.mp3", "b.mp3"}));
  EXPECT_EQ(ReadFile(music.Path() / "Ta.mp3"), Audio(30));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Cannot undo [Ta.mp3]>[a.mp3]"), lines.end());
}

// Runs each of `bodies` in a child process, all let go at once; their exit codes.
std::vector<int> AtOnce(const std::vector<std::function<int()>>& bodies) {
  int go[2];
  EXPECT_EQ(::pipe(go), 0);
  std::vector<pid_t> pids;
  for (const auto& body : bodies) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(go[1]);
      char c;
      [[maybe_unused]] const ssize_t got = ::read(go[0], &c, 1);
      int code = 100;
      try {
        code = body();
      } catch (...) {
      }
      ::_exit(code);
    }
    pids.push_back(pid);
  }
  ::close(go[0]);
  ::close(go[1]);  // every child reads the end of the pipe at once
  std::vector<int> codes;
  for (pid_t pid : pids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  return codes;
}

// Two runs in two folders, each of many files.
struct TwoRuns {
  TempDir music, state;
  std::uint64_t First = 0, Second = 0;
  std::string JournalPath() const { return state.Folder() + "corvane.journal"; }
  explicit TwoRuns(int files = 200) {
    for (const char* sub : {"one", "two"}) {
      fs::create_directory(music.Path() / sub);
      for (int k = 0; k < files; ++k)
        WriteFile(music.Path() / sub / ("f" + std::to_string(k) + ".mp3"),
                  V1File(std::string(sub) + " " + std::to_string(k)));
    }
    store::Journal journal = store::Journal::Open(JournalPath());
    First = ExecuteRun(PlanRun(music.Folder() + "one/", false, nullptr, PlainOptions()), 1, {},
                       &journal)
                .RunId;
    Second = ExecuteRun(PlanRun(music.Folder() + "two/", false, nullptr, PlainOptions()), 1, {},
                        &journal)
                 .RunId;
  }
  std::size_t Unrenamed(const char* sub) const {
    std::size_t n = 0;
    for (const std::string& name : Names(music.Path() / sub))
      n += name.starts_with("f");
    return n;
  }
};

// Undo takes back the run this window made, not the newest one another window made; and two
// copies pressing Undo together take back two runs, never one twice, and record no empty undo.
TEST(JournalFaults, TwoCopiesNeverUndoOneRunTwice) {
  {
    TempDir music, state;
    const std::string path = state.Folder() + "corvane.journal";
    WriteFile(music.Path() / "a.mp3", V1File("A"));
    fs::create_directory(music.Path() / "sub");
    WriteFile(music.Path() / "sub" / "b.mp3", V1File("B"));
    store::Journal mine = store::Journal::Open(path), other = store::Journal::Open(path);
    ExecuteRun(PlanRun(music.Folder(), false, nullptr, PlainOptions()), 1, {}, &mine);
    const std::uint64_t theirs =
        ExecuteRun(PlanRun(music.Folder() + "sub/", false, nullptr, PlainOptions()), 1, {}, &other)
            .RunId;
    UndoLastRun(mine, 1, {});
    EXPECT_EQ(Names(music.Path()), (std::set<std::string>{"a.mp3", "sub"}));
    EXPECT_EQ(LastUndoableRun(mine), theirs);  // the newest, once its own is back
  }
  TwoRuns runs;
  const auto undo = [&] {
    store::Journal journal = store::Journal::Open(runs.JournalPath());
    const std::optional<UndoSummary> u = UndoLastRun(journal, 1, {});
    return !u ? 0 : u->UndoneRun == runs.First ? 1 : u->UndoneRun == runs.Second ? 2 : 3;
  };
  const std::vector<int> codes = AtOnce({undo, undo});
  EXPECT_EQ(std::multiset<int>(codes.begin(), codes.end()), (std::multiset<int>{1, 2}));
  EXPECT_EQ(runs.Unrenamed("one"), 200u);
  EXPECT_EQ(runs.Unrenamed("two"), 200u);
  store::Journal journal = store::Journal::Open(runs.JournalPath());
  EXPECT_FALSE(UndoLastRun(journal, 1, {}).has_value());
  EXPECT_EQ(journal.Heads().size(), 4u) << "an undo of nothing was recorded";
  for (std::size_t i = 0; i < journal.Heads().size(); ++i)
    EXPECT_GT(journal.PairCount(i), 0u);
}

// Two copies starting together after a run was cut short settle it once.
TEST(JournalFaults, TwoCopiesStartingTogetherSettleARunOnce) {
  TempDir music, state;
  const std::string path = state.Folder() + "corvane.journal";
  store::JournalRun run;
  run.Folders.push_back({music.Folder(), {}});
  for (int k = 0; k < 300; ++k) {
    const std::string old = "f" + std::to_string(k) + ".mp3";
    WriteFile(music.Path() / old, V1File("T" + std::to_string(k)));
    run.Folders[0].Pairs.push_back(Pair(music.Path(), old, "T" + std::to_string(k) + ".mp3"));
    if (k < 150)
      fs::rename(music.Path() / old, music.Path() / ("T" + std::to_string(k) + ".mp3"));
  }
  store::Journal::Open(path).Begin(run);  // and the copy stops inside it
  const auto start = [&] {
    store::Journal journal = store::Journal::Open(path);
    return static_cast<int>(RecoverRuns(journal, 1, {}).SettledRuns);
  };
  const std::vector<int> codes = AtOnce({start, start, start});
  EXPECT_EQ(codes[0] + codes[1] + codes[2], 1);
  store::Journal journal = store::Journal::Open(path);
  ASSERT_EQ(journal.Heads().size(), 1u);
  EXPECT_EQ(journal.Heads()[0].End, store::RunEnd::Recovered);
  EXPECT_EQ(UndoLastRun(journal, 1, {})->Undone, 150u);
}

// A folder that cannot be reached while a run is settled (a stick pulled out) is left for a
// later start; the run's other folders are settled and undone. Once it is back, the next
// start settles it and Undo takes its files back.
TEST(JournalFaults, AFolderGoneWhileSettlingIsSettledOnceItIsBack) {
  TempDir music, elsewhere, state;
  const std::string path = state.Folder() + "corvane.journal";
  store::JournalRun run;
  for (const char* sub : {"disk", "stick"}) {
    fs::create_directory(music.Path() / sub);
    run.Folders.push_back({music.Folder() + sub + "/", {}});
    for (const char* n : {"x", "y"}) {
      const std::string old = std::string(n) + ".mp3";
      WriteFile(music.Path() / sub / old, V1File(n));
      run.Folders.back().Pairs.push_back(Pair(music.Path() / sub, old, "New " + old));
      fs::rename(music.Path() / sub / old, music.Path() / sub / ("New " + old));
    }
  }
  store::Journal::Open(path).Begin(run);
  fs::rename(music.Path() / "stick", elsewhere.Path() / "stick");
  fs::create_directory(music.Path() / "stick");  // the empty mount point
  Lines lines;
  {
    store::Journal journal = store::Journal::Open(path);
    const RecoverySummary r = RecoverRuns(journal, 1, Collect(lines));
    EXPECT_EQ(r.SettledRuns, 1u);
    EXPECT_EQ(r.Renamed, 2u);
    EXPECT_EQ(r.Pending, 1u);
    EXPECT_EQ(UndoLastRun(journal, 1, {})->Undone, 2u);
    EXPECT_EQ(Names(music.Path() / "disk"), (std::set<std::string>{"x.mp3", "y.mp3"}));
  }
  {
    SCOPED_TRACE("a start while it is still out of reach says nothing and records nothing");
    const auto size = fs::file_size(path);
    store::Journal journal = store::Journal::Open(path);
    Lines more;
    EXPECT_EQ(RecoverRuns(journal, 1, Collect(more)).SettledRuns, 0u);
    EXPECT_TRUE(more.empty());
    EXPECT_EQ(fs::file_size(path), size);
  }
  fs::remove(music.Path() / "stick");
  fs::rename(elsewhere.Path() / "stick", music.Path() / "stick");
  store::Journal journal = store::Journal::Open(path);
  const RecoverySummary r = RecoverRuns(journal, 1, Collect(lines));
  EXPECT_EQ(r.SettledRuns, 1u);
  EXPECT_EQ(r.Pending, 0u);
  ASSERT_TRUE(CanUndo(journal));
  EXPECT_EQ(UndoLastRun(journal, 1, {})->Undone, 2u);
  EXPECT_EQ(Names(music.Path() / "stick"), (std::set<std::string>{"x.mp3", "y.mp3"}));
  EXPECT_EQ(RecoverRuns(journal, 1, {}).SettledRuns, 0u);
  EXPECT_FALSE(CanUndo(journal));
}

// A chain of nested folders, made and removed without a path or a descriptor per level.
class Chain {
 public:
  Chain(const fs::path& root, std::size_t depth) : depth_(depth) {
    platform::Descriptor at(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (std::size_t level = 1; level <= depth && at.Get() >= 0; ++level) {
      ::mkdirat(at.Get(), "d", 0700);
      at = platform::Descriptor(::openat(at.Get(), "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (level == depth / 2)
        middle_ = platform::Descriptor(::dup(at.Get()));
    }
    bottom_ = std::move(at);
  }
  // From the bottom up, each folder removed from its parent, reached through "..".
  ~Chain() {
    middle_ = platform::Descriptor();
    platform::Descriptor at = std::move(bottom_);
    for (std::size_t level = depth_; level > 0 && at.Get() >= 0; --level) {
      for (const char* name : {"a.mp3", "A.mp3", "b.mp3", "B.mp3"})
        ::unlinkat(at.Get(), name, 0);
      platform::Descriptor up(::openat(at.Get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      ::unlinkat(up.Get(), "d", AT_REMOVEDIR);
      at = std::move(up);
    }
  }
  int Bottom() const { return bottom_.Get(); }
  int Middle() const { return middle_.Get(); }

 private:
  std::size_t depth_;
  platform::Descriptor middle_, bottom_;
};

store::JournalPair PairAt(int dirFd, const std::string& old, const std::string& to) {
  const platform::Descriptor file(
      ::openat(dirFd, old.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  EXPECT_EQ(::write(file.Get(), "song", 4), 4);
  struct stat st {};
  ::fstat(file.Get(), &st);
  return {old, to, false, {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)}};
}

// A run in a chain of 100,000 nested folders, cut short: settled at the next start and undone,
// in a child process whose peak memory stays small: no whole path per level, no recursion.
TEST(JournalFaults, ADeepChainIsSettledAndUndoneInLittleMemory) {
  constexpr std::size_t kDepth = 100'000;
  // On tmpfs: ext4 takes about a minute to remove such a chain.
  struct statfs fsInfo {};
  char shm[] = "/dev/shm/corvane-chain-XXXXXX";
  if (::statfs("/dev/shm", &fsInfo) != 0 || fsInfo.f_type != TMPFS_MAGIC || !::mkdtemp(shm))
    GTEST_SKIP() << "no tmpfs at /dev/shm for a chain of 100,000 folders";
  struct Remove {
    const char* path;
    ~Remove() { ::rmdir(path); }
  } remove{shm};
  const fs::path music = shm;
  TempDir state;
  const Chain chain(music, kDepth);
  ASSERT_GE(chain.Bottom(), 0) << "the chain could not be made";
  // The run's folders in its order: the deepest first, each inside the next; the top last.
  store::JournalRun run;
  run.Folders.reserve(kDepth + 1);
  for (std::size_t k = 0; k < kDepth; ++k)
    run.Folders.push_back({"d", {}, k + 1});
  run.Folders.push_back({music.string() + "/", {}});
  run.Folders[0].Pairs.push_back(PairAt(chain.Bottom(), "a.mp3", "A.mp3"));
  run.Folders[kDepth - kDepth / 2].Pairs.push_back(PairAt(chain.Middle(), "b.mp3", "B.mp3"));
  const std::string path = state.Folder() + "corvane.journal";
  store::Journal::Open(path).Begin(run);
  ASSERT_EQ(::renameat(chain.Bottom(), "a.mp3", chain.Bottom(), "A.mp3"), 0);
  ASSERT_EQ(::renameat(chain.Middle(), "b.mp3", chain.Middle(), "B.mp3"), 0);
  run = {};

  const pid_t pid = ::fork();
  if (pid == 0) {
    store::Journal journal = store::Journal::Open(path);
    const RecoverySummary r = RecoverRuns(journal, 1, {});
    const std::optional<UndoSummary> u = UndoLastRun(journal, 1, {});
    ::_exit(r.Renamed == 2 && u && u->Undone == 2 ? 0 : 1);
  }
  int status = 0;
  rusage usage{};
  ASSERT_EQ(::wait4(pid, &status, 0, &usage), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the child crashed";
  EXPECT_EQ(WEXITSTATUS(status), 0);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // A sanitizer's shadow memory and the freed blocks it holds back would count here too.
  EXPECT_LT(usage.ru_maxrss, 200 * 1024) << "peak memory in kB";
#endif
  struct stat st {};
  EXPECT_EQ(::fstatat(chain.Bottom(), "a.mp3", &st, 0), 0);
  EXPECT_EQ(::fstatat(chain.Middle(), "b.mp3", &st, 0), 0);
}

}  // namespace
}  // namespace corvane::test
