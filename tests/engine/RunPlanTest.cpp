/*
 * Builds small folders of generated mp3 files, has PlanRun read them into a RunPlan, and checks
 * what the plan predicts for each file. Several tests then hand the same plan to ExecuteRun and
 * compare the reported lines and the names on disk, since planning only reads and the run does the
 * renaming. Anything that should happen between the two, such as a file being replaced, is done
 * after PlanRun returns and before ExecuteRun starts. Tests that touch the disk each work in their
 * own TempDir; the one piece of file-level state is the read counter of the failing directory
 * listing.
 */
#include "engine/RunPlan.h"

#include "engine/RunExecute.h"

#include <dirent.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>

#include "platform/TemporaryName.h"
#include "tests/engine/FolderRunSupport.h"
#include "tests/support/ChildProcess.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;
using O = PlannedOutcome;

NamingOptions TrackOptions() {
  NamingOptions o = PlainOptions();
  o.Numbering = o.TrackFromTags = o.ShortOnly = true;
  o.TagOrder = 1;
  return o;
}

// Every outcome in one folder, in the selection's order; the plan renames nothing.
TEST(PlanRun, PredictsEachOutcomeAndRenamesNothing) {
  TempDir t;
  const fs::path p = t.Path();
  WriteFile(p / "Hi.mp3", V1File("Hi"));
  WriteFile(p / "a.mp3", V1File("Song"));
  WriteFile(p / "b.mp3", Audio(300));
  WriteFile(p / "c.mp3", V2File({TextFrame("TALB", "x")}));
  // The title X would give a short name, so the TooLong expected for this file comes from the name
  // it already has on disk.
  WriteFile(p / "dlongname.mp3", V1File("X"));
  WriteFile(p / "e.mp3", V1File("Taken"));
  fs::create_directory(p / "Taken.mp3");  // another program's name, not a file of the run
  WriteFile(p / "f.mp3", V1File("Song"));
  WriteFile(p / "g.mp3", V2File({TextFrame("TIT2", "A\tB")}));
  // A blocking open of a FIFO that has no writer would wait forever, so this file also shows that
  // planning does not hang on something that is not a regular file.
  ASSERT_EQ(::mkfifo((p / "i.mp3").c_str(), 0644), 0);
  // An ID3v1 tag is the last 128 bytes of a file. With 50 bytes there is no room to read one,
  // which gives ReadFailure, while the 300 bytes of b.mp3 can be read and merely hold no tag.
  WriteFile(p / "zz.mp3", Audio(50));
  WriteFile(p / "zzz.mp3", V1File("After"));  // after the failure: not in the plan
  const std::set<std::string> before = Names(p);
  const struct {
    const char* disk;
    O outcome;
    const char* newName;
  } rows[] = {
      {"Hi.mp3", O::Unchanged, "Hi.mp3"},
      {"a.mp3", O::Renamed, "Song.mp3"},
      {"b.mp3", O::NoTag, ""},
      {"c.mp3", O::NothingToName, ""},
      {"dlongname.mp3", O::TooLong, ""},
      {"e.mp3", O::TargetTaken, "Taken.mp3"},
      {"f.mp3", O::SameTarget, "Song.mp3"},
      {"g.mp3", O::NameNotAllowed, "A\tB.mp3"},
      {"i.mp3", O::CannotOpen, ""},
      {"zz.mp3", O::ReadFailure, ""},
  };
  // A selection fixes the order, so rows[i] can be compared with files[i]. The order also decides
  // outcomes: a.mp3 claims Song.mp3 first, and f.mp3, which wants the same name, becomes
  // SameTarget.
  SelectionList selection;
  for (const auto& r : rows)
    selection.push_back({r.disk, true});
  selection.push_back({"zzz.mp3", true});
  NamingOptions o = PlainOptions();
  o.ShortOnly = true;

  const RunPlan plan = PlanRun(t.Folder(), false, &selection, o);
  EXPECT_EQ(Names(p), before);
  ASSERT_EQ(plan.Folders.size(), 1u);
  const std::vector<PlannedFile>& files = plan.Folders[0].Files;
  ASSERT_EQ(files.size(), std::size(rows));
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(rows[i].disk);
    EXPECT_EQ(files[i].DiskName(), rows[i].disk);
    EXPECT_EQ(files[i].Outcome(), rows[i].outcome);
    EXPECT_EQ(files[i].NewName(), rows[i].newName);
    // Each row has an outcome of its own, so each count is 1. A second row with an outcome already
    // in the table would break this check.
    EXPECT_EQ(plan.Count(rows[i].outcome), 1u);
  }
  // Each file opened is known by the identity it had when its tag was read.
  for (const PlannedFile& f : files) {
    struct stat st {};
    ASSERT_EQ(::lstat((p / std::string(f.DiskName())).c_str(), &st), 0);
    // A file that could not be opened keeps the default id. The one whose read failed, zz.mp3, was
    // opened and so has its real id.
    const platform::NodeId expected =
        f.Outcome() == O::CannotOpen ? platform::NodeId{} : platform::NodeId{st.st_dev, st.st_ino};
    EXPECT_EQ(f.Id(), expected) << f.DiskName();
  }
  EXPECT_EQ(files[1].Title(), "Song");
  EXPECT_TRUE(files[1].TagFound());
  EXPECT_FALSE(files[2].TagFound());
  // c.mp3 has only an album frame: its tag counts as found although it offers nothing to build a
  // name from.
  EXPECT_TRUE(files[3].TagFound());
  // The file that failed is counted too: ten rows, with only zzz.mp3 left out.
  EXPECT_EQ(plan.FileCount, files.size());
  ASSERT_TRUE(plan.Failure);
  EXPECT_EQ(plan.Failure->Message, "I/O error 131");
  EXPECT_EQ(plan.Failure->Path, t.Folder() + "zz.mp3");
}

