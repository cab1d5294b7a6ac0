/*
 * Runs renames inside one folder on real temporary folders and checks that no entry is replaced
 * and no file is lost. RenameInFolder takes the folder's path and RenameInFolderAt an open
 * folder's descriptor; both can be handed a RenameCalls table holding, in order, the no-replace
 * rename, link, unlink, plain rename and exclusive create. A test imitates a poorer or failing
 * file system by putting stubs into that table, and the stubs pass what they do not fake to
 * SystemRenameCalls. The table holds plain functions, so counting stubs keep their counts in
 * globals, which a test must reset before it uses them. The last tests cover files left under a
 * temporary name and the numbered names used when the old name is gone.
 */
#include "platform/Rename.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>

#include "platform/Directory.h"
#include "tests/support/ByPath.h"
#include "tests/support/CutShortMove.h"
#include "tests/support/Id3Fixture.h"

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::Names;
using test::ReadFile;
using test::RenameInFolder;
using test::TempDir;
using test::WriteFile;

// Equal inode numbers within one folder mean the same file, which equal content would not prove.
// lstat looks at the entry itself, so a symlink is not followed. A failed call is reported but
// does not stop the test, and the zeroed struct keeps the returned value defined.
ino_t Inode(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_ino;
}

TEST(RenameInFolder, RenamesAndKeepsTheContent) {
  TempDir t;
  const Bytes data = {1, 2, 3};
  WriteFile(t.Path() / "track01.mp3", data);
  // Names are bytes: a Cyrillic UTF-8 target and a source that is not UTF-8.
  WriteFile(t.Path() / "\xFFold.mp3", {9});
  EXPECT_TRUE(RenameInFolder(t.Folder(), "track01.mp3", "01 - \xD0\x9F.mp3"));
  EXPECT_TRUE(RenameInFolder(t.Folder(), "\xFFold.mp3", "new.mp3"));
  EXPECT_EQ(Names(t.Path()), (std::set<std::string>{"01 - \xD0\x9F.mp3", "new.mp3"}));
  EXPECT_EQ(ReadFile(t.Path() / "01 - \xD0\x9F.mp3"), data);
}

TEST(RenameInFolder, NeverReplacesAnExistingEntry) {
  TempDir t;
  WriteFile(t.Path() / "a.mp3", {1});
  WriteFile(t.Path() / "b.mp3", {2});
  // The link's target does not exist, so an existence check that follows links would call this
  // name free. The name is taken all the same, and a plain rename would replace the link.
  fs::create_symlink(t.Path() / "nowhere", t.Path() / "dangling.mp3");
  fs::create_directory(t.Path() / "dir.mp3");
  for (const char* target : {"b.mp3", "dangling.mp3", "dir.mp3"})
    EXPECT_FALSE(RenameInFolder(t.Folder(), "a.mp3", target)) << target;
  EXPECT_EQ(ReadFile(t.Path() / "a.mp3"), Bytes{1});
  EXPECT_EQ(ReadFile(t.Path() / "b.mp3"), Bytes{2});
  EXPECT_TRUE(fs::is_symlink(t.Path() / "dangling.mp3"));
  // Four entries are a.mp3, b.mp3, the link and the folder: no attempt removed one or left an
  // extra one behind.
  EXPECT_EQ(Names(t.Path()).size(), 4u);
}

TEST(RenameInFolder, TheSameFileUnderItsOwnNameSucceedsUntouched) {
  TempDir t;
  WriteFile(t.Path() / "a.mp3", {1});
  const ino_t before = Inode(t.Path() / "a.mp3");
  EXPECT_TRUE(RenameInFolder(t.Folder(), "a.mp3", "a.mp3"));
  // The same inode shows that the file was not copied or created anew on the way.
  EXPECT_EQ(Inode(t.Path() / "a.mp3"), before);
  // Equal names alone are not enough for success: the file must exist.
  EXPECT_FALSE(RenameInFolder(t.Folder(), "missing.mp3", "missing.mp3"));
}

