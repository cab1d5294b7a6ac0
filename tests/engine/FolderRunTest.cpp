/*
 * Runs the folder renamer over small MP3 files built in temporary folders and compares its log
 * lines, and mostly also the names left on disk, with what the tags call for. A test writes its
 * files, adjusts the plain options and calls RunFolder, which returns the log in UTF-8; the test
 * of the run that ends early calls ProcessFolder with its own sink instead. Numbered runs work on
 * sorted names, so their logs are compared line by line in order. Unnumbered runs follow the file
 * system's order, so with several files the log is compared as a set or against a directory
 * listing taken beforehand. The tests share no state, and file bytes are read back where a rename
 * could have mixed up or replaced files.
 */
#include "engine/FolderRun.h"
#include "engine/RunPlan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/IoError.h"
#include "tests/engine/FolderRunSupport.h"
#include "tests/support/OpenDescriptors.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;
using platform::Utf8ToCp1251;
using Lines = std::vector<std::string>;

// Repeats the text as bytes, so n counts copies and not bytes: "я" takes two bytes in UTF-8, and
// 130 copies give 260. A count of zero or less gives an empty string.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i)
    out += s;
  return out;
}

// The first log line of an English run. Folder() ends with a slash, which is why tests can append
// "sub/" to it directly. Russian runs need their own wording in place of this.
std::string Started(const TempDir& t) {
  return "Process directory [" + t.Folder() + "]";
}

// Builds an ID3v2 text frame whose body opens with encoding byte 1, UTF-16 with a byte order mark,
// and then the mark itself. FF FE announces little-endian, so the text has to follow with the low
// byte first. It lets a title hold letters that Windows-1251 lacks.
Bytes Utf16Frame(const std::string& id, std::u16string_view text) {
  return Frame(id, Concat({{1, 0xFF, 0xFE}, Utf16(text, false)}));
}

// Applies one change to a fresh copy of the plain options, so a table row states just what
// differs. The parameter is a plain function pointer, so the lambda passed in must capture
// nothing.
NamingOptions With(void (*change)(NamingOptions&)) {
  NamingOptions o = PlainOptions();
  change(o);
  return o;
}

