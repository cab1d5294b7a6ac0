// Renames on real FUSE file systems that have neither no-replace renames nor (FAT, exFAT)
// hard links: nothing is replaced, nothing is lost, and renames still happen.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/Rename.h"
#include "tests/support/ByPath.h"
#include "tests/support/FuseMount.h"

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::FuseKind;
using test::FuseMount;
using test::Names;
using test::ReadFile;
using test::RenameInFolder;
using test::WriteFile;

class RenameOnFuse : public testing::TestWithParam<FuseKind> {};

TEST_P(RenameOnFuse, RenamesWithoutReplacingOrLosingAFile) {
  FuseMount mount(GetParam());
  SKIP_UNLESS_MOUNTED(mount);
  const std::string folder = mount.Folder();
  WriteFile(folder + "a.mp3", {1});
  WriteFile(folder + "taken.mp3", {2});
  WriteFile(folder + "song.mp3", {3});
  EXPECT_FALSE(RenameInFolder(folder, "a.mp3", "taken.mp3"));
  EXPECT_TRUE(RenameInFolder(folder, "a.mp3", "Intro.mp3"));
  EXPECT_TRUE(RenameInFolder(folder, "song.mp3", "Song.mp3"));
  EXPECT_EQ(Names(folder), (std::set<std::string>{"Intro.mp3", "Song.mp3", "taken.mp3"}));
  EXPECT_EQ(ReadFile(folder + "Intro.mp3"), Bytes{1});
  EXPECT_EQ(ReadFile(folder + "taken.mp3"), Bytes{2});
  EXPECT_EQ(ReadFile(folder + "Song.mp3"), Bytes{3});
}

TEST_P(RenameOnFuse, ANameTheFileSystemRefusesLeavesTheFileWhereItWas) {
  FuseMount mount(GetParam());
  SKIP_UNLESS_MOUNTED(mount);
  const std::string folder = mount.Folder();
  // Each one is refused by one of these drivers; whatever the driver says, the file stays
  // under exactly one of its two names with its content.
  const std::string targets[] = {"\xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F.mp3",
                                 "say \"hi\".mp3",
                                 "a:b.mp3",
                                 "a?b*.mp3",
                                 std::string(252, 'x') + ".mp3",
                                 std::string(200, 'y') + ".mp3"};
  for (const std::string& to : targets) {
    SCOPED_TRACE(to);
    WriteFile(folder + "a.mp3", {7});
    const bool renamed = static_cast<bool>(RenameInFolder(folder, "a.mp3", to));
    const std::string now = renamed ? to : "a.mp3";
    EXPECT_EQ(Names(folder), std::set<std::string>{now});
    EXPECT_EQ(ReadFile(folder + now), Bytes{7});
    fs::remove(folder + now);
  }
}

INSTANTIATE_TEST_SUITE_P(FileSystems, RenameOnFuse, test::kFuseKinds, test::FuseKindTestName);

}  // namespace
}  // namespace corvane::platform