TEST(RenameInFolder, ChangesOnlyTheCase) {
  TempDir t;
  WriteFile(t.Path() / "song.mp3", {1});
  EXPECT_TRUE(RenameInFolder(t.Folder(), "song.mp3", "Song.mp3"));
  // The set holds one name, so the old spelling must be gone as well as the new one present.
  EXPECT_EQ(Names(t.Path()), std::set<std::string>{"Song.mp3"});
}

TEST(RenameInFolder, AnotherLinkOfTheSameFileKeepsItsNameTaken) {
  // The path a case-only change takes on a case-insensitive file system: the target names the
  // same file. Here it is a second hard link, so the target stays taken and nothing changes.
  TempDir t;
  WriteFile(t.Path() / "a.mp3", {1});
  fs::create_hard_link(t.Path() / "a.mp3", t.Path() / "b.mp3");
  // A plain POSIX rename between two links of one file does nothing and reports success, which
  // would pass for a finished rename while a.mp3 is still there. The result must therefore be a
  // failure.
  EXPECT_FALSE(RenameInFolder(t.Folder(), "a.mp3", "b.mp3"));
  EXPECT_EQ(Names(t.Path()), (std::set<std::string>{"a.mp3", "b.mp3"}));
}

TEST(RenameInFolder, RefusesInvalidNamesAndMissingFiles) {
  TempDir t;
  WriteFile(t.Path() / "a.mp3", {1});
  // Each row must fail by itself: bad targets first, then a missing source, an empty source and a
  // missing folder. The row with a NUL gives its length, 7 bytes for a, NUL, b and .mp3, because a
  // string built from the bare literal would end at the NUL and become the valid name "a".
  const struct {
    std::string folder, from, to;
  } rows[] = {
      {t.Folder(), "a.mp3", ""},
      {t.Folder(), "a.mp3", "x/y.mp3"},
      {t.Folder(), "a.mp3", "../a.mp3"},
      {t.Folder(), "a.mp3", "a\tb.mp3"},
      {t.Folder(), "a.mp3", "\x1F.mp3"},
      {t.Folder(), "a.mp3", std::string("a\0b.mp3", 7)},
      {t.Folder(), "a.mp3", "."},
      {t.Folder(), "a.mp3", ".."},
      {t.Folder(), "a.mp3", std::string(252, 'x') + ".mp3"},  // 256 bytes
      {t.Folder(), "missing.mp3", "b.mp3"},
      {t.Folder(), "", "b.mp3"},
      {t.Folder() + "missing/", "a.mp3", "b.mp3"},
  };
  for (const auto& r : rows)
    EXPECT_FALSE(RenameInFolder(r.folder, r.from, r.to)) << "[" << r.from << "]>[" << r.to << "]";
  // One file under its old name shows that no refused row moved it or left a half-made entry in
  // this folder.
  EXPECT_EQ(Names(t.Path()), std::set<std::string>{"a.mp3"});
  // The limit is counted in bytes with the extension: 251 + 4 = 255 passes, while 252 + 4 = 256 in
  // the table above is refused.
  EXPECT_TRUE(RenameInFolder(t.Folder(), "a.mp3", std::string(251, 'x') + ".mp3"));  // 255 bytes
}