// One file in a folder of its own: what the run logs and what the file is called after.
TEST(ProcessFolder, DecidesEachFileByItsTag) {
  // 130 Windows-1251 characters fit a name; their 260 UTF-8 bytes do not.
  const std::string ya130 = Repeat("я", 130);
  // The ShortOnly rows pin the boundary: a file is left alone when its whole name, extension
  // included, is longer than the title plus 4. "track01.mp3" is 11 against 4 + 4 and stays, while
  // "Intro Song" allows 14 and the rename goes ahead. "track.mp3" is 9, and the title "Song" with
  // its NUL allows exactly 9, so equality still renames. Lengths are in characters:
  // "abcdefghi.mp3" is 13 against 5 + 4 for "Песни", though that title's 10 UTF-8 bytes would have
  // let it through.
  const struct {
    const char* label;
    NamingOptions options;
    std::string name;
    // Also the expected content at the end, since a run may change a file's name but not its
    // bytes.
    Bytes bytes;
    // Empty where the run passes over a file in silence, as with a v2 tag that has neither title
    // nor artist. That differs from a file with no tag, which gets a line of its own.
    std::vector<std::string> lines;  // after the folder line
    // Equal to the starting name in the rows where the rename is refused or not attempted.
    std::string after;               // the file's name at the end
  } rows[] = {
      {"v1 title",
       PlainOptions(),
       "a.mp3",
       V1File("Song", "ABBA"),
       {"File is renamed [a.mp3]->[Song.mp3]"},
       "Song.mp3"},
      {"numbered, with author",
       With([](NamingOptions& o) { o.Numbering = o.AddAuthor = true; }),
       "a.mp3",
       V1File("Song", "ABBA"),
       {"File is renamed [a.mp3]->[01 - ABBA - Song.mp3]"},
       "01 - ABBA - Song.mp3"},
      {"Russian lines",
       With([](NamingOptions& o) { o.Language = 0; }),
       "a.mp3",
       V1File("Song"),
       {"Файл переименован [a.mp3]->[Song.mp3]"},
       "Song.mp3"},
      {"Cyrillic title goes to disk in UTF-8",
       PlainOptions(),
       "a.mp3",
       V1File(Utf8ToCp1251("Песня")),
       {"File is renamed [a.mp3]->[Песня.mp3]"},
       "Песня.mp3"},
      {"unchanged name",
       PlainOptions(),
       "Song.mp3",
       V1File("Song"),
       {"File is renamed [Song.mp3]->[Song.mp3]"},
       "Song.mp3"},
      {"case-only change",
       PlainOptions(),
       "song.mp3",
       V1File("Song"),
       {"File is renamed [song.mp3]->[Song.mp3]"},
       "Song.mp3"},
      {"no tag", PlainOptions(), "a.mp3", Audio(300), {"[a.mp3] TAG dont found"}, "a.mp3"},
      {"no tag, Russian",
       With([](NamingOptions& o) { o.Language = 0; }),
       "a.mp3",
       Audio(300),
       {"[a.mp3] не найден \"TAG\""},
       "a.mp3"},
      {"v2 without title and artist",
       PlainOptions(),
       "a.mp3",
       V2File({TextFrame("TALB", "x")}),
       {},
       "a.mp3"},
      {"v2 blank title: a hidden name is refused",
       PlainOptions(),
       "a.mp3",
       V2File({TextFrame("TIT2", "  ")}),
       {"Cannot rename [a.mp3]>[.mp3]"},
       "a.mp3"},
      {"v2 blank title, numbered",
       With([](NamingOptions& o) { o.Numbering = true; }),
       "a.mp3",
       V2File({TextFrame("TIT2", "  ")}),
       {"File is renamed [a.mp3]->[01 -.mp3]"},
       "01 -.mp3"},
      {"ShortOnly: 11 > 4 + 4",
       With([](NamingOptions& o) { o.ShortOnly = true; }),
       "track01.mp3",
       V1File("Song"),
       {"Filename is longer then title [track01.mp3]>[Song]"},
       "track01.mp3"},
      {"ShortOnly: title long enough",
       With([](NamingOptions& o) { o.ShortOnly = true; }),
       "track01.mp3",
       V1File("Intro Song"),
       {"File is renamed [track01.mp3]->[Intro Song.mp3]"},
       "Intro Song.mp3"},
      {"ShortOnly: v2 title counts its NUL",
       With([](NamingOptions& o) { o.ShortOnly = true; }),
       "track.mp3",
       V2File({TextFrame("TIT2", std::string("Song\0", 5))}),
       {"File is renamed [track.mp3]->[Song.mp3]"},
       "Song.mp3"},
      {"ShortOnly: the NUL is not shown",
       With([](NamingOptions& o) { o.ShortOnly = true; }),
       "track01.mp3",
       V2File({TextFrame("TIT2", std::string("Song\0", 5))}),
       {"Filename is longer then title [track01.mp3]>[Song]"},
       "track01.mp3"},
      {"ShortOnly: artist, no title",
       With([](NamingOptions& o) { o.ShortOnly = true, o.Language = 0; }),
       "abcde.mp3",
       V1File("", "ABBA"),
       {"Имя файла длиннее заголовка [abcde.mp3]>[]"},
       "abcde.mp3"},
      {"control character in the new name",
       PlainOptions(),
       "a.mp3",
       V2File({TextFrame("TIT2", "A\tB")}),
       {"Cannot rename [a.mp3]>[A\tB.mp3]"},
       "a.mp3"},
      {"escape character in the new name",
       PlainOptions(),
       "a.mp3",
       V1File("A\x1B[31mB"),
       {"Cannot rename [a.mp3]>[A\x1B[31mB.mp3]"},
       "a.mp3"},
      {"delete character in the new name",
       PlainOptions(),
       "a.mp3",
       V1File("A\x7F"),
       {"Cannot rename [a.mp3]>[A\x7F.mp3]"},
       "a.mp3"},
      {"Windows-1251 byte 0x98, a C1 control character on disk",
       PlainOptions(),
       "a.mp3",
       V1File("A\x98"),
       {"Cannot rename [a.mp3]>[A\xC2\x98.mp3]"},
       "a.mp3"},
      {"line ends in the title keep the log line one line",
       PlainOptions(),
       "a.mp3",
       V2File({TextFrame("TIT2", "A\r\nB")}),
       {"Cannot rename [a.mp3]>[A  B.mp3]"},
       "a.mp3"},
      {"a line end in the disk name",
       PlainOptions(),
       "a\nb.mp3",
       Audio(300),
       {"[a b.mp3] TAG dont found"},
       "a\nb.mp3"},
      {"letters outside Windows-1251: on disk as they are, '?' in the log",
       With([](NamingOptions& o) { o.AddAuthor = true, o.TagOrder = 1; }),
       "a.mp3",
       V2File({Utf16Frame("TIT2", u"Jóga"), Utf16Frame("TPE1", u"Björk")}),
       {"File is renamed [a.mp3]->[Bj?rk - J?ga.mp3]"},
       "Björk - Jóga.mp3"},
      {"ShortOnly counts the title's characters",
       With([](NamingOptions& o) { o.ShortOnly = true, o.TagOrder = 1; }),
       "abcdefghi.mp3",
       V2File({Utf16Frame("TIT2", u"Песни")}),
       {"Filename is longer then title [abcdefghi.mp3]>[Песни]"},
       "abcdefghi.mp3"},
      {"ShortOnly counts the name's characters",
       With([](NamingOptions& o) { o.ShortOnly = true, o.TagOrder = 1; }),
       "日本の歌.mp3",
       V2File({Utf16Frame("TIT2", u"Song")}),
       {"File is renamed [????.mp3]->[Song.mp3]"},
       "Song.mp3"},
      {"control character outside Windows-1251",
       With([](NamingOptions& o) { o.TagOrder = 1; }),
       "a.mp3",
       V2File({Utf16Frame("TIT2", u"A\u0085B")}),
       {"Cannot rename [a.mp3]>[A?B.mp3]"},
       "a.mp3"},
      {"ID3v2.4 when not asked for",
       With([](NamingOptions& o) { o.TagOrder = 1; }),
       "a.mp3",
       Concat({Id3v2({TextFrame("TIT2", "Four")}, 4, 600), Audio(200)}),
       {"[a.mp3] TAG dont found"},
       "a.mp3"},
      {"ID3v2.4 asked for",
       With([](NamingOptions& o) { o.TagOrder = 1, o.ReadId3v24And22 = true; }),
       "a.mp3",
       Concat({Id3v2({TextFrame("TIT2", "Four")}, 4, 600), Audio(200)}),
       {"File is renamed [a.mp3]->[Four.mp3]"},
       "Four.mp3"},
      {"new name over 255 bytes on disk",
       PlainOptions(),
       "a.mp3",
       V2File({TextFrame("TIT2", Utf8ToCp1251(ya130))}),
       {"Cannot rename [a.mp3]>[" + ya130 + ".mp3]"},
       "a.mp3"},
  };
  // Rows run in one loop, so the trace label is what tells a failing row from the others.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    // A new folder for each row: many rows end with "Song.mp3", and a file left by an earlier row
    // would make the next rename fail.
    TempDir t;
    WriteFile(t.Path() / r.name, r.bytes);
    Lines expected{Started(t)};
    expected.insert(expected.end(), r.lines.begin(), r.lines.end());
    // Started() gives English wording, so the folder line is replaced for Russian rows before the
    // comparison.
    if (r.options.Language == 0)
      expected[0] = "Обработка каталога [" + t.Folder() + "]";
    EXPECT_EQ(RunFolder(t.Folder(), r.options), expected);
    // Comparing the whole set of names also catches a stray second file, such as a copy left under
    // the old name.
    EXPECT_EQ(Names(t.Path()), std::set<std::string>{r.after});
    EXPECT_EQ(ReadFile(t.Path() / r.after), r.bytes);
  }
}

