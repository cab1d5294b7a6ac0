/*
 * Checks the settings file from raw bytes to single values and back. Bytes are first split into
 * lines, with limits on their number and length; separate readers then turn a line into a flag,
 * number, language or pattern, and matching writers produce such lines for saving. Lines are found
 * by position, so several tests guard against a value that would split its line and shift those
 * after it.
 */
#include "store/SettingsFile.h"

#include <sys/stat.h>

#include <climits>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/IoError.h"
#include "tests/support/Id3Fixture.h"
#include "tests/support/OpenDescriptors.h"

namespace corvane::store {
namespace {

using Lines = std::vector<std::string>;

// For failure messages only: bytes outside printable ASCII appear as a backslash and their decimal
// value, so CR becomes \13. The loop takes unsigned char so that bytes from 128 up do not turn
// negative.
std::string Printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s)
    out += c >= 32 && c < 127 ? std::string(1, static_cast<char>(c)) : "\\" + std::to_string(c);
  return out;
}

TEST(SettingsFile, SplitsLinesAtCrAndStopsAtCtrlZ) {
  // Literals are split after \x1a because a following b or c would be read as another hexadecimal
  // digit. The row of thirteen lines keeps twelve. In the last row "1" lies beyond the read limit,
  // so it never appears.
  const struct {
    std::string bytes;
    Lines lines;
  } rows[] = {
      {"", {}},
      {"c\r\n/music\r\n1\r\n", {"c", "/music", "1"}},
      {"a\rb", {"a", "b"}},        // lone CR ends a line; last line needs no end
      {"a\nb\r\n", {"a\nb"}},      // lone LF stays in the text
      {"a\r\n\nb", {"a", "\nb"}},  // only one LF after CR is skipped
      {"a\r\r\n", {"a", ""}},      // CR CR LF: an empty second line
      {"\r\n\r\n", {"", ""}},      //
      {"a\r\n\x1a"
       "b\r\n",
       {"a"}},  // Ctrl-Z ends the file
      {"ab\x1a"
       "cd\r\n",
       {"ab"}},                                                // ... also inside a line
      {"\x1a", {}},                                            //
      {std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},  // NUL is a byte like others
      {"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n13\r\n",
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}},
      // A line keeps 4 KB; the file is read up to 1 MB, as if it ended there.
      {std::string(5000, 'a') + "\r\n1", {std::string(4096, 'a'), "1"}},
      {std::string(kSettingsReadLimit + 10, '\0'), {std::string(4096, '\0')}},
      {"c\r\n" + std::string(kSettingsReadLimit, 'x') + "\r\n1\r\n", {"c", std::string(4096, 'x')}},
  };
  test::TempDir dir;
  const std::string path = dir.Folder() + "corvane.ini";
  for (const auto& row : rows) {
    // Only the first 40 bytes are printed, since some rows are about a megabyte long.
    EXPECT_EQ(SplitSettingsLines(row.bytes), row.lines)
        << "bytes: " << Printable(row.bytes.substr(0, 40));
    test::WriteFile(path, test::ToBytes(row.bytes));
    const auto read = ReadSettingsFile(path);
    // Even an empty file gives a value, an empty list; no value means that the file could not be
    // opened.
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, row.lines) << "file: " << Printable(row.bytes.substr(0, 40));
  }
}

TEST(SettingsFile, WhatCannotBeOpenedIsNoFile) {
  test::TempDir dir;
  const std::string missing = dir.Folder() + "missing.ini";
  const std::string folder = dir.Folder() + "folder.ini";
  const std::string fifo = dir.Folder() + "fifo.ini";  // would block a plain open
  std::filesystem::create_directory(folder);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // All three give no value instead of throwing; an exception is for a read that fails after
  // opening.
  for (const std::string& path : {missing, folder, fifo})
    EXPECT_FALSE(ReadSettingsFile(path).has_value()) << path;
}

TEST(SettingsFile, ReadFailureAfterOpeningClosesTheFileAndThrows) {
  // A regular file whose first read fails (EIO): page 0 of this process is not mapped.
  const std::size_t before = test::OpenDescriptors();
  EXPECT_THROW(ReadSettingsFile("/proc/self/mem"), platform::IoError);
  // An equal count shows that the descriptor was closed although the exception skipped the normal
  // return.
  EXPECT_EQ(test::OpenDescriptors(), before);
}

// Leading spaces, one sign, then decimal digits or hexadecimal ones after $ or 0x; anything left
// over rejects the whole text. So "-$10" is -16, while "12 " and a leading tab fail. $80000000 is
// out of range and does not wrap to INT_MIN.
TEST(SettingsFile, StrToIntTakesTheRunTimeLibraryForms) {
  const struct {
    const char* text;
    std::optional<int> value;
  } rows[] = {
      {"12", 12},
      {" 12", 12},
      {"12 ", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"+3", 3},
      {"-0", 0},
      {"-17", -17},
      {"007", 7},
      {"$1A", 26},
      {"0x1a", 26},
      {"0X1A", 26},
      {"-$10", -16},
      {"$", std::nullopt},
      {"0x", std::nullopt},
      {"1a", std::nullopt},
      {"one", std::nullopt},
      {"\t5", std::nullopt},
      {"- 3", std::nullopt},
      {"+", std::nullopt},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      {"2147483648", std::nullopt},
      {"$80000000", std::nullopt},
      {"99999999999999999999999", std::nullopt},
  };
  for (const auto& row : rows)
    EXPECT_EQ(StrToInt(row.text), row.value) << "text: \"" << row.text << '"';
}