TEST(RenameInFolderAt, RenamesThroughTheOpenFolderNotItsPath) {
  TempDir t;
  fs::create_directory(t.Path() / "old");
  const fs::path moved = t.Path() / "new";
  WriteFile(t.Path() / "old" / "a.mp3", {1});
  WriteFile(t.Path() / "old" / "taken.mp3", {2});
  WriteFile(t.Path() / "old" / "song.mp3", {3});
  const std::unique_ptr<Directory> dir = Directory::Open(t.Folder() + "old/");
  ASSERT_TRUE(dir);
  // The open descriptor follows the folder to its new path, while the path it was opened by no
  // longer exists. Code that went back to the path would fail every rename below that is expected
  // to succeed.
  fs::rename(t.Path() / "old", moved);
  EXPECT_FALSE(RenameInFolderAt(dir->Fd(), "a.mp3", "taken.mp3"));
  EXPECT_FALSE(RenameInFolderAt(dir->Fd(), "a.mp3", "x/y.mp3"));
  EXPECT_FALSE(RenameInFolderAt(dir->Fd(), "missing.mp3", "b.mp3"));
  // The same name twice still needs an existing file, as it does in the variant that takes a path.
  EXPECT_FALSE(RenameInFolderAt(dir->Fd(), "missing.mp3", "missing.mp3"));
  const ino_t before = Inode(moved / "taken.mp3");
  EXPECT_TRUE(RenameInFolderAt(dir->Fd(), "taken.mp3", "taken.mp3"));
  EXPECT_EQ(Inode(moved / "taken.mp3"), before);
  EXPECT_TRUE(RenameInFolderAt(dir->Fd(), "a.mp3", "b.mp3"));
  EXPECT_TRUE(RenameInFolderAt(dir->Fd(), "song.mp3", "Song.mp3"));
  EXPECT_EQ(Names(moved), (std::set<std::string>{"Song.mp3", "b.mp3", "taken.mp3"}));
  EXPECT_EQ(ReadFile(moved / "b.mp3"), Bytes{1});
  EXPECT_EQ(ReadFile(moved / "taken.mp3"), Bytes{2});
}

// A file system without RENAME_NOREPLACE, and one with neither that nor hard links.
int NoRenameNoReplace(int, const char*, const char*) {
  // Linux gives EINVAL when a file system does not support a rename flag. The errno matters as
  // much as the -1, since the caller can only tell a missing feature from an ordinary failure by
  // it.
  errno = EINVAL;
  return -1;
}
int NoLink(int, const char*, const char*) {
  // link reports EPERM on a file system that has no hard links.
  errno = EPERM;
  return -1;
}
int unlinkCalls = 0;
// Only the first call after unlinkCalls is set to 0 fails; later ones really remove the name. That
// lets the removal of the old name fail while the clean-up after it still works.
int FailFirstUnlink(int dirFd, const char* name) {
  if (unlinkCalls++ == 0) {
    errno = EACCES;
    return -1;
  }
  return SystemRenameCalls().Unlink(dirFd, name);
}

TEST(RenameInFolder, FallsBackWhereTheFileSystemLacksNoReplace) {
  const RenameCalls& sys = SystemRenameCalls();
  // With links available, the new name can be made by link, which fails if the name exists, and
  // the old one then removed.
  const RenameCalls linkUnlink{NoRenameNoReplace, sys.Link, sys.Unlink, sys.Rename,
                               sys.CreateExclusive};
  // Without links only the plain rename is left, and that replaces its target silently. The
  // refusal of taken.mp3 below must therefore come from a step before it, the exclusive create.
  const RenameCalls plainRename{NoRenameNoReplace, NoLink, sys.Unlink, sys.Rename,
                                sys.CreateExclusive};
  for (const RenameCalls* calls : {&linkUnlink, &plainRename}) {
    SCOPED_TRACE(calls == &linkUnlink ? "link and unlink" : "plain rename");
    TempDir t;
    WriteFile(t.Path() / "a.mp3", {1});
    WriteFile(t.Path() / "taken.mp3", {2});
    EXPECT_FALSE(RenameInFolder(t.Folder(), "a.mp3", "taken.mp3", *calls));
    EXPECT_EQ(ReadFile(t.Path() / "taken.mp3"), Bytes{2});
    EXPECT_TRUE(RenameInFolder(t.Folder(), "a.mp3", "b.mp3", *calls));
    // A change of case has to work through the fallbacks too, not only through the no-replace
    // rename.
    EXPECT_TRUE(RenameInFolder(t.Folder(), "b.mp3", "B.mp3", *calls));
    EXPECT_EQ(Names(t.Path()), (std::set<std::string>{"B.mp3", "taken.mp3"}));
    EXPECT_EQ(ReadFile(t.Path() / "B.mp3"), Bytes{1});
  }
}