// Names freed and taken by earlier renames of the same folder count.
TEST(PlanRun, JudgesEachRenameAgainstTheFolderAsItWillBe) {
  // The titles form a chain: a.mp3 wants b.mp3, and b.mp3 wants c.mp3. Taken b first, both moves
  // work; taken a first, b.mp3 is still occupied when a.mp3 is judged, and only the second move
  // works.
  TempDir t;
  WriteFile(t.Path() / "a.mp3", V1File("b"));
  WriteFile(t.Path() / "b.mp3", V1File("c"));
  const struct {
    SelectionList order;
    O a, b;
  } rows[] = {
      {{{"b.mp3", true}, {"a.mp3", true}}, O::Renamed, O::Renamed},  // b.mp3 is free by then
      {{{"a.mp3", true}, {"b.mp3", true}}, O::TargetTaken, O::Renamed},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.order[0].DiskName);
    const RunPlan plan = PlanRun(t.Folder(), false, &r.order, PlainOptions());
    // Keyed by disk name because the two rows list the files in opposite orders, so an index would
    // mean a different file in each.
    std::map<std::string, O> outcome;
    for (const PlannedFile& f : plan.Folders[0].Files)
      outcome[std::string(f.DiskName())] = f.Outcome();
    EXPECT_EQ(outcome["a.mp3"], r.a);
    EXPECT_EQ(outcome["b.mp3"], r.b);
  }
}

// Compares the texts, flags and outcome of two planned files; Stamp, Id and Failure are not part
// of it.
bool SameFile(const PlannedFile& a, const PlannedFile& b) {
  return a.DiskName() == b.DiskName() && a.Text() == b.Text() && a.Title() == b.Title() &&
         a.Artist() == b.Artist() && a.Track() == b.Track() && a.NewName() == b.NewName() &&
         a.NewDiskName() == b.NewDiskName() && a.TagFound() == b.TagFound() &&
         a.Outcome() == b.Outcome() && a.CaseOnly() == b.CaseOnly();
}

