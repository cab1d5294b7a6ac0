// InFile: what it refuses to open, and failures that match MemorySource's exactly.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Directory.h"
#include "platform/File.h"
#include "platform/IoError.h"
#include "tests/support/ByPath.h"
#include "tests/support/Id3Fixture.h"
#include "tests/support/MemorySource.h"
#include "tests/support/OpenDescriptors.h"

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;

using test::OpenDescriptors;

// The rows put different things, or nothing, at one path and try both ways of opening it. The FIFO
// has no writer, so an open that waited for one would hang the test instead of failing it.
TEST(FileTest, RefusesAnythingButARegularFile) {
  test::TempDir dir;
  const fs::path target = dir.Path() / "x.mp3";
  // The make function receives the target path; opens says whether both ways of opening must
  // succeed.
  struct Row {
    const char* name;
    std::function<void(const fs::path&)> make;
    bool opens;
  };
  const std::vector<Row> rows = {
      {"regular file", [](const fs::path& p) { test::WriteFile(p, test::Audio(10)); }, true},
      {"link to a regular file",
       [&](const fs::path& p) {
         test::WriteFile(dir.Path() / "real", test::Audio(10));
         fs::create_symlink(dir.Path() / "real", p);
       },
       true},
      {"missing file", [](const fs::path&) {}, false},
      {"FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, false},
      {"directory", [](const fs::path& p) { fs::create_directory(p); }, false},
      {"dangling link", [&](const fs::path& p) { fs::create_symlink(dir.Path() / "gone", p); },
       false},
      {"device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }, false},
  };
  const std::unique_ptr<Directory> folder = Directory::Open(dir.Folder());
  ASSERT_TRUE(folder);
  for (const Row& row : rows) {
    // Clears what the previous row left. A link is removed itself and not followed, so the device
    // row does not touch /dev/null, and a path that is missing is no error.
    fs::remove_all(target);
    fs::remove_all(dir.Path() / "real");
    row.make(target);
    for (const bool at : {false, true}) {
      const std::string how = at ? " (in the folder)" : " (by path)";
      // Counted before the inner block and again after it, when the file object is gone, so a
      // descriptor leaked by a refused open shows up as well as one leaked by a successful open.
      const std::size_t before = OpenDescriptors();
      {
        const std::unique_ptr<InFile> file =
            at ? InFile::OpenAt(folder->Fd(), "x.mp3") : test::OpenFile(target.string());
        EXPECT_EQ(file != nullptr, row.opens) << row.name << how;
        if (file) {
          EXPECT_EQ(file->Size(), 10) << row.name << how;
        }
      }
      EXPECT_EQ(OpenDescriptors(), before) << row.name << how << ": descriptor left open";
    }
  }
}

TEST(FileTest, OpenAtFindsTheFileThroughTheFolderNotItsPath) {
  test::TempDir dir;
  fs::create_directory(dir.Path() / "old");
  test::WriteFile(dir.Path() / "old" / "a.mp3", test::ToBytes("abc"));
  const std::unique_ptr<Directory> folder = Directory::Open(dir.Folder() + "old/");
  ASSERT_TRUE(folder);
  // The open descriptor stays with the folder through the rename, while the old path no longer
  // exists. An implementation that joined the folder's path with the name would fail on the next
  // line.
  fs::rename(dir.Path() / "old", dir.Path() / "new");
  const std::unique_ptr<InFile> file = InFile::OpenAt(folder->Fd(), "a.mp3");
  ASSERT_TRUE(file);
  std::string bytes(3, '\0');
  file->Read(bytes.data(), bytes.size());
  EXPECT_EQ(bytes, "abc");
  // A name that would leave the folder is refused, though the file is there.
  EXPECT_FALSE(InFile::OpenAt(folder->Fd(), (dir.Path() / "new" / "a.mp3").string()));
  EXPECT_FALSE(InFile::OpenAt(folder->Fd(), "missing.mp3"));
}

TEST(FileTest, CloseReleasesTheDescriptorOnce) {
  test::TempDir dir;
  test::WriteFile(dir.Path() / "a.mp3", test::Audio(4));
  const std::size_t before = OpenDescriptors();
  {
    auto file = test::OpenFile((dir.Path() / "a.mp3").string());
    ASSERT_TRUE(file);
    EXPECT_EQ(OpenDescriptors(), before + 1);
    file->Close();
    EXPECT_EQ(OpenDescriptors(), before);
    // A second Close must be harmless, and so must the destructor that runs at the end of this
    // block after the descriptor is already gone.
    EXPECT_NO_THROW(file->Close());
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

// 0: the readable file opens and the unreadable one does not; 1 and 2 say which check failed.
int OpenBothAs(const std::string& readable, const std::string& unreadable) {
  // The readable file is tried first: if it fails too, the cause is the folder or the user, and a
  // refusal of the other file would prove nothing about its permission bits.
  if (!test::OpenFile(readable))
    return 1;
  return test::OpenFile(unreadable) ? 2 : 0;
}

TEST(FileTest, RefusesAFileWithoutReadPermission) {
  test::TempDir dir;
  const fs::path readable = dir.Path() / "ok.mp3";
  const fs::path unreadable = dir.Path() / "locked.mp3";
  test::WriteFile(readable, test::Audio(10));
  test::WriteFile(unreadable, test::Audio(10));
  // Others need the execute bit on the folder to reach the files by path; without it the
  // unprivileged child could not open even the readable one.
  fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::others_exec);
  fs::permissions(readable, fs::perms::owner_read | fs::perms::others_read);
  fs::permissions(unreadable, fs::perms::owner_write);

  if (geteuid() != 0) {
    // Some users and file systems ignore permission bits, and then the refusal cannot be tested.
    if (access(unreadable.c_str(), R_OK) == 0)
      GTEST_SKIP() << "permission bits are not enforced for this user";
    EXPECT_EQ(OpenBothAs(readable, unreadable), 0);
    return;
  }
  // Root reads everything: drop to an unprivileged user in a child and try there.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const uid_t nobody = 65534;
    // Groups go first and the user last, because once the user id is dropped the process no longer
    // has the right to change its groups.
    if (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0 ||
        setresuid(nobody, nobody, nobody) != 0)
      _exit(3);
    // Leaves with _exit so that the child runs no destructors or exit handlers; otherwise its copy
    // of the TempDir could clean up the folder the parent still uses.
    _exit(OpenBothAs(readable, unreadable));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit code means something only if the child ended normally and not by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: readable refused, 2: unreadable opened, 3: no drop";
}

// The same operations on an InFile and a MemorySource of the same bytes give the same results.
enum class Op { Seek, Read, Size };
// The value is the offset for Seek and the byte count for Read; Size ignores it.
struct Step {
  Op op;
  std::int64_t value;
};

// Turns a run into one string, so results and failures compare in a single check. Size and Read
// add an entry ending in ";", a successful Seek adds nothing, and the first IoError adds its
// message and ends the run.
std::string RunSteps(ByteSource& source, const std::vector<Step>& steps) {
  std::string log;
  try {
    for (const Step& s : steps) {
      if (s.op == Op::Seek) {
        source.Seek(s.value);
      } else if (s.op == Op::Size) {
        log += "size " + std::to_string(source.Size()) + ";";
      } else {
        std::string buffer(static_cast<std::size_t>(s.value), '\0');
        source.Read(buffer.data(), buffer.size());
        log += "read " + buffer + ";";
      }
    }
  } catch (const IoError& e) {
    log += e.what();
  }
  return log;
}

TEST(FileTest, FailuresMatchMemorySource) {
  struct Row {
    const char* name;
    std::string bytes;
    std::vector<Step> steps;
    std::string expected;
  };
  // A read gives all the bytes asked for or fails: from offset 5 of 10, asking for 6 logs no
  // partial text. Offset 3 - 128 = -125 is where a seek to 128 bytes before the end of a 3-byte
  // file lands. Past the end, reading 0 bytes works and reading 1 fails.
  const std::vector<Row> rows = {
      {"reads in sequence",
       "0123456789",
       {{Op::Size, 0}, {Op::Read, 3}, {Op::Read, 2}},
       "size 10;read 012;read 34;"},
      {"seek then read to the end", "0123456789", {{Op::Seek, 7}, {Op::Read, 3}}, "read 789;"},
      {"negative seek", "0123456789", {{Op::Seek, -1}}, "I/O error 131"},
      {"seek before the start of a short file", "abc", {{Op::Seek, 3 - 128}}, "I/O error 131"},
      {"short read", "0123456789", {{Op::Seek, 5}, {Op::Read, 6}}, "Read beyond end of file"},
      {"empty file", "", {{Op::Size, 0}, {Op::Read, 1}}, "size 0;Read beyond end of file"},
      {"seek past the end succeeds",
       "0123",
       {{Op::Seek, 100}, {Op::Read, 0}, {Op::Read, 1}},
       "read ;Read beyond end of file"},
      {"read after a failed read",
       "0123",
       {{Op::Read, 5}, {Op::Seek, 0}, {Op::Read, 4}},
       "Read beyond end of file"},
  };
  test::TempDir dir;
  for (const Row& row : rows) {
    const fs::path path = dir.Path() / "f.mp3";
    test::WriteFile(path, test::ToBytes(row.bytes));
    // Opened anew for each row, so the steps start at offset 0 whatever the previous row did.
    auto file = test::OpenFile(path.string());
    ASSERT_TRUE(file) << row.name;
    test::MemorySource memory(row.bytes.data(), row.bytes.size());
    EXPECT_EQ(RunSteps(*file, row.steps), row.expected) << row.name << " (file)";
    EXPECT_EQ(RunSteps(memory, row.steps), row.expected) << row.name << " (memory)";
  }
}

}  // namespace
}  // namespace corvane::platform
