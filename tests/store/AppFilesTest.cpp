/*
 * Checks which folder the settings, log and journal go to and which copy of the readme is chosen.
 * Most tests hand LocateAppFiles the path of an executable that is never created, since the
 * folders around it and the environment decide the result. ScopedEnv points HOME and
 * XDG_CONFIG_HOME into temporary folders, so the real user configuration is neither read nor
 * written by those tests. Where it matters, a test also saves a settings file to show that the
 * chosen place can be used.
 */
#include "store/AppFiles.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "store/SettingsFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Id3Fixture.h"

namespace corvane::store {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  // An empty optional unsets the variable, while an empty string sets it to nothing; the tests
  // need both. The old value is copied before the change, because the pointer from getenv may not
  // survive a setenv.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = ::getenv(name))
      old_ = old;
    Set(value);
  }
  // A variable that was not set before is unset again, not left empty. Nested objects for one
  // variable unwind correctly because they are destroyed in reverse order.
  ~ScopedEnv() { Set(old_); }
  // A copy would put the old value back a second time, possibly in the middle of a test.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Set(const std::optional<std::string>& value) {
    if (value)
      ::setenv(name_, value->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(AppFiles, AWritableFolderKeepsTheFilesBesideTheExecutable) {
  test::TempDir dir;
  // Only the last extension is replaced: "renamer.v2.exe" gives "renamer.v2.ini", and "corvane",
  // which has none, gets one added. The journal check below cuts the 3 letters of "ini", keeps the
  // dot and adds "journal".
  const struct {
    const char* exe;
    const char* ini;
    const char* log;
  } rows[] = {
      {"corvane", "corvane.ini", "corvane.log"},
      {"corvane.bin", "corvane.ini", "corvane.log"},
      {"renamer.v2.exe", "renamer.v2.ini", "renamer.v2.log"},
  };
  for (const auto& row : rows) {
    const AppFiles files = LocateAppFiles(dir.Folder() + row.exe);
    EXPECT_EQ(files.ExeFolder, dir.Folder()) << row.exe;
    EXPECT_EQ(files.StateFolder, dir.Folder()) << row.exe;
    EXPECT_EQ(files.SettingsPath, dir.Folder() + row.ini) << row.exe;
    EXPECT_EQ(files.LogPath, dir.Folder() + row.log) << row.exe;
    // Beside the settings file, with its name.
    EXPECT_EQ(files.JournalPath,
              files.SettingsPath.substr(0, files.SettingsPath.size() - 3) + "journal")
        << row.exe;
  }
}

TEST(AppFiles, TheRunningExecutableIsFound) {
  const AppFiles files = LocateAppFiles();
  // The files are named after the running test program, so this holds only while that program is
  // called store_tests. The state folder is not fixed here, as it depends on where the tests run.
  EXPECT_EQ(files.SettingsPath, files.StateFolder + "store_tests.ini");
  EXPECT_TRUE(fs::exists(files.ExeFolder + "store_tests"));
}

TEST(AppFiles, AnInstalledProgramKeepsItsFilesInTheUserConfigFolder) {
  test::TempDir prefix, home;
  fs::create_directories(prefix.Path() / "bin");
  // bin is writable here, so being able to write is not what decides: share/corvane beside bin
  // marks the program as installed.
  fs::create_directories(prefix.Path() / "share/corvane");
  const std::string exe = prefix.Folder() + "bin/corvane";
  const std::string homeConfig = home.Folder() + ".config/corvane/";
  ScopedEnv homeEnv("HOME", home.Path().string());
  // XDG_CONFIG_HOME counts only as an absolute path. Unset, empty and relative values all fall
  // back to .config under HOME.
  const struct {
    std::optional<std::string> xdg;
    std::string folder;
  } rows[] = {
      {home.Folder() + "xdg", home.Folder() + "xdg/corvane/"},
      {std::nullopt, homeConfig},
      {"", homeConfig},
      {"relative/path", homeConfig},  // not absolute: ignored
  };
  for (const auto& row : rows) {
    ScopedEnv xdg("XDG_CONFIG_HOME", row.xdg);
    const AppFiles files = LocateAppFiles(exe);
    EXPECT_EQ(files.StateFolder, row.folder) << row.xdg.value_or("(unset)");
    EXPECT_EQ(files.SettingsPath, row.folder + "corvane.ini") << row.xdg.value_or("(unset)");
    EXPECT_EQ(files.LogPath, row.folder + "corvane.log") << row.xdg.value_or("(unset)");
    EXPECT_EQ(files.JournalPath, row.folder + "corvane.journal") << row.xdg.value_or("(unset)");
  }

  // The folder is made on first save.
  ScopedEnv xdg("XDG_CONFIG_HOME", home.Folder() + "xdg");
  const AppFiles files = LocateAppFiles(exe);
  // Finding the paths must not create anything; the save below makes the missing folders.
  EXPECT_FALSE(fs::exists(files.StateFolder));
  ASSERT_TRUE(SaveSettingsFile(files.SettingsPath, {"/"}));
  EXPECT_TRUE(fs::is_regular_file(files.SettingsPath));
  EXPECT_EQ(test::Names(prefix.Path() / "bin"), std::set<std::string>{});
}

// The executable's folder is read-only, so the files must go to the configuration folder.
// Permission bits do not hold root back, so the check runs in a child process, and home is opened
// to everyone so that the child can create cfg there as another user.
TEST(AppFiles, AFolderTheUserCannotWriteSendsTheFilesToTheUserConfigFolder) {
  test::TempDir exeDir, home;
  fs::permissions(exeDir.Path(), fs::perms(0555));
  fs::permissions(home.Path(), fs::perms(0777));  // nobody's home for this test
  ScopedEnv xdg("XDG_CONFIG_HOME", home.Folder() + "cfg");
  const std::string exe = exeDir.Folder() + "corvane";
  // The verdict comes back as an exit code, since a test failure recorded in a child process would
  // not reach this one. The save is tried only if the path is right.
  const int code = test::RunInChild(
      [&] {
        const AppFiles files = LocateAppFiles(exe);
        return files.SettingsPath == home.Folder() + "cfg/corvane/corvane.ini" &&
                       SaveSettingsFile(files.SettingsPath, {"/"})
                   ? 0
                   : 1;
      },
      true);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(fs::is_regular_file(home.Path() / "cfg/corvane/corvane.ini"));
}

TEST(AppFiles, ReadmeBesideTheExecutableComesFirstThenTheInstalledOne) {
  test::TempDir prefix;
  fs::create_directories(prefix.Path() / "bin");
  fs::create_directories(prefix.Path() / "share/corvane");
  const std::string bin = prefix.Folder() + "bin/";
  const std::string installed = prefix.Folder() + "share/corvane/ReadMeEng.txt";

  // With no readme anywhere the result is still the path beside the executable, so callers get a
  // path that may not exist.
  EXPECT_EQ(ReadmePath(bin, "ReadMeEng.txt"), bin + "ReadMeEng.txt");  // neither exists
  test::WriteFile(installed, test::ToBytes("eng"));
  // The installed copy is found from bin by way of the share/corvane folder next to it.
  EXPECT_EQ(ReadmePath(bin, "ReadMeEng.txt"), installed);
  test::WriteFile(bin + "ReadMeEng.txt", test::ToBytes("eng"));
  EXPECT_EQ(ReadmePath(bin, "ReadMeEng.txt"), bin + "ReadMeEng.txt");
}

}  // namespace
}  // namespace corvane::store