// Counts what reaches the file system, as a FUSE driver would see it.
int noReplaceCalls = 0, linkCalls = 0;
// Counts the attempt and then fails like a file system without the feature, so the count shows how
// often the code asked in vain.
int CountedNoRenameNoReplace(int dirFd, const char* from, const char* to) {
  ++noReplaceCalls;
  return NoRenameNoReplace(dirFd, from, to);
}
int CountedNoLink(int dirFd, const char* from, const char* to) {
  ++linkCalls;
  return NoLink(dirFd, from, to);
}
int CountedLink(int dirFd, const char* from, const char* to) {
  ++linkCalls;
  return SystemRenameCalls().Link(dirFd, from, to);
}

TEST(RenameInFolder, ADeviceAsksForWhatItLacksOnceARun) {
  const RenameCalls& sys = SystemRenameCalls();
  const RenameCalls linkUnlink{CountedNoRenameNoReplace, CountedLink, sys.Unlink, sys.Rename,
                               sys.CreateExclusive};
  const RenameCalls placeholder{CountedNoRenameNoReplace, CountedNoLink, sys.Unlink, sys.Rename,
                                sys.CreateExclusive};
  // Four renames are made per row. Where links work, each rename needs its own link call, the
  // refused one included, which gives 4. Where they do not, the first EPERM is remembered for the
  // device and the other three skip the call, which gives 1.
  const struct {
    const char* label;
    const RenameCalls* calls;
    int links;  // link calls over the four renames
  } rows[] = {{"link and unlink", &linkUnlink, 4}, {"placeholder", &placeholder, 1}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    TempDir t;
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "song.mp3"})
      WriteFile(t.Path() / name, {static_cast<unsigned char>(name[0])});
    WriteFile(t.Path() / "taken.mp3", {9});
    const std::unique_ptr<Directory> dir = Directory::Open(t.Folder());
    ASSERT_TRUE(dir);
    // A new memory for each row: a kept one would already know what device 1 lacks, and the counts
    // would start from that knowledge.
    RenameMemory memory;
    DeviceRenames& device = memory.Of(1);
    // The counters are shared by both rows, so the second row would otherwise start with the calls
    // of the first.
    noReplaceCalls = linkCalls = 0;
    EXPECT_TRUE(RenameInFolderAt(dir->Fd(), "a.mp3", "1.mp3", *r.calls, &device));
    // A taken target must be refused on a device already known to lack no-replace renames, where
    // the code goes straight to the fallback.
    EXPECT_FALSE(RenameInFolderAt(dir->Fd(), "b.mp3", "taken.mp3", *r.calls, &device));
    EXPECT_TRUE(RenameInFolderAt(dir->Fd(), "c.mp3", "3.mp3", *r.calls, &device));
    EXPECT_TRUE(RenameInFolderAt(dir->Fd(), "song.mp3", "Song.mp3", *r.calls, &device));
    EXPECT_EQ(noReplaceCalls, 1);
    EXPECT_EQ(linkCalls, r.links);
    EXPECT_EQ(Names(t.Path()),
              (std::set<std::string>{"1.mp3", "3.mp3", "Song.mp3", "b.mp3", "taken.mp3"}));
    EXPECT_EQ(ReadFile(t.Path() / "taken.mp3"), Bytes{9});
    EXPECT_EQ(ReadFile(t.Path() / "b.mp3"), Bytes{'b'});

    // Another device learns for itself; one that has no-replace renames learns nothing.
    EXPECT_FALSE(memory.Of(2).LacksNoReplace());
    // The reference taken before the renames must still be the entry for device 1 after device 2
    // was added, since callers hold on to it.
    EXPECT_EQ(&memory.Of(1), &device);
    DeviceRenames& full = memory.Of(3);
    EXPECT_TRUE(RenameInFolderAt(dir->Fd(), "1.mp3", "one.mp3", full));
    // A refusal because the name is taken is not a missing feature. If it were remembered as one,
    // this device would use the fallbacks from then on.
    EXPECT_FALSE(RenameInFolderAt(dir->Fd(), "3.mp3", "taken.mp3", full));
    EXPECT_FALSE(full.LacksNoReplace());
    EXPECT_FALSE(full.LacksLink());
  }
}