// The extension is matched without regard to case and the new name gets a lower-case one, so
// "song.MP3" becomes "S1.mp3". "c.mp3.bak" shows that ".mp3" has to come last, and the folder
// "d.mp3" that a matching name is not enough.
TEST(ProcessFolder, TakesMp3ExtensionsInAnyCaseAndSkipsFolders) {
  TempDir t;
  WriteFile(t.Path() / "song.MP3", V1File("S1"));
  WriteFile(t.Path() / "b.Mp3", V1File("S2"));
  WriteFile(t.Path() / "c.mp3.bak", V1File("S3"));
  fs::create_directory(t.Path() / "d.mp3");
  WriteFile(t.Path() / "d.mp3" / "e.mp3", V1File("S4"));
  const Lines lines = RunFolder(t.Folder(), PlainOptions());
  // Stops the test on a wrong count, because the lines below index the first entry and step past
  // it.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], Started(t));
  // Without numbering the two files may come in either order, so their lines are compared as a
  // set.
  EXPECT_EQ(std::set<std::string>(lines.begin() + 1, lines.end()),
            (std::set<std::string>{"File is renamed [song.MP3]->[S1.mp3]",
                                   "File is renamed [b.Mp3]->[S2.mp3]"}));
  EXPECT_EQ(Names(t.Path()), (std::set<std::string>{"S1.mp3", "S2.mp3", "c.mp3.bak", "d.mp3"}));
  // The run was not recursive, so the file inside the folder keeps its name even though it has a
  // usable tag.
  EXPECT_EQ(Names(t.Path() / "d.mp3"), std::set<std::string>{"e.mp3"});
}

