// Replacing the settings and log files: what may not be written stays byte for byte, and a
// failure leaves no half-written or temporary file behind.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "platform/AtomicFile.h"
#include "platform/TemporaryName.h"
#include "store/LogFile.h"
#include "store/SettingsFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Id3Fixture.h"

namespace corvane::store {
namespace {

namespace fs = std::filesystem;

// Plain enumerators convert to int, so a save's outcome can be returned from a child process and
// compared there and here alike.
enum Outcome : int { kSaved = 0, kKept = 1, kFailed = 2 };

Outcome Of(const SaveResult& result) {
  switch (result.Result) {
    case SaveResult::Outcome::Replaced:
      return kSaved;
    case SaveResult::Outcome::KeptReadOnly:
      return kKept;
    case SaveResult::Outcome::Failed:
      return kFailed;
  }
  // Reached only by a value outside the three cases. The switch has no default, so a compiler can
  // warn when an enumerator is added without a case.
  return kFailed;
}

// Lets each test run the same checks on both files. Save gives only the outcome, with the real
// system calls unless told otherwise; tests that need Error or OwnerError call the save member
// directly.
struct Saver {
  const char* name;
  std::function<SaveResult(const std::string& path, const platform::ReplaceCalls& calls)> save;
  Outcome Save(const std::string& path,
               const platform::ReplaceCalls& calls = platform::SystemReplaceCalls()) const {
    return Of(save(path, calls));
  }
};

const Saver kSavers[] = {
    {"settings",
     [](const std::string& path, const platform::ReplaceCalls& calls) {
       return SaveSettingsFile(
           path, {"/", "/a/folder", "1", "0", "0", "0", "1", "0", "0", "0", "0"}, calls);
     }},
    {"log",
     [](const std::string& path, const platform::ReplaceCalls& calls) {
       return SaveLogFile(path, {"a line"}, calls);
     }},
};

// Differs from what either saver writes, so a replaced file cannot pass for an untouched one.
const test::Bytes kOld = test::ToBytes("old content\r\n");

// A folder holding one old file, `mode` on both.
struct OldFile {
  // Must stay declared before path: members are initialised in this order, and path is built from
  // dir.
  test::TempDir dir;
  std::string path;
  // The folder's mode is set last, because an ordinary user could not create the file in a folder
  // that is already 0555. The file's mode likewise waits until its content is written.
  OldFile(fs::perms fileMode, fs::perms folderMode) : path(dir.Folder() + "corvane.x") {
    test::WriteFile(path, kOld);
    fs::permissions(path, fileMode);
    fs::permissions(dir.Path(), folderMode);
  }
  // Comparing the folder's names as well as the content catches a temporary file left beside the
  // old one.
  void ExpectUntouched(const char* saver) const {
    EXPECT_EQ(test::ReadFile(path), kOld) << saver;
    EXPECT_EQ(test::Names(dir.Path()), std::set<std::string>{"corvane.x"}) << saver;
  }
};

// The folder is writable, so only the file's mode stands in the way. Root's own writes are not
// stopped by mode 0444, so the refusal has to come from looking at the mode.
TEST(Replace, AReadOnlyFileIsKeptEvenForRoot) {
  for (const Saver& saver : kSavers) {
    OldFile old(fs::perms(0444), fs::perms(0755));
    EXPECT_EQ(saver.Save(old.path), kKept) << saver.name;
    old.ExpectUntouched(saver.name);
  }
}

TEST(Replace, AFolderTheUserCannotWriteIsLeftAlone) {
  // Root writes anywhere: the save then runs as nobody, who may not write the folder.
  const auto folderMode = fs::perms(::geteuid() == 0 ? 0755 : 0555);
  for (const Saver& saver : kSavers) {
    // Mode 0666 lets anyone write the file itself, which leaves the folder as the only reason to
    // refuse.
    OldFile old(fs::perms(0666), folderMode);
    EXPECT_EQ(test::RunInChild([&] { return saver.Save(old.path); }, true), kKept) << saver.name;
    old.ExpectUntouched(saver.name);
    // With no old file to protect, the answer is still "kept", and no new file may appear.
    const std::string missing = old.dir.Folder() + "new.x";
    EXPECT_EQ(test::RunInChild([&] { return saver.Save(missing); }, true), kKept) << saver.name;
    EXPECT_FALSE(fs::exists(missing)) << saver.name;
  }
}

TEST(Replace, AFileTheUserMayNotWriteIsKeptInAFolderTheyMayWrite) {
  // The file belongs to root while the save runs as another user; without root the test cannot set
  // up two owners.
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs a file owned by another user";
  for (const Saver& saver : kSavers) {
    OldFile old(fs::perms(0644), fs::perms(0777));  // the rename alone would succeed here
    EXPECT_EQ(test::RunInChild([&] { return saver.Save(old.path); }, true), kKept) << saver.name;
    old.ExpectUntouched(saver.name);
  }
}

// This and the next two functions fail as the system calls do, with -1 and errno. Each sets a
// different errno, so the test can tell which step was reported.
ssize_t FullDisk(int, const void*, std::size_t) {
  errno = EFBIG;
  return -1;
}
int FailingSync(int) {
  errno = EIO;
  return -1;
}
int FailingRename(const char*, const char*) {
  errno = EXDEV;
  return -1;
}

TEST(Replace, AWriteFailureLeavesTheOldFileAndNoTemporary) {
  const platform::ReplaceCalls& sys = platform::SystemReplaceCalls();
  const struct {
    const char* step;
    // Only one call in each row fails and the others are real, so a failing rename comes after a
    // real write and sync, with a temporary file to clean up.
    platform::ReplaceCalls calls;
    int error;
  } rows[] = {
      {"write", {FullDisk, sys.Fsync, sys.Rename, sys.Fchown}, EFBIG},
      {"sync", {sys.Write, FailingSync, sys.Rename, sys.Fchown}, EIO},
      {"rename", {sys.Write, sys.Fsync, FailingRename, sys.Fchown}, EXDEV},
  };
  for (const auto& row : rows) {
    for (const Saver& saver : kSavers) {
      SCOPED_TRACE(std::string(saver.name) + ", " + row.step);
      OldFile old(fs::perms(0644), fs::perms(0755));
      const SaveResult result = saver.save(old.path, row.calls);
      EXPECT_EQ(Of(result), kFailed);
      // The error must be that of the failed step, even though removing the temporary file
      // afterwards could change errno.
      EXPECT_EQ(result.Error, row.error);
      old.ExpectUntouched(saver.name);
    }
  }
}

int RefusedOwner(int, uid_t, gid_t) {
  errno = EPERM;
  return -1;
}

// Saves the same file twice: first with the real calls, which must keep owner and mode, then with
// a refused change of owner. The refusal does not undo the save; it is only reported in
// OwnerError.
TEST(Replace, RootSavingAnotherUsersFileSaysWhenItsOwnerCannotBeKept) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root, who gives the new file the old one's owner";
  const platform::ReplaceCalls& sys = platform::SystemReplaceCalls();
  const platform::ReplaceCalls calls{sys.Write, sys.Fsync, sys.Rename, RefusedOwner};
  for (const Saver& saver : kSavers) {
    OldFile old(fs::perms(0644), fs::perms(0755));
    ASSERT_EQ(::chown(old.path.c_str(), test::kNobody, test::kNobody), 0);
    EXPECT_EQ(saver.save(old.path, sys).OwnerError, 0) << saver.name;
    EXPECT_EQ(fs::status(old.path).permissions(), fs::perms(0644)) << saver.name;
    struct stat st {};
    ASSERT_EQ(::stat(old.path.c_str(), &st), 0);
    // The second save depends on this: the file must still belong to another user, or there would
    // be no foreign owner to restore.
    EXPECT_EQ(st.st_uid, test::kNobody) << saver.name;
    const SaveResult refused = saver.save(old.path, calls);
    EXPECT_EQ(Of(refused), kSaved) << saver.name;
    EXPECT_EQ(refused.OwnerError, EPERM) << saver.name;
  }
}

TEST(Replace, AFolderInTheFilesPlaceIsNotReplaced) {
  for (const Saver& saver : kSavers) {
    test::TempDir dir;
    fs::create_directory(dir.Path() / "corvane.x");
    // A folder counts as something to keep, not as a failed write.
    EXPECT_EQ(saver.Save(dir.Folder() + "corvane.x"), kKept) << saver.name;
    EXPECT_TRUE(fs::is_directory(dir.Path() / "corvane.x")) << saver.name;
  }
}

TEST(Replace, KeepsTheModeFollowsALinkAndMakesAMissingFolder) {
  test::TempDir dir;
  const std::string real = dir.Folder() + "real.ini";
  test::WriteFile(real, kOld);
  fs::permissions(real, fs::perms(0640));
  // The relative target is resolved from the link's own folder, not from the current one, so it
  // points at real.ini in dir.
  fs::create_symlink("real.ini", dir.Path() / "corvane.ini");

  ASSERT_TRUE(platform::ReplaceFile(dir.Folder() + "corvane.ini", "new"));
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "corvane.ini"));
  EXPECT_EQ(test::ReadFile(real), test::ToBytes("new"));
  EXPECT_EQ(fs::status(real).permissions(), fs::perms(0640));
  // The link and its target are the only names, so the new content went through the link and no
  // temporary file remained.
  EXPECT_EQ(test::Names(dir.Path()), (std::set<std::string>{"corvane.ini", "real.ini"}));

  // Both config and config/corvane are missing, so more than one level has to be made.
  const std::string deep = dir.Folder() + "config/corvane/corvane.log";
  ASSERT_TRUE(platform::ReplaceFile(deep, "log"));
  EXPECT_EQ(test::ReadFile(deep), test::ToBytes("log"));
  EXPECT_EQ(fs::status(dir.Path() / "config/corvane").permissions(), fs::perms(0700));
}

