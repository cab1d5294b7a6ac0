// Replacing the settings and log files: what may not be written stays byte for byte, and a
// failure leaves no half-written or temporary file behind.
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "platform/IoError.h"
#include "platform/TemporaryName.h"
#include "store/AtomicFile.h"
#include "store/LogFile.h"
#include "store/SettingsFile.h"
#include "tests/store/ChildProcess.h"
#include "tests/support/Id3Fixture.h"

namespace corvane::store {
namespace {

namespace fs = std::filesystem;

enum Outcome : int { kSaved = 0, kNotSaved = 1, kThrew = 2 };

struct Saver {
  const char* name;
  std::function<Outcome(const std::string& path)> save;
  Outcome onWriteFailure;  // settings report it, the log ignores it
};

const Saver kSavers[] = {
    {"settings",
     [](const std::string& path) {
       try {
         StoredSettings s;
         s.Folder = "/a/folder/long/enough/to/pass/the/size/limit";
         return SaveSettingsFile(path, s) ? kSaved : kNotSaved;
       } catch (const platform::IoError&) {
         return kThrew;
       }
     },
     kThrew},
    {"log",
     [](const std::string& path) {
       return SaveLogFile(path, {"a line long enough to pass the size limit"}) ? kSaved : kNotSaved;
     },
     kNotSaved},
};

const test::Bytes kOld = test::ToBytes("old content\r\n");

// A folder holding one old file, `mode` on both.
struct OldFile {
  test::TempDir dir;
  std::string path;
  OldFile(fs::perms fileMode, fs::perms folderMode) : path(dir.Folder() + "corvane.x") {
    test::WriteFile(path, kOld);
    fs::permissions(path, fileMode);
    fs::permissions(dir.Path(), folderMode);
  }
  void ExpectUntouched(const char* saver) const {
    EXPECT_EQ(test::ReadFile(path), kOld) << saver;
    EXPECT_EQ(test::Names(dir.Path()), std::set<std::string>{"corvane.x"}) << saver;
  }
};

TEST(Replace, AReadOnlyFileIsKeptEvenForRoot) {
  for (const Saver& saver : kSavers) {
    OldFile old(fs::perms(0444), fs::perms(0755));
    EXPECT_EQ(saver.save(old.path), kNotSaved) << saver.name;
    old.ExpectUntouched(saver.name);
  }
}

TEST(Replace, AFolderTheUserCannotWriteIsLeftAlone) {
  // Root writes anywhere: the save then runs as nobody, who may not write the folder.
  const auto folderMode = fs::perms(::geteuid() == 0 ? 0755 : 0555);
  for (const Saver& saver : kSavers) {
    OldFile old(fs::perms(0666), folderMode);
    EXPECT_EQ(test::RunInChild([&] { return saver.save(old.path); }, true), kNotSaved)
        << saver.name;
    old.ExpectUntouched(saver.name);
    const std::string missing = old.dir.Folder() + "new.x";
    EXPECT_EQ(test::RunInChild([&] { return saver.save(missing); }, true), kNotSaved) << saver.name;
    EXPECT_FALSE(fs::exists(missing)) << saver.name;
  }
}

TEST(Replace, AFileTheUserMayNotWriteIsKeptInAFolderTheyMayWrite) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs a file owned by another user";
  for (const Saver& saver : kSavers) {
    OldFile old(fs::perms(0644), fs::perms(0777));  // the rename alone would succeed here
    EXPECT_EQ(test::RunInChild([&] { return saver.save(old.path); }, true), kNotSaved)
        << saver.name;
    old.ExpectUntouched(saver.name);
  }
}

TEST(Replace, AWriteFailureLeavesTheOldFileAndNoTemporary) {
  for (const Saver& saver : kSavers) {
    OldFile old(fs::perms(0644), fs::perms(0755));
    const int outcome = test::RunInChild(
        [&] {
          test::LimitFileSize(8);
          return saver.save(old.path);
        },
        false);
    EXPECT_EQ(outcome, saver.onWriteFailure) << saver.name;
    old.ExpectUntouched(saver.name);
  }
}

TEST(Replace, AFolderInTheFilesPlaceIsNotReplaced) {
  for (const Saver& saver : kSavers) {
    test::TempDir dir;
    fs::create_directory(dir.Path() / "corvane.x");
    EXPECT_EQ(saver.save(dir.Folder() + "corvane.x"), kNotSaved) << saver.name;
    EXPECT_TRUE(fs::is_directory(dir.Path() / "corvane.x")) << saver.name;
  }
}

TEST(Replace, KeepsTheModeFollowsALinkAndMakesAMissingFolder) {
  test::TempDir dir;
  const std::string real = dir.Folder() + "real.ini";
  test::WriteFile(real, kOld);
  fs::permissions(real, fs::perms(0640));
  fs::create_symlink("real.ini", dir.Path() / "corvane.ini");

  ASSERT_EQ(ReplaceFile(dir.Folder() + "corvane.ini", "new"), ReplaceResult::Replaced);
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "corvane.ini"));
  EXPECT_EQ(test::ReadFile(real), test::ToBytes("new"));
  EXPECT_EQ(fs::status(real).permissions(), fs::perms(0640));
  EXPECT_EQ(test::Names(dir.Path()), (std::set<std::string>{"corvane.ini", "real.ini"}));

  const std::string deep = dir.Folder() + "config/corvane/corvane.log";
  ASSERT_EQ(ReplaceFile(deep, "log"), ReplaceResult::Replaced);
  EXPECT_EQ(test::ReadFile(deep), test::ToBytes("log"));
  EXPECT_EQ(fs::status(dir.Path() / "config/corvane").permissions(), fs::perms(0700));
}

TEST(Replace, ARelativePathIsReplacedInTheCurrentFolder) {
  test::TempDir dir;
  const fs::path before = fs::current_path();
  fs::current_path(dir.Path());
  const ReplaceResult result = ReplaceFile("corvane.ini", "new");
  fs::current_path(before);
  ASSERT_EQ(result, ReplaceResult::Replaced);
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
    const std::string others =
        platform::MakeTemporaryName("other.x", platform::TemporaryKind::Saving);
    test::WriteFile(old.dir.Path() / others, test::ToBytes("not ours"));
    ASSERT_EQ(test::Names(old.dir.Path()).size(), 3u);
    EXPECT_EQ(saver.save(old.path), kSaved) << saver.name;
    EXPECT_EQ(test::Names(old.dir.Path()), (std::set<std::string>{"corvane.x", others}))
        << saver.name;
  }
}

}  // namespace
}  // namespace corvane::store