// Sorting depends on whether numbers really end up in the names, not on the Numbering option
// alone. A pattern overrides that option both ways: "%n. %t" sorts with Numbering off, and "%t"
// keeps the file system's order with it on.
TEST(ProcessFolder, NumberingSortsTheNamesElseKeepsTheFileSystemOrder) {
  // With a pattern, its %n numbers the files and "numbered" rests.
  const struct {
    const char* label;
    bool numbering;
    std::string pattern;
    std::string numbered;  // before the title, when the files are numbered
  } rows[] = {{"numbered", true, "", " - "},
              {"file system order", false, "", ""},
              {"pattern with %n", false, "%n. %t", ". "},
              {"pattern without %n", true, "%t", ""}};
  for (const auto& row : rows) {
    // Taken from the expected separator and not from row.numbering, which says the opposite in
    // both pattern rows.
    const bool numbering = !row.numbered.empty();
    SCOPED_TRACE(row.label);
    TempDir t;
    // The capital C tells a sort that ignores case from one by bytes: by bytes "C.mp3" would come
    // before "b.mp3", but it is expected second.
    for (const char* name : {"d.mp3", "C.mp3", "b.mp3"})
      WriteFile(t.Path() / name, V1File(std::string("T") + name[0]));
    NamingOptions o = PlainOptions();
    o.Numbering = row.numbering;
    o.Pattern = row.pattern;
    Lines expected{Started(t)};
    if (numbering) {
      // With the pattern "%n. %t" this makes "01. Tb.mp3", and with plain numbering "01 - Tb.mp3".
      // Three files still get two digits.
      expected.push_back("File is renamed [b.mp3]->[01" + row.numbered + "Tb.mp3]");
      expected.push_back("File is renamed [C.mp3]->[02" + row.numbered + "TC.mp3]");
      expected.push_back("File is renamed [d.mp3]->[03" + row.numbered + "Td.mp3]");
    } else {
      // Listed before the run, while the old names are still there. The expectation rests on the
      // run meeting the entries in the same order as this iterator does on an unchanged folder.
      for (const auto& e : fs::directory_iterator(t.Path())) {
        const std::string name = e.path().filename().string();
        expected.push_back("File is renamed [" + name + "]->[T" + name[0] + ".mp3]");
      }
    }
    EXPECT_EQ(RunFolder(t.Folder(), o), expected);
  }
}