// A file's texts and stamp read back as given, whatever their sizes, whether the files share a
// block or each has its own, and in copies that outlive the files they were taken from.
TEST(PlannedFile, KeepsEveryTextAndStampAsGiven) {
  // 70,000 bytes is more than a 16-bit length can hold. The explicit length 3 keeps the NUL and
  // the b after it; without it the string would end at "a".
  const std::string longTitle(70'000, 't'), longArtist(300, 'a'), nul("a\0b", 3);
  const std::string longName = longTitle + ".mp3";
  const platform::FileStamp usual{{2049, 1'234'567}, 4096, 1'700'000'000'123'456'789};
  const platform::FileStamp extreme{
      {~dev_t(0), ~ino_t(0)}, INT64_MAX, INT64_MIN};  // far from the block's first stamp
  const platform::FileStamp beforeEpoch{{1, 0}, 0, -5};
  using F = PlannedFile::Fields;
  const F named{"a.mp3", "a.mp3", "Song", "Band", "3/12", "Band - Song.mp3", "Band - Song.mp3", ""};
  // One letter in two encodings: D0 96 in UTF-8 and C6 in Windows-1251. In the row above, the
  // paired names are equal, so fields swapped with each other would show only here.
  const F cyrillic{"\xD0\x96.mp3", "\xC6.mp3", "\xD0\x96", "", "", "\xC6.mp3", "\xD0\x96.mp3", ""};
  const F bare{"b.mp3", "b.mp3", "", "", "", "", "", ""};
  const F failed{"c.mp3", "c.mp3", "", "", "", "", "", "Read beyond end of file"};
  const F longTexts{"d.mp3", "d.mp3", longTitle, longArtist, nul, longName, longName, ""};
  // Nearly all texts are empty, so the one that is set must be found behind a row of zero-length
  // ones.
  const F newOnly{"", "", "", "", "", "", "x.mp3", ""};
  const struct {
    O outcome;
    bool tagFound, caseOnly;
    platform::FileStamp stamp;
    F fields;
  } rows[] = {
      {O::Renamed, true, false, usual, named},
      {O::Renamed, true, true, extreme, cyrillic},
      {O::CannotOpen, false, false, {}, bare},
      {O::Unreadable, false, false, beforeEpoch, failed},
      {O::NameNotAllowed, true, false, usual, longTexts},
      {O::Renamed, true, false, usual, newOnly},
  };
  // Checks one planned file against rows[i], field by field. It is used for files from a batch,
  // for copies and for a moved file, so all of them have to meet the same expectations. Id must be
  // the one inside the stamp.
  const auto same = [&](const PlannedFile& f, std::size_t i) {
    SCOPED_TRACE(i);
    const auto& r = rows[i];
    EXPECT_EQ(f.DiskName(), r.fields.DiskName);
    EXPECT_EQ(f.Text(), r.fields.Text);
    EXPECT_EQ(f.Title(), r.fields.Title);
    EXPECT_EQ(f.Artist(), r.fields.Artist);
    EXPECT_EQ(f.Track(), r.fields.Track);
    EXPECT_EQ(f.NewName(), r.fields.NewName);
    EXPECT_EQ(f.NewDiskName(), r.fields.NewDiskName);
    EXPECT_EQ(f.Failure(), r.fields.Failure);
    EXPECT_EQ(f.TagFound(), r.tagFound);
    EXPECT_EQ(f.CaseOnly(), r.caseOnly);
    EXPECT_EQ(f.Outcome(), r.outcome);
    EXPECT_EQ(f.Stamp(), r.stamp);
    EXPECT_EQ(f.Id(), r.stamp.Id);
  };
  // The default size is run beside a tiny one. The long row alone holds over 210,000 bytes of text
  // (the 70,000-byte title and two names built from it), so it cannot fit a 64-byte block and
  // needs storage of its own size.
  for (const std::size_t blockBytes : {PlannedFileBatch::kBlockBytes, std::size_t(64)}) {
    SCOPED_TRACE(blockBytes);
    // Declared outside the inner scope, so that the batch and the files it gave are destroyed
    // before the copies are checked. The copies must therefore keep their texts alive by
    // themselves.
    std::vector<PlannedFile> copies;
    {
      PlannedFileBatch batch(blockBytes);
      for (const auto& r : rows)
        batch.Add(r.fields, r.tagFound, r.outcome, r.caseOnly, r.stamp);
      const std::vector<PlannedFile> files = batch.Take();
      ASSERT_EQ(files.size(), std::size(rows));
      for (std::size_t i = 0; i < files.size(); ++i)
        same(files[i], i);
      copies = files;
    }
    for (std::size_t i = 0; i < copies.size(); ++i)
      same(copies[i], i);
  }
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const auto& r = rows[i];
    // Built directly, without a batch, and then moved from: the texts must follow the file to its
    // new place.
    PlannedFile own(r.fields, r.tagFound, r.outcome, r.caseOnly, r.stamp);
    PlannedFile moved = std::move(own);
    same(moved, i);
  }
  const PlannedFile none;
  EXPECT_EQ(none.DiskName(), "");
  EXPECT_EQ(none.Stamp(), platform::FileStamp{});
}