// The link makes b.mp3, then the first unlink, meant for a.mp3, fails. The new link has to be
// removed again by the second unlink, or the file would keep both names after a reported failure.
TEST(RenameInFolder, AFailedUnlinkLeavesOnlyTheOldName) {
  const RenameCalls& sys = SystemRenameCalls();
  const RenameCalls calls{NoRenameNoReplace, sys.Link, FailFirstUnlink, sys.Rename,
                          sys.CreateExclusive};
  TempDir t;
  WriteFile(t.Path() / "a.mp3", {1});
  unlinkCalls = 0;
  EXPECT_FALSE(RenameInFolder(t.Folder(), "a.mp3", "b.mp3", calls));
  EXPECT_EQ(Names(t.Path()), std::set<std::string>{"a.mp3"});
  EXPECT_EQ(ReadFile(t.Path() / "a.mp3"), Bytes{1});
}

// A file system with neither no-replace renames nor hard links, as FAT and exFAT through FUSE
// are. Before its plain rename, another program tries to create the target name, as a
// racing creator does; and like that FAT driver, its rename loses the file when the new
// name is one it refuses (here: a name holding '"'), while its create refuses such a name.
int racerCreated = 0;
bool Refused(const char* name) {
  return std::string(name).find('"') != std::string::npos;
}
// Stands in for the plain rename. O_EXCL lets the racer's create succeed only if the target name
// is free at this moment, so racerCreated stays 0 exactly when the name was already reserved.
int RacedRename(int dirFd, const char* from, const char* to) {
  const int fd = ::openat(dirFd, to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd >= 0) {
    ++racerCreated;
    EXPECT_EQ(::write(fd, "theirs", 6), 6);
    ::close(fd);
  }
  // A refused name costs the source file here, so code that reaches this rename with such a name
  // has already lost it.
  if (Refused(to)) {
    SystemRenameCalls().Unlink(dirFd, from);
    errno = EIO;
    return -1;
  }
  return SystemRenameCalls().Rename(dirFd, from, to);
}
// Refuses the same names as RacedRename, but without harm: a reservation tried first finds out
// about a bad name while the source is still whole.
int RefusingCreate(int dirFd, const char* name) {
  if (Refused(name)) {
    errno = EINVAL;
    return -1;
  }
  return SystemRenameCalls().CreateExclusive(dirFd, name);
}

TEST(RenameInFolder, WithoutNoReplaceOrLinksNeitherARacingCreatorNorTheFileIsLost) {
  const RenameCalls& sys = SystemRenameCalls();
  const RenameCalls calls{NoRenameNoReplace, NoLink, sys.Unlink, RacedRename, RefusingCreate};
  TempDir t;
  WriteFile(t.Path() / "a.mp3", {1});
  WriteFile(t.Path() / "b.mp3", {2});
  racerCreated = 0;
  // The rename is still done; the racer's create found the name reserved.
  EXPECT_TRUE(RenameInFolder(t.Folder(), "a.mp3", "A.mp3", calls));
  EXPECT_EQ(racerCreated, 0);
  // A refused name fails before the file is touched.
  EXPECT_FALSE(RenameInFolder(t.Folder(), "b.mp3", "say \"hi\".mp3", calls));
  // Had the second rename got as far as RacedRename, b.mp3 would have been unlinked and be missing
  // here.
  EXPECT_EQ(Names(t.Path()), (std::set<std::string>{"A.mp3", "b.mp3"}));
  EXPECT_EQ(ReadFile(t.Path() / "A.mp3"), Bytes{1});
  EXPECT_EQ(ReadFile(t.Path() / "b.mp3"), Bytes{2});
}