// Names of letters that Windows-1251 lacks sort by those letters, not as ties of '?'.
TEST(ProcessFolder, NumberingSortsNamesByTheirOwnLetters) {
  TempDir t;
  // Created out of alphabetical order, so creation order cannot pass for sorting. Each title is
  // the Latin letter at the same place in its alphabet: α carries A and must get 01, γ carries C
  // and must get 03.
  const char* const greek[] = {"ζ", "β", "ε", "α", "δ", "γ"};
  const char* const titles[] = {"F", "B", "E", "A", "D", "C"};
  for (std::size_t i = 0; i < std::size(greek); ++i)
    WriteFile(t.Path() / (std::string(greek[i]) + ".mp3"), V1File(titles[i]));
  NamingOptions o = PlainOptions();
  o.Numbering = true;
  // The returned log is not checked, as it would show all six old names as "?.mp3"; the new names
  // on disk carry the proof.
  RunFolder(t.Folder(), o);
  EXPECT_EQ(Names(t.Path()), (std::set<std::string>{"01 - A.mp3", "02 - B.mp3", "03 - C.mp3",
                                                    "04 - D.mp3", "05 - E.mp3", "06 - F.mp3"}));
}

// A file that is not renamed still uses up its number. The third of ten has no tag, so 03 appears
// on no file and f04.mp3 becomes "04 - T4.mp3", not "03 - T4.mp3".
TEST(ProcessFolder, NumbersArePositionsInTheWholeSortedList) {
  TempDir t;
  for (int k = 1; k <= 10; ++k) {
    const std::string name = "f" + std::string(k < 10 ? "0" : "") + std::to_string(k) + ".mp3";
    WriteFile(t.Path() / name, k == 3 ? Audio(300) : V1File("T" + std::to_string(k)));
  }
  NamingOptions o = PlainOptions();
  o.Numbering = true;
  Lines expected{Started(t)};
  for (int k = 1; k <= 10; ++k) {
    const std::string n = std::string(k < 10 ? "0" : "") + std::to_string(k);
    expected.push_back(k == 3 ? "[f03.mp3] TAG dont found"
                              : "File is renamed [f" + n + ".mp3]->[" + n + " - T" +
                                    std::to_string(k) + ".mp3]");
  }
  EXPECT_EQ(RunFolder(t.Folder(), o), expected);
}

// The number's width follows the count of files: ten files get two digits, a hundred get three,
// from the first file on. So file 1 becomes "001 - T1.mp3".
TEST(ProcessFolder, AHundredFilesGetThreeDigits) {
  TempDir t;
  std::set<std::string> expected;
  for (int k = 1; k <= 100; ++k) {
    char name[32], after[32];
    std::snprintf(name, sizeof name, "n%03d.mp3", k);
    std::snprintf(after, sizeof after, "%03d - T%d.mp3", k, k);
    WriteFile(t.Path() / name, V1File("T" + std::to_string(k)));
    expected.insert(after);
  }
  NamingOptions o = PlainOptions();
  o.Numbering = true;
  // One folder line and a hundred file lines.
  EXPECT_EQ(RunFolder(t.Folder(), o).size(), 101u);
  EXPECT_EQ(Names(t.Path()), expected);
}