// A tag text longer than any name keeps every byte the reader gives in the plan.
TEST(PlanRun, KeepsALongTagTextWhole) {
  TempDir t;
  std::string title;
  // The running number makes each stretch of the title different, so a lost, repeated or shifted
  // piece would show. The loop ends after "Song 38 " at 302 bytes, and the trailing space has to
  // survive as well.
  for (int i = 0; title.size() < 300; ++i)
    title += "Song " + std::to_string(i) + " ";
  WriteFile(t.Path() / "a.mp3", V2File({TextFrame("TIT2", title), TextFrame("TPE1", "Band")}));
  WriteFile(t.Path() / "b.mp3", V1File("Short"));
  NamingOptions o = PlainOptions();
  o.Numbering = true;
  const RunPlan plan = PlanRun(t.Folder(), false, nullptr, o);
  ASSERT_EQ(plan.Folders.size(), 1u);
  const std::vector<PlannedFile>& files = plan.Folders[0].Files;
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].Title(), title);
  EXPECT_EQ(files[0].Artist(), "Band");
  EXPECT_EQ(files[1].Title(), "Short");
  // The number follows the file's place in the folder: a.mp3, with its 302-byte title, uses up 01,
  // and b.mp3 gets 02.
  EXPECT_EQ(files[1].NewName(), "02 - Short.mp3");
}