// The three readers judge the same line differently. A flag looks only at the first character, so
// "10" and "1 " are true but " 1" is false. The others parse a number: a language is 1 for exactly
// 1 and otherwise 0, while a tag index keeps any number, even -1, and falls back to 0 for text
// that is not one.
TEST(SettingsFile, LineRules) {
  const struct {
    const char* line;
    bool flag;
    int language, tagIndex;
  } rows[] = {
      {"1", true, 1, 1},  {"0", false, 0, 0},  {"10", true, 0, 10},  {"01", false, 1, 1},
      {"", false, 0, 0},  {"7", false, 0, 7},  {"one", false, 0, 0}, {"-1", false, 0, -1},
      {"5", false, 0, 5}, {"$1", false, 1, 1}, {"1 ", true, 0, 0},   {" 1", false, 1, 1},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(SettingsFlag(row.line), row.flag) << "line: \"" << row.line << '"';
    EXPECT_EQ(SettingsLanguage(row.line), row.language) << "line: \"" << row.line << '"';
    EXPECT_EQ(SettingsTagIndex(row.line), row.tagIndex) << "line: \"" << row.line << '"';
  }
}

// Line 16 holds any pattern on one line of ASCII and gives it back as it was.
TEST(SettingsFile, PatternLineIsPercentEncodedUtf8) {
  const struct {
    std::string pattern, line;
  } rows[] = {
      {"", ""},
      {"[%n - ]%t", "%5B%25n%20-%20%5D%25t"},
      {"%y_a.b~Z9", "%25y_a.b~Z9"},
      {"Я 😀", "%D0%AF%20%F0%9F%98%80"},
      {std::string("a\r\n\x1a\0b", 6), "a%0D%0A%1A%00b"},
  };
  // Each row is checked both ways, so encoding and decoding cannot drift apart.
  for (const auto& row : rows) {
    EXPECT_EQ(PatternSettingsLine(row.pattern), row.line);
    EXPECT_EQ(SettingsPattern(row.line), row.pattern);
  }
  // Escapes that are not two hexadecimal digits stay; bytes that are not UTF-8 become '?'.
  EXPECT_EQ(SettingsPattern("%zz%4%%41%e2%82"), "%zz%4%A?");
  // At most the edit's 255 UTF-16 units, whole characters only.
  EXPECT_EQ(SettingsPattern(std::string(300, 'a')), std::string(255, 'a'));
  // Each smile takes two UTF-16 units. Of 130, only 127 fit (254 units); the next would need 256,
  // so it is dropped whole, not cut to half a pair.
  std::string smiles;
  for (int i = 0; i < 130; ++i)
    smiles += "%F0%9F%98%80";
  std::string kept;
  for (int i = 0; i < 127; ++i)
    kept += "\xF0\x9F\x98\x80";
  EXPECT_EQ(SettingsPattern(smiles), kept);
}

TEST(SettingsFile, WritesElevenCrLfLinesByteForByte) {
  const std::string folder = "/home/\xCC\xF3\xE7\xFB\xEA\xE0";  // "Музыка" in Windows-1251
  const Lines s = {DriveSettingsLine('C'),
                   FolderSettingsLine(folder),
                   FlagSettingsLine(false),
                   FlagSettingsLine(true),
                   FlagSettingsLine(true),
                   FlagSettingsLine(false),
                   FlagSettingsLine(true),
                   FlagSettingsLine(true),
                   "1",
                   FlagSettingsLine(true),
                   "-1"};
  const std::string expected =
      "c\r\n/home/\xCC\xF3\xE7\xFB\xEA\xE0\r\n0\r\n1\r\n1\r\n0\r\n1\r\n1\r\n1\r\n1\r\n-1\r\n";

  test::TempDir dir;
  const std::string path = dir.Folder() + "corvane.ini";
  // The old content is there to be replaced in full; any of it left in the file would fail the
  // byte comparison.
  test::WriteFile(path, test::ToBytes("old content that is longer than the new one\r\n"));
  ASSERT_TRUE(SaveSettingsFile(path, s));
  EXPECT_EQ(test::ReadFile(path), test::ToBytes(expected));

  const auto lines = ReadSettingsFile(path);
  ASSERT_TRUE(lines.has_value());
  ASSERT_EQ(lines->size(), 11u);
  // The folder returns as the same single bytes, with no conversion on the way out or in.
  EXPECT_EQ((*lines)[kFolderLine], folder);
  EXPECT_EQ(SettingsLanguage((*lines)[kLanguageLine]), 1);
  EXPECT_EQ(SettingsTagIndex((*lines)[kTagIndexLine]), -1);
}

// A CR would end the folder's line early and Ctrl-Z would end the file, so the path is cut before
// the first part that holds one: "/music/a\rb/c" becomes "/music".
TEST(SettingsFile, AFolderThatCannotStandOnOneLineIsStoredAsItsParent) {
  const struct {
    std::string folder, line;
  } rows[] = {
      {"/music/a\rb/c", "/music"},
      {"/music/a\x1a"
       "b",
       "/music"},
      {"/\rx", "/"},
      {"/music/a\nb", "/music/a\nb"},  // a lone LF reads back inside the line
  };
  for (const auto& row : rows) {
    const Lines s = {"/", FolderSettingsLine(row.folder), "1", "0", "0", "0", "1", "0", "0", "0",
                     "0"};
    const Lines lines = SplitSettingsLines(FormatSettings(s));
    ASSERT_EQ(lines.size(), 11u) << Printable(row.folder);
    EXPECT_EQ(lines[kFolderLine], row.line) << Printable(row.folder);
    // The line after the folder must still hold its own value; a CR let through would have pushed
    // it down by one.
    EXPECT_EQ(lines[kNumberingLine], "1") << Printable(row.folder);
  }
}

}  // namespace
}  // namespace corvane::store