int FailingRename(int, const char*, const char*) {
  errno = EACCES;
  return -1;
}

// With neither no-replace renames nor links, an exclusive create reserves b.mp3 before the rename.
// When that rename fails with EACCES, the empty reservation must go, or it would look like a file
// and block the next attempt. The missing source must not leave c.mp3 behind either.
TEST(RenameInFolder, AFailedRenameOverTheReservationRemovesIt) {
  const RenameCalls& sys = SystemRenameCalls();
  const RenameCalls calls{NoRenameNoReplace, NoLink, sys.Unlink, FailingRename,
                          sys.CreateExclusive};
  TempDir t;
  WriteFile(t.Path() / "a.mp3", {1});
  EXPECT_FALSE(RenameInFolder(t.Folder(), "a.mp3", "b.mp3", calls));
  EXPECT_FALSE(RenameInFolder(t.Folder(), "missing.mp3", "c.mp3", calls));
  EXPECT_EQ(Names(t.Path()), std::set<std::string>{"a.mp3"});
}

// Lets the move aside through, since its source is the file's own name, and fails each move away
// from a temporary name. The file is then stuck halfway.
int FailFromTemporary(int dirFd, const char* from, const char* to) {
  if (std::string(from).find(".corvane-") != std::string::npos) {
    errno = EIO;
    return -1;
  }
  return SystemRenameCalls().RenameNoReplace(dirFd, from, to);
}

TEST(RenameInFolder, AFileLeftUnderItsTemporaryNameIsPutBack) {
  // A rename onto another link of the same file moves it aside and back, as a case-only
  // change on a case-insensitive file system does.
  TempDir t;
  WriteFile(t.Path() / "a.mp3", {1});
  fs::create_hard_link(t.Path() / "a.mp3", t.Path() / "b.mp3");
  const std::unique_ptr<Directory> dir = Directory::Open(t.Folder());
  ASSERT_TRUE(dir);
  // Gives the name the file has now, found as the one entry besides its second link b.mp3. With
  // none or several others it gives an empty string.
  const auto leftover = [&] {
    std::set<std::string> names = Names(t.Path());
    names.erase("b.mp3");
    return names.size() == 1 ? *names.begin() : std::string();
  };

  test::RenameCutShort(t.Folder(), "a.mp3", "b.mp3");
  const std::string cutShort = leftover();
  ASSERT_NE(cutShort, "a.mp3");
  // PutBackLeftover returns the name the file has afterwards: its own after success, the one
  // passed in when it stays where it is.
  EXPECT_EQ(PutBackLeftover(dir->Fd(), cutShort), "a.mp3");
  EXPECT_EQ(Names(t.Path()), (std::set<std::string>{"a.mp3", "b.mp3"}));

  // A failed move back is reported with the name the file was left under.
  const RenameCalls& sys = SystemRenameCalls();
  const RenameCalls calls{FailFromTemporary, sys.Link, sys.Unlink, sys.Rename, sys.CreateExclusive};
  const RenameResult result = RenameInFolder(t.Folder(), "a.mp3", "b.mp3", calls);
  EXPECT_EQ(result.Error, EIO);
  // The reported name is compared with what the folder really holds, because a later put-back
  // depends on it.
  EXPECT_EQ(result.Stranded, leftover());
  EXPECT_EQ(PutBackLeftover(dir->Fd(), result.Stranded), "a.mp3");
  EXPECT_EQ(ReadFile(t.Path() / "a.mp3"), Bytes{1});

  // A name that only looks alike, and one whose own name was taken meanwhile, stay.
  WriteFile(t.Path() / ".x.corvane-move-1-z", {2});
  EXPECT_EQ(PutBackLeftover(dir->Fd(), ".x.corvane-move-1-z"), ".x.corvane-move-1-z");
  // Strands the file once more. a.mp3 is then created with other content, so putting the file back
  // would replace that new file.
  const RenameResult again = RenameInFolder(t.Folder(), "a.mp3", "b.mp3", calls);
  WriteFile(t.Path() / "a.mp3", {3});
  EXPECT_EQ(PutBackLeftover(dir->Fd(), again.Stranded), again.Stranded);
  EXPECT_EQ(ReadFile(t.Path() / again.Stranded), Bytes{1});
}