// The pool's reads give the plan a sequential read gives, in a tree, with the run's order.
TEST(PlanRun, ParallelReadsGiveTheSequentialPlan) {
  TempDir t;
  for (const char* sub : {"", "one/", "one/deep/", "two/"}) {
    fs::create_directories(t.Path() / sub);
    // The files are mixed on purpose: f3.mp3 is bare audio, f5.mp3 has a tag without a track, and
    // f6.mp3 has track 6. With 60 files in each of four folders, the threads have plenty of
    // chances to finish out of order.
    for (int k = 0; k < 60; ++k) {
      const std::string n = std::to_string(k);
      WriteFile(t.Path() / (std::string(sub) + "f" + n + ".mp3"),
                k % 7 == 3 ? Audio(300) : Mp3("T" + n, "A", k % 5 ? n : ""));
    }
  }
  NamingOptions o = TrackOptions();
  o.ShortOnly = false;
  o.AddAuthor = true;
  // The last argument is the number of threads; the plan made with one is the reference for the
  // others.
  const RunPlan one = PlanRun(t.Folder(), true, nullptr, o, 1);
  for (std::size_t threads : {2, 16}) {
    SCOPED_TRACE(threads);
    const RunPlan many = PlanRun(t.Folder(), true, nullptr, o, threads);
    // Sizes are asserted rather than expected, because the loops below index both plans by the
    // counts of the first.
    ASSERT_EQ(many.Folders.size(), one.Folders.size());
    EXPECT_EQ(many.Counts, one.Counts);
    for (std::size_t i = 0; i < one.Folders.size(); ++i) {
      EXPECT_EQ(FolderPath(many, i), FolderPath(one, i));
      EXPECT_EQ(many.Folders[i].SubtreeEnd, one.Folders[i].SubtreeEnd);
      ASSERT_EQ(many.Folders[i].Files.size(), one.Folders[i].Files.size());
      for (std::size_t k = 0; k < one.Folders[i].Files.size(); ++k)
        EXPECT_TRUE(SameFile(many.Folders[i].Files[k], one.Folders[i].Files[k])) << i << " " << k;
    }
  }
  // Folders start in the run's order, and their files come after those of their subfolders.
  std::vector<std::string> started, filesOf;
  // Cutting off the root's path leaves the root itself as an empty string and the others as
  // written in the list above, such as "one/deep/".
  for (std::size_t i = 0; i < one.Folders.size(); ++i)
    started.push_back(FolderPath(one, i).substr(t.Folder().size()));
  for (std::size_t i : FileOrder(one))
    filesOf.push_back(FolderPath(one, i).substr(t.Folder().size()));
  ASSERT_EQ(started.size(), 4u);
  EXPECT_EQ(started[0], "");
  EXPECT_EQ(filesOf.back(), "");
  // Position of s in v; a string that is absent gives v.size(), behind all others.
  const auto at = [&](const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) - v.begin();
  };
  EXPECT_LT(at(started, "one/"), at(started, "one/deep/"));
  EXPECT_LT(at(filesOf, "one/deep/"), at(filesOf, "one/"));
}

// A read failure in one subfolder of many ends the run there, however many folders the plan
// had listed by then: the later ones never start.
TEST(PlanRun, AReadFailureInATreeEndsTheRunAtThatFile) {
  for (int folders : {8, 70}) {
    SCOPED_TRACE(folders);
    TempDir t;
    for (int k = 0; k < folders; ++k) {
      const fs::path sub = t.Path() / ("s" + std::to_string(k));
      fs::create_directory(sub);
      WriteFile(sub / "a.mp3", V1File("A"));
      WriteFile(sub / "b.mp3", V1File("B"));
    }
    // Listed before the bad file is written, because that file has to go into the sixth folder in
    // this order. Adding it inside a subfolder leaves the listing of the root as it was.
    std::vector<std::string> order;  // the file system's order, as the run lists them
    for (const auto& e : fs::directory_iterator(t.Path()))
      order.push_back(e.path().filename().string());
    const std::size_t failing = 5;
    WriteFile(t.Path() / order[failing] / "x.mp3", Audio(50));
    NamingOptions o = PlainOptions();
    o.Numbering = true;
    std::vector<std::string> expected{"Process directory [" + t.Folder() + "]"};
    // Folders 0 to 5 are entered, the failing one included: x.mp3 comes after a.mp3 and b.mp3, so
    // those two are still renamed there. Numbers restart at 01 in each folder.
    for (std::size_t k = 0; k <= failing; ++k) {
      expected.push_back("Process directory [" + t.Folder() + order[k] + "/]");
      expected.push_back("File is renamed [a.mp3]->[01 - A.mp3]");
      expected.push_back("File is renamed [b.mp3]->[02 - B.mp3]");
    }
    const RunPlan plan = PlanRun(t.Folder(), true, nullptr, o);
    // The root and six subfolders make 7, with 12 renames among them, whether the tree has 8
    // subfolders or 70.
    EXPECT_EQ(plan.Folders.size(), failing + 2);
    EXPECT_EQ(plan.Count(O::Renamed), 2 * (failing + 1));
    std::vector<std::string> lines;
    EXPECT_THROW(ExecuteRun(plan, 1, [&](const std::string& l) { lines.push_back(l); }),
                 platform::IoError);
    EXPECT_EQ(lines, expected);
  }
}