TEST(Replace, ARelativePathIsReplacedInTheCurrentFolder) {
  test::TempDir dir;
  const fs::path before = fs::current_path();
  fs::current_path(dir.Path());
  const SaveResult result = platform::ReplaceFile("corvane.ini", "new");
  // The current folder belongs to the whole process. It is put back before the ASSERT, which may
  // leave the test early, and before dir is removed.
  fs::current_path(before);
  ASSERT_TRUE(result);
  EXPECT_EQ(test::Names(dir.Path()), std::set<std::string>{"corvane.ini"});
  EXPECT_EQ(test::ReadFile(dir.Path() / "corvane.ini"), test::ToBytes("new"));
}

TEST(Replace, ASaveRemovesWhatAKilledSaveOfItsFileLeft) {
  for (const Saver& saver : kSavers) {
    OldFile old(fs::perms(0644), fs::perms(0755));
    // A save killed between making its new file and the rename leaves that file behind.
    test::RunInChild(
        [&] {
          test::WriteFile(old.dir.Path() / platform::MakeTemporaryName(
                                               "corvane.x", platform::TemporaryKind::Saving),
                          test::ToBytes("half"));
          return 0;
        },
        false);
    // A leftover of another file's save, which the cleanup must not touch although it is of the
    // same kind.
    const std::string others =
        platform::MakeTemporaryName("other.x", platform::TemporaryKind::Saving);
    test::WriteFile(old.dir.Path() / others, test::ToBytes("not ours"));
    // The old file and two leftovers: without this check the test could pass with nothing there to
    // remove.
    ASSERT_EQ(test::Names(old.dir.Path()).size(), 3u);
    EXPECT_EQ(saver.Save(old.path), kSaved) << saver.name;
    EXPECT_EQ(test::Names(old.dir.Path()), (std::set<std::string>{"corvane.x", others}))
        << saver.name;
  }
}

}  // namespace
}  // namespace corvane::store