// A wanted name may be taken by a file that was there before the run or by one renamed earlier in
// the same run. In both cases the later file keeps its own name and the failure is logged.
TEST(ProcessFolder, NeverReplacesAnExistingFile) {
  {
    SCOPED_TRACE("target exists");
    TempDir t;
    WriteFile(t.Path() / "a.mp3", V1File("Song"));
    WriteFile(t.Path() / "Song.mp3", Audio(300));
    // Song.mp3 has no tag and never moves, so the rename is refused whichever of the two files
    // comes first; just the order of the lines can vary.
    const Lines lines = RunFolder(t.Folder(), PlainOptions());
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()),
              (std::set<std::string>{Started(t), "Cannot rename [a.mp3]>[Song.mp3]",
                                     "[Song.mp3] TAG dont found"}));
    EXPECT_EQ(ReadFile(t.Path() / "a.mp3"), V1File("Song"));
    EXPECT_EQ(ReadFile(t.Path() / "Song.mp3"), Audio(300));
  }
  {
    SCOPED_TRACE("two files build the same name");
    TempDir t;
    WriteFile(t.Path() / "a.mp3", Mp3("Same", "A", "1"));
    WriteFile(t.Path() / "b.mp3", Mp3("Same", "B", "1"));
    NamingOptions o = PlainOptions();
    // Both tags give track 1 and the same title, so both files want "01 - Same.mp3". Numbering
    // sorts them, which makes a.mp3 the certain winner and lets the log be compared in order.
    o.Numbering = o.TrackFromTags = true;
    o.TagOrder = 1;
    EXPECT_EQ(RunFolder(t.Folder(), o),
              (Lines{Started(t), "File is renamed [a.mp3]->[01 - Same.mp3]",
                     "Cannot rename [b.mp3]>[01 - Same.mp3]"}));
    // The artists differ, so the bytes tell which file got the name.
    EXPECT_EQ(ReadFile(t.Path() / "01 - Same.mp3"), Mp3("Same", "A", "1"));
    EXPECT_EQ(ReadFile(t.Path() / "b.mp3"), Mp3("Same", "B", "1"));
  }
}

TEST(ProcessFolder, TrackFromTagsTakesTheNumberBeforeASlash) {
  TempDir t;
  WriteFile(t.Path() / "a.mp3", Mp3("A", "", "05/12"));
  WriteFile(t.Path() / "b.mp3", Mp3("B", "", "/"));
  WriteFile(t.Path() / "c.mp3", Mp3("C", "", " 7 \\ 9"));
  WriteFile(t.Path() / "d.mp3", Mp3("D", "", "123"));
  // This file has just an ID3v1 tag, so its track comes from there. It shares 05 with a.mp3, which
  // does no harm because the titles differ.
  WriteFile(t.Path() / "e.mp3", Concat({Audio(200), Id3v1("E", "", 5)}));
  NamingOptions o = PlainOptions();
  o.Numbering = o.TrackFromTags = true;
  o.TagOrder = 1;
  EXPECT_EQ(
      RunFolder(t.Folder(), o),
      (Lines{Started(t), "File is renamed [a.mp3]->[05 - A.mp3]",
             "File is renamed [b.mp3]->[02 - B.mp3]", "File is renamed [c.mp3]->[07 - C.mp3]",
             "File is renamed [d.mp3]->[123 - D.mp3]", "File is renamed [e.mp3]->[05 - E.mp3]"}));
}

