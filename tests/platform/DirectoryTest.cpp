/*
 * Checks folder listings on real temporary folders: the entries and their order, a failed read,
 * paths that cannot be opened, and folder identity. Next hands out one entry at a time and returns
 * false both at the end and on failure, so Error has to be asked afterwards to tell them apart. A
 * replaceable read call lets one test provoke that failure at a chosen entry.
 */
#include "platform/Directory.h"

#include <dirent.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <vector>

#include "tests/support/Id3Fixture.h"

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteFile;

std::vector<DirEntry> ReadAll(Directory& dir) {
  std::vector<DirEntry> out;
  DirEntry e;
  while (dir.Next(e))
    out.push_back(e);
  return out;
}

TEST(Directory, ListsEveryEntryWithItsDiskBytesAndFolderFlag) {
  TempDir t;
  const fs::path p = t.Path();
  WriteFile(p / "song.mp3", {1});
  WriteFile(p / "\xFF\xFEraw.mp3", {2});  // not UTF-8
  fs::create_directory(p / "sub");
  fs::create_directory_symlink(p / "sub", p / "sub-link");
  fs::create_symlink(p / "song.mp3", p / "file-link");
  fs::create_symlink(p / "missing", p / "dangling.mp3");
  ASSERT_EQ(::mkfifo((p / "fifo.mp3").c_str(), 0644), 0);

  auto dir = Directory::Open(t.Folder());
  ASSERT_TRUE(dir);
  std::map<std::string, bool> flags;
  std::vector<std::string> order;
  for (const DirEntry& e : ReadAll(*dir)) {
    EXPECT_TRUE(flags.emplace(e.Name, e.IsDirectory).second) << "listed twice: " << e.Name;
    // The dot entries are left out of the order because directory_iterator, the reference below,
    // skips them.
    if (e.Name != "." && e.Name != "..")
      order.push_back(e.Name);
  }
  // The flag follows links: sub-link counts as a folder and file-link does not. A dangling link is
  // still listed, as a non-folder.
  const std::map<std::string, bool> expected = {
      {".", true},         {"..", true},       {"song.mp3", false},  {"\xFF\xFEraw.mp3", false},
      {"sub", true},       {"sub-link", true}, {"file-link", false}, {"dangling.mp3", false},
      {"fifo.mp3", false},
  };
  EXPECT_EQ(flags, expected);

  // The order is the file system's, as any other reader of the folder sees it.
  std::vector<std::string> reference;
  for (const auto& e : fs::directory_iterator(p))
    reference.push_back(e.path().filename().string());
  EXPECT_EQ(order, reference);
  DirEntry e;
  EXPECT_FALSE(dir->Next(e)) << "the end stays the end";
}

// A listing whose third read fails, as a folder on a failing disk or a dropped share does.
int reads = 0;
// readdir returns null at the end as well as on failure, and only errno separates the two, so it
// must be set here. The counter is global and has to be reset before a listing that uses this
// function.
struct dirent* FailTheThirdRead(DIR* dir) {
  if (++reads == 3) {
    errno = EIO;
    return nullptr;
  }
  return ::readdir(dir);
}

TEST(Directory, TellsAFailedReadFromTheEnd) {
  TempDir t;
  for (const char* name : {"a", "b", "c"})
    WriteFile(t.Path() / name, {1});
  auto whole = Directory::Open(t.Folder());
  ASSERT_TRUE(whole);
  // Three files plus "." and "..".
  EXPECT_EQ(ReadAll(*whole).size(), 5u);
  EXPECT_EQ(whole->Error(), 0);

  const DirectoryCalls failing{FailTheThirdRead};
  reads = 0;
  auto cut = Directory::Open(t.Folder(), nullptr, &failing);
  ASSERT_TRUE(cut);
  EXPECT_EQ(ReadAll(*cut).size(), 2u);
  EXPECT_EQ(cut->Error(), EIO);
  DirEntry e;
  EXPECT_FALSE(cut->Next(e)) << "a failed listing stays failed";
  // Still three: the Next after the failure did not call the read function again.
  EXPECT_EQ(reads, 3);
}

TEST(Directory, CannotStartOnAMissingFolderOrAFile) {
  TempDir t;
  WriteFile(t.Path() / "file", {1});
  fs::create_symlink(t.Path() / "nowhere", t.Path() / "dangling");
  for (const std::string& path : {t.Folder() + "missing/", t.Folder() + "file",
                                  t.Folder() + "file/", t.Folder() + "dangling/", std::string()})
    EXPECT_FALSE(Directory::Open(path)) << path;
}

TEST(Directory, IdentifiesTheRealFolderBehindLinksAndPathSpellings) {
  TempDir t;
  fs::create_directory(t.Path() / "a");
  fs::create_directory(t.Path() / "b");
  fs::create_directory_symlink(t.Path() / "a", t.Path() / "link");
  // The check is EXPECT because ASSERT cannot be used in a lambda that returns a value; a failed
  // open yields a default FolderId.
  const auto id = [](const std::string& path) {
    auto dir = Directory::Open(path);
    EXPECT_TRUE(dir) << path;
    return dir ? dir->Id() : FolderId{};
  };
  const FolderId a = id(t.Folder() + "a/");
  EXPECT_EQ(id(t.Folder() + "link/"), a);
  EXPECT_EQ(id(t.Folder() + "b/../a/./"), a);
  EXPECT_NE(id(t.Folder() + "b/"), a);
  EXPECT_NE(id(t.Folder()), a);
}

}  // namespace
}  // namespace corvane::platform