// Another program creates the file's own name while the file is under its temporary name, so
// that the rename can go neither on nor back (here the target is a second link of the file,
// as the same name is on a file system that ignores case).
int RaceForOwnName(int dirFd, const char* from, const char* to) {
  if (std::string(from).find(".corvane-") != std::string::npos && std::string(to) == "a.mp3") {
    const int fd = ::openat(dirFd, to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      EXPECT_EQ(::write(fd, "theirs", 6), 6);
      ::close(fd);
    }
  }
  return SystemRenameCalls().RenameNoReplace(dirFd, from, to);
}

// The file is moved aside, cannot go on because b.mp3 exists, and cannot go back because the racer
// took a.mp3. Numbered names are tried next: "a (1).mp3" is taken, so the file ends as "a
// (2).mp3". LeftAs reports that visible name, while Stranded is for a file still under its
// temporary name.
TEST(RenameInFolder, AFileThatCanGoNeitherOnNorBackIsLeftUnderAFreeVisibleName) {
  const RenameCalls& sys = SystemRenameCalls();
  const RenameCalls calls{RaceForOwnName, sys.Link, sys.Unlink, sys.Rename, sys.CreateExclusive};
  TempDir t;
  WriteFile(t.Path() / "a.mp3", {1});
  fs::create_hard_link(t.Path() / "a.mp3", t.Path() / "b.mp3");
  WriteFile(t.Path() / "a (1).mp3", {2});  // taken already: never replaced
  const RenameResult result = RenameInFolder(t.Folder(), "a.mp3", "b.mp3", calls);
  EXPECT_EQ(result.Error, EEXIST);
  EXPECT_EQ(result.LeftAs, "a (2).mp3");
  EXPECT_EQ(result.Stranded, "");
  EXPECT_EQ(Names(t.Path()), (std::set<std::string>{"a.mp3", "a (1).mp3", "a (2).mp3", "b.mp3"}));
  EXPECT_EQ(ReadFile(t.Path() / "a.mp3"), test::ToBytes("theirs"));
  EXPECT_EQ(ReadFile(t.Path() / "a (1).mp3"), Bytes{2});
  // Sharing the inode with b.mp3 shows that this is the original file, moved and not copied.
  EXPECT_EQ(Inode(t.Path() / "a (2).mp3"), Inode(t.Path() / "b.mp3"));
}

// The number goes before the last dot, so "Song.Live.MP3" keeps ".MP3" and its case. A dot at the
// very start begins no extension: ".mp3" becomes ".mp3 (1)".
TEST(NumberedName, KeepsTheExtensionAfterTheNumber) {
  const struct {
    std::string name, numbered;
  } cases[] = {{"song.mp3", "song (1).mp3"},
               {"Song.Live.MP3", "Song.Live (1).MP3"},
               {"noext", "noext (1)"},
               {".mp3", ".mp3 (1)"}};
  for (const auto& c : cases)
    EXPECT_EQ(NumberedName(c.name, 1), c.numbered) << c.name;
  EXPECT_EQ(NumberedName("song.mp3", 12), "song (12).mp3");
}

}  // namespace
}  // namespace corvane::platform