// With a selection the log follows the order of the list, not a sort. Entries marked false are
// passed over in silence; marked ones that are folders or no longer exist are logged and the run
// goes on.
TEST(ProcessFolder, ASelectionNamesTheFilesAndVisitsNoSubfolder) {
  TempDir t;
  WriteFile(t.Path() / "a.mp3", V1File("A"));
  WriteFile(t.Path() / "b.mp3", V1File("B"));
  fs::create_directory(t.Path() / "x.mp3");
  fs::create_directory(t.Path() / "sub");
  WriteFile(t.Path() / "sub" / "c.mp3", V1File("C"));
  // gone.mp3 was listed, then deleted before the run.
  const SelectionList selection = {
      {"x.mp3", true}, {"b.mp3", false}, {"a.mp3", true}, {"gone.mp3", true}, {"sub", true}};
  // Recursion is asked for here, yet c.mp3 in the subfolder stays as it was: the selection takes
  // precedence.
  EXPECT_EQ(RunFolder(t.Folder(), PlainOptions(), true, &selection),
            (Lines{Started(t), "Cannot open [x.mp3]", "File is renamed [a.mp3]->[A.mp3]",
                   "Cannot open [gone.mp3]", "Cannot open [sub]"}));
  EXPECT_EQ(Names(t.Path() / "sub"), std::set<std::string>{"c.mp3"});
  const SelectionList none = {{"b.mp3", false}};
  // With nothing marked, the folder line is still logged. A folder that does not exist gives no
  // lines at all, as the next check shows.
  EXPECT_EQ(RunFolder(t.Folder(), PlainOptions(), true, &none), Lines{Started(t)});
  EXPECT_EQ(RunFolder(t.Folder() + "missing/", PlainOptions(), true, &none), Lines{});
}

// Without the skip option, the first unreadable file throws IoError out of ProcessFolder. Renames
// made before it stay, and files after it are not touched.
TEST(ProcessFolder, AReadFailureEndsTheWholeRunAndKeepsWhatWasDone) {
  for (int tagOrder : {0, 1}) {
    SCOPED_TRACE(tagOrder);
    TempDir t;
    WriteFile(t.Path() / "a.mp3", V1File("A"));
    // An ID3v1 tag takes the last 128 bytes of a file, and this one has only 50, so the read
    // fails. By name it sorts between a.mp3 and z.mp3, leaving one file before the failure and one
    // after it.
    WriteFile(t.Path() / "x.mp3", Audio(50));
    WriteFile(t.Path() / "z.mp3", V1File("Z"));
    fs::create_directory(t.Path() / "sub");
    WriteFile(t.Path() / "sub" / "s.mp3", V1File("S"));
    WriteFile(t.Path() / "sub" / "short.mp3", Audio(50));
    NamingOptions o = PlainOptions();
    o.Numbering = true;
    o.TagOrder = tagOrder;
    // Counted before the run and compared after each exception, to show that unwinding closes what
    // the run had open.
    const std::size_t descriptors = OpenDescriptors();
    Lines lines;
    // RunFolder hands back its lines only on a normal return, so an exception would lose them.
    // This sink writes to a vector outside the try block and keeps what was logged up to the
    // failure.
    const LogSink sink = [&](const std::string& l) { lines.push_back(l); };
    try {
      ProcessFolder(t.Folder(), false, nullptr, o, sink);
      ADD_FAILURE() << "no IoError";
    } catch (const platform::IoError& e) {
      EXPECT_STREQ(e.what(), "I/O error 131");
    }
    EXPECT_EQ(lines, (Lines{Started(t), "File is renamed [a.mp3]->[01 - A.mp3]"}));
    EXPECT_EQ(Names(t.Path()), (std::set<std::string>{"01 - A.mp3", "x.mp3", "z.mp3", "sub"}));
    EXPECT_EQ(OpenDescriptors(), descriptors) << "a file or folder stayed open";

    // In a recursive run the failure in a subfolder also ends its parent's work.
    lines.clear();
    // Subfolders are handled before the files of their parent. In "sub", s.mp3 sorts before
    // short.mp3 and is renamed, then short.mp3 throws, so the parent's files are never reached and
    // z.mp3 keeps its name.
    EXPECT_THROW(ProcessFolder(t.Folder(), true, nullptr, o, sink), platform::IoError);
    EXPECT_EQ(lines, (Lines{Started(t), "Process directory [" + t.Folder() + "sub/]",
                            "File is renamed [s.mp3]->[01 - S.mp3]"}));
    EXPECT_EQ(Names(t.Path()), (std::set<std::string>{"01 - A.mp3", "x.mp3", "z.mp3", "sub"}));
    EXPECT_EQ(OpenDescriptors(), descriptors) << "a file or folder stayed open";
  }
}