// A listing that fails midway would leave files out and shift the numbers of the others:
// the run ends at that folder instead, renaming none of its files, and names the folder.
int listingReads = 0;
// Stands in for readdir, which returns null both at the end of a folder and on an error; only
// errno tells them apart. Of the five entries (three files, "." and ".."), three are delivered
// first, so at least one mp3 file has been listed when the failure comes.
struct dirent* FailTheFourthRead(DIR* dir) {
  if (++listingReads == 4) {
    errno = EIO;
    return nullptr;
  }
  return ::readdir(dir);
}

TEST(PlanRun, AFolderWhoseListingFailsEndsTheRunThere) {
  TempDir t;
  for (const char* n : {"a", "b", "c"})
    WriteFile(t.Path() / (std::string(n) + ".mp3"), V1File(std::string("T") + n));
  NamingOptions o = PlainOptions();
  o.Numbering = true;
  const platform::DirectoryCalls failing{FailTheFourthRead};
  PlanControl control;
  control.Listing = &failing;
  // The counter outlives a test, so it has to start from zero here for the fourth read to be the
  // one that fails. It is a plain int, and the plan below is made with one thread.
  listingReads = 0;
  const RunPlan plan = PlanRun(t.Folder(), false, nullptr, o, control, 1);
  // Exactly four: the listing is neither retried nor read further after the error.
  EXPECT_EQ(listingReads, 4);
  ASSERT_TRUE(plan.Failure);
  // The errno set by the failing read reaches the message; EIO is 5 on Linux.
  EXPECT_EQ(plan.Failure->Message, "I/O error 5");
  EXPECT_EQ(plan.Failure->Path, t.Folder());
  EXPECT_EQ(plan.FileCount, 0u);
  std::vector<std::string> lines;
  // Caught by hand instead of with EXPECT_THROW, because the message and the path of the exception
  // are checked too.
  try {
    ExecuteRun(plan, 1, [&](const std::string& l) { lines.push_back(l); });
    ADD_FAILURE() << "the run did not end at the listing's failure";
  } catch (const RunFailure& failure) {
    EXPECT_STREQ(failure.what(), "I/O error 5");
    EXPECT_EQ(failure.Path(), t.Folder());
  }
  EXPECT_EQ(lines, std::vector<std::string>{"Process directory [" + t.Folder() + "]"});
  EXPECT_EQ(Names(t.Path()), (std::set<std::string>{"a.mp3", "b.mp3", "c.mp3"}));
}

// A file an earlier run left under a temporary name is planned under its own name and put
// back only by the run, which says so; one whose own name another file took stays as it is.
TEST(PlanRun, LeftoversArePutBackByTheRunNotByThePlan) {
  const SelectionList selected = {{"a.mp3", true}, {"b.mp3", true}};
  // The cast gives both list elements one type; a bare nullptr beside a pointer would leave the
  // loop's list without a type to deduce.
  for (const SelectionList* selection : {static_cast<const SelectionList*>(nullptr), &selected}) {
    SCOPED_TRACE(selection ? "selection" : "whole folder");
    TempDir t;
    // Nothing else is called a.mp3, so this leftover can get its name back. The one for b.mp3
    // cannot, as a real b.mp3 is written below.
    const std::string left = platform::MakeTemporaryName("a.mp3", platform::TemporaryKind::Moving);
    const std::string blocked =
        platform::MakeTemporaryName("b.mp3", platform::TemporaryKind::Moving);
    WriteFile(t.Path() / left, V1File("A"));
    WriteFile(t.Path() / blocked, V1File("Lost"));
    WriteFile(t.Path() / "b.mp3", V1File("B"));
    const std::set<std::string> before = Names(t.Path());

    const RunPlan plan = PlanRun(t.Folder(), false, selection, PlainOptions());
    EXPECT_EQ(Names(t.Path()), before);
    ASSERT_EQ(plan.Folders.size(), 1u);
    EXPECT_EQ(plan.Folders[0].Leftovers, std::vector<std::string>{left});
    // The plan speaks of a.mp3 although the disk holds only its temporary name at this point, also
    // when the selection asks for a.mp3.
    std::map<std::string, std::string> planned;
    for (const PlannedFile& f : plan.Folders[0].Files)
      planned[std::string(f.DiskName())] = f.NewDiskName();
    EXPECT_EQ(planned,
              (std::map<std::string, std::string>{{"a.mp3", "A.mp3"}, {"b.mp3", "B.mp3"}}));

    std::vector<std::string> lines;
    ExecuteRun(plan, 1, [&](const std::string& l) { lines.push_back(l); });
    ASSERT_GE(lines.size(), 2u);
    // The name is given back ahead of the renames, since the planned rename to A.mp3 starts from
    // a.mp3.
    EXPECT_EQ(lines[1], "File is given its name back [" + left + "]->[a.mp3]");
    EXPECT_EQ(Names(t.Path()), (std::set<std::string>{"A.mp3", "B.mp3", blocked}));
    // The content shows that A.mp3 really is the file that had been left under the temporary name.
    EXPECT_EQ(ReadFile(t.Path() / "A.mp3"), V1File("A"));
  }
}