// Broken downloads with "skip unreadable files": each is logged with the failure's message
// and the run goes on, in both tag orders and a tree; the plan marks them and plans no end.
TEST(ProcessFolder, SkippingUnreadableFilesLogsThemAndGoesOn) {
  // Of the four broken files, just the empty one gives a message that depends on the tag order, so
  // that message is the only expectation kept per row.
  struct Row {
    int tagOrder;
    const char* empty;  // the message for the file of 0 bytes
  };
  for (const Row row : {Row{0, "I/O error 131"}, Row{1, "Read beyond end of file"}}) {
    SCOPED_TRACE(row.tagOrder);
    TempDir t;
    WriteFile(t.Path() / "a.mp3", V1File("A"));
    WriteFile(t.Path() / "cut.mp3", Id3v2({TextFrame("TIT2", "Cut")}, 3, 300));  // tag, no audio
    WriteFile(t.Path() / "empty.mp3", {});
    // At 30 bytes this page is too short to hold an ID3v1 tag, so it counts as unreadable. A
    // longer file without a tag is reported as having none instead.
    WriteFile(t.Path() / "note.mp3", ToBytes("<html>Not found</html>\r\n\r\n\r\n\r\n"));
    WriteFile(t.Path() / "z.mp3", V1File("Z"));
    fs::create_directory(t.Path() / "sub");
    WriteFile(t.Path() / "sub" / "short.mp3", Audio(50));
    NamingOptions o = PlainOptions();
    o.Numbering = o.SkipUnreadable = true;
    o.TagOrder = row.tagOrder;

    // Planning leaves the disk as it was, so the run below still finds the original names.
    const RunPlan plan = PlanRun(t.Folder(), true, nullptr, o);
    EXPECT_FALSE(plan.Failure);
    // cut.mp3, empty.mp3 and note.mp3 here, and short.mp3 in the subfolder.
    EXPECT_EQ(plan.Count(PlannedOutcome::Unreadable), 4u);
    EXPECT_EQ(plan.Count(PlannedOutcome::ReadFailure), 0u);

    const std::size_t descriptors = OpenDescriptors();
    // Skipped files keep their places in the numbering: a.mp3 is first and three broken files
    // follow, so z.mp3 gets 05. The subfolder's lines come before those of the parent's files.
    EXPECT_EQ(
        RunFolder(t.Folder(), o, true),
        (Lines{Started(t), "Process directory [" + t.Folder() + "sub/]",
               "Cannot read [short.mp3]: I/O error 131", "File is renamed [a.mp3]->[01 - A.mp3]",
               "Cannot read [cut.mp3]: Read beyond end of file",
               std::string("Cannot read [empty.mp3]: ") + row.empty,
               "Cannot read [note.mp3]: I/O error 131", "File is renamed [z.mp3]->[05 - Z.mp3]"}));
    EXPECT_EQ(OpenDescriptors(), descriptors) << "a file or folder stayed open";
    EXPECT_EQ(Names(t.Path()), (std::set<std::string>{"01 - A.mp3", "cut.mp3", "empty.mp3",
                                                      "note.mp3", "05 - Z.mp3", "sub"}));
  }
  // The language changes the words around the failure, while the failure's own message stays in
  // English.
  TempDir t;
  WriteFile(t.Path() / "x.mp3", {});
  NamingOptions russian = PlainOptions();
  russian.Language = 0;
  russian.SkipUnreadable = true;
  EXPECT_EQ(RunFolder(t.Folder(), russian).back(), "Не удалось прочитать [x.mp3]: I/O error 131");
}

}  // namespace
}  // namespace corvane::test