// Between plan and run, what lies under a planned name may change: only the very file the plan
// read is renamed, and nothing else is touched.
TEST(PlanRun, TheRunRenamesOnlyTheFileThePlanRead) {
  const auto file = [](const fs::path& sub) {  // as a tagger saves: new file, renamed over
    WriteFile(sub / "new", V1File("Other"));
    fs::rename(sub / "new", sub / "a.mp3");
  };
  // Appending keeps the inode and changes the size, so the file's identity alone would not reveal
  // this change.
  const auto rewritten = [](const fs::path& sub) {
    std::ofstream(sub / "a.mp3", std::ios::binary | std::ios::app) << "more";
  };
  const auto folder = [](const fs::path& sub) {
    fs::remove(sub / "a.mp3");
    fs::create_directory(sub / "a.mp3");
  };
  // Following the link would lead to the very file that was read; the rename is refused only if
  // the link itself is looked at.
  const auto linkToIt = [](const fs::path& sub) {
    fs::rename(sub / "a.mp3", sub / "kept.mp3");
    fs::create_symlink("kept.mp3", sub / "a.mp3");
  };
  const auto linkToFolder = [](const fs::path& sub) {
    fs::remove(sub / "a.mp3");
    fs::create_directory(sub / "d");
    fs::create_directory_symlink("d", sub / "a.mp3");
  };
  const auto folderLink = [](const fs::path& sub) {  // the same name in another folder
    fs::create_directory(sub.parent_path() / "copy");
    fs::copy_file(sub / "a.mp3", sub.parent_path() / "copy" / "a.mp3");
    fs::rename(sub, sub.parent_path() / "old");
    fs::create_directory_symlink("copy", sub);
  };
  // A rename keeps the inode, size and modification time, so the file still counts as the one
  // read. Its status change time may differ on many file systems and must not matter.
  const auto awayAndBack = [](const fs::path& sub) {
    fs::rename(sub / "a.mp3", sub.parent_path() / "a.mp3");
    fs::rename(sub.parent_path() / "a.mp3", sub / "a.mp3");
  };
  const struct {
    const char* change;
    std::function<void(const fs::path&)> make;
    bool renamed;
  } rows[] = {
      {"another file", file, false},
      {"rewritten in place", rewritten, false},
      {"an empty folder", folder, false},
      {"a link to the file", linkToIt, false},
      {"a link to a folder", linkToFolder, false},
      {"the folder, a link", folderLink, false},
      {"moved away and back", awayAndBack, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.change);
    TempDir t;
    const fs::path sub = t.Path() / "sub";
    fs::create_directory(sub);
    WriteFile(sub / "a.mp3", V1File("A"));
    const RunPlan plan = PlanRun(t.Folder(), true, nullptr, PlainOptions());
    ASSERT_EQ(plan.Count(O::Renamed), 1u);
    r.make(sub);
    // Taken after the change, so a refused rename is compared with the folder as the change left
    // it.
    const std::set<std::string> before = Names(sub);
    std::vector<std::string> lines;
    const RunSummary summary =
        ExecuteRun(plan, 1, [&](const std::string& l) { lines.push_back(l); });
    // One line for the root, one for sub and one for the file. A refused rename is reported and
    // counted in Failed; it does not throw.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2],
              r.renamed ? "File is renamed [a.mp3]->[A.mp3]" : "Cannot rename [a.mp3]>[A.mp3]");
    EXPECT_EQ(summary.Failed, r.renamed ? 0u : 1u);
    if (r.renamed)
      EXPECT_EQ(Names(sub), std::set<std::string>{"A.mp3"});
    else
      EXPECT_EQ(Names(sub), before);
  }
}

// The stop flag ends planning within the reads in hand, also when it is raised on a read-ahead
// thread in the middle of a batch; such a plan renames nothing. Progress rises to the files
// read.
TEST(PlanRun, StopsWithinTheReadsInHandAndReportsProgress) {
  TempDir t;
  // The bound checked below is 40 + 16 + 8 = 64 reads out of 600, so a plan that ignored the flag
  // would clearly exceed it.
  constexpr std::size_t kFiles = 600, kThreads = 8, kStopAt = 40;
  fs::create_directory(t.Path() / "sub");
  for (std::size_t k = 0; k < kFiles; ++k)
    WriteFile(t.Path() / (k % 2 ? "sub" : ".") / ("f" + std::to_string(k) + ".mp3"),
              V1File("T" + std::to_string(k)));
  const std::set<std::string> before = Names(t.Path());

  // Progress may be called from the reading threads, so the vector is filled under a lock, and the
  // stop flag is atomic for the same reason.
  std::mutex m;
  std::vector<std::size_t> reported;
  std::atomic<bool> stop{false};
  PlanControl control;
  control.Progress = [&](std::size_t read) {
    const std::lock_guard lock(m);
    reported.push_back(read);
  };
  const RunPlan whole = PlanRun(t.Folder(), true, nullptr, PlainOptions(), control, kThreads);
  EXPECT_FALSE(whole.Stopped);
  ASSERT_FALSE(reported.empty());
  EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
  EXPECT_EQ(reported.back(), kFiles);

  reported.clear();
  control.Stop = &stop;
  control.Progress = [&](std::size_t read) {
    const std::lock_guard lock(m);
    reported.push_back(read);
    if (read >= kStopAt)
      stop = true;
  };
  const RunPlan stopped = PlanRun(t.Folder(), true, nullptr, PlainOptions(), control, kThreads);
  EXPECT_TRUE(stopped.Stopped);
  // Folders planned before the stop are dropped, so no partial plan can reach the run.
  EXPECT_TRUE(stopped.Folders.empty());
  ASSERT_FALSE(reported.empty());
  // Reads in hand when the flag rose finish; none starts after it.
  EXPECT_LT(reported.back(), kStopAt + 16 + kThreads);
  std::vector<std::string> lines;
  const RunSummary summary =
      ExecuteRun(stopped, 1, [&](const std::string& l) { lines.push_back(l); });
  // The run passes the stop on in its summary and reports nothing, not even the line for the root
  // folder.
  EXPECT_TRUE(summary.Stopped);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(Names(t.Path()), before);

  // Raised before planning starts: nothing is read.
  reported.clear();
  // The flag is still true from the plan before, and this call relies on that.
  const RunPlan none = PlanRun(t.Folder(), true, nullptr, PlainOptions(), control, kThreads);
  EXPECT_TRUE(none.Stopped);
  EXPECT_TRUE(reported.empty());
}

}  // namespace
}  // namespace corvane::test
