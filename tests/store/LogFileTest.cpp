/*
 * Checks the log's path from bytes to a list of lines and back: splitting, loading within a
 * budget, trimming and saving. The tests that touch files write into a temporary folder of their
 * own and compare what was loaded or stored. Splitting and saving depend on each other, because a
 * character that ends a line on loading must not reach the file from inside a line.
 */
#include "store/LogFile.h"

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/Id3Fixture.h"

namespace corvane::store {
namespace {

using Lines = std::vector<std::string>;

TEST(LogFile, SplitsAtEveryLineEndAndStopsAtNul) {
  const struct {
    std::string bytes;
    Lines lines;
  } rows[] = {
      {"", {}},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\r\n", {"a"}},  // a final line end adds no empty line
      {"a", {"a"}},
      {"\r\n", {""}},
      {"a\n\n", {"a", ""}},
      {"a\r\r\n", {"a", ""}},
      {"a\n\rb", {"a", "", "b"}},  // LF CR is two line ends
      {std::string("a\r\nb\0c\r\nd", 9), {"a", "b"}},
      {std::string("\0a", 2), {}},
      {"\xCF\xE0\xEF\xEA\xE0 x\r\n", {"\xCF\xE0\xEF\xEA\xE0 x"}},  // bytes as they are
  };
  test::TempDir dir;
  const std::string path = dir.Folder() + "corvane.log";
  for (const auto& row : rows) {
    EXPECT_EQ(SplitLogLines(row.bytes), row.lines) << "row with " << row.bytes.size() << " bytes";
    test::WriteFile(path, test::ToBytes(row.bytes));
    // A missing result is unequal to any list, so the empty row also proves that an empty file
    // loads as an empty list, not as a failure.
    EXPECT_EQ(LoadLogFile(path), row.lines) << "file with " << row.bytes.size() << " bytes";
  }
}

// A log far larger than any the program writes loads its newest whole lines only, within
// the read budget, so a start never fills memory with it.
TEST(LogFile, AHugeFileLoadsItsNewestLinesOnly) {
  test::TempDir dir;
  const std::string path = dir.Folder() + "corvane.log";
  std::string bytes;
  for (int i = 0; bytes.size() < 3 * kLogReadBudget; ++i)
    bytes += "line " + std::to_string(i) + "\r\n";
  const std::string last =
      "line " + std::to_string(std::count(bytes.begin(), bytes.end(), '\n') - 1);
  test::WriteFile(path, test::ToBytes(bytes));
  const auto lines = LoadLogFile(path);
  ASSERT_TRUE(lines.has_value());
  EXPECT_EQ(lines->back(), last);
  std::size_t kept = 0;
  for (const std::string& line : *lines) {  // whole lines only, none cut at the front
    // rfind with position 0 matches only at the start, so a line cut to "ne 7" would fail here.
    ASSERT_EQ(line.rfind("line ", 0), 0u) << line;
    kept += line.size() + 2;
  }
  EXPECT_LE(kept, 2 * kLogReadBudget);
  // Dropping a partial line at the front may leave less than the budget. A line here takes at most
  // 17 bytes ("line ", ten digits, CR LF), well within the 64 allowed.
  EXPECT_GE(kept, kLogReadBudget - 64);
}

TEST(LogFile, WhatCannotBeReadChangesNothing) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.Path() / "folder.log");
  EXPECT_FALSE(LoadLogFile(dir.Folder() + "missing.log").has_value());
  EXPECT_FALSE(LoadLogFile(dir.Folder() + "folder.log").has_value());
}

TEST(LogFile, SavesTheNewest500Lines) {
  Lines lines;
  for (int i = 1; i <= 520; ++i)
    lines.push_back("line " + std::to_string(i));
  TrimLog(lines);
  ASSERT_EQ(lines.size(), kLogLimit);
  EXPECT_EQ(lines.front(), "line 21");
  EXPECT_EQ(lines.back(), "line 520");

  test::TempDir dir;
  const std::string path = dir.Folder() + "corvane.log";
  ASSERT_TRUE(SaveLogFile(path, lines));
  std::string expected;
  for (int i = 21; i <= 520; ++i)
    expected += "line " + std::to_string(i) + "\r\n";
  EXPECT_EQ(test::ReadFile(path), test::ToBytes(expected));
  EXPECT_EQ(LoadLogFile(path), lines);

  Lines short_list = {"a", "b"};
  TrimLog(short_list);
  EXPECT_EQ(short_list, (Lines{"a", "b"}));
}

TEST(LogFile, AClearedLogIsSavedEmpty) {
  test::TempDir dir;
  const std::string path = dir.Folder() + "corvane.log";
  test::WriteFile(path, test::ToBytes("old\r\nlines\r\n"));
  // Skipping the write for an empty list would bring the old lines back at the next load.
  ASSERT_TRUE(SaveLogFile(path, {}));
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST(LogFile, LineEndsAndNulInsideALineAreWrittenAsSpaces) {
  test::TempDir dir;
  const std::string path = dir.Folder() + "corvane.log";
  // Written raw, these would load as a, b, c, d and e, and the NUL would end the log there. With
  // spaces, four lines stay four, the empty one included.
  const Lines lines = {"a\rb", "c\nd", std::string("e\0f", 3), ""};
  ASSERT_TRUE(SaveLogFile(path, lines));
  EXPECT_EQ(test::ReadFile(path), test::ToBytes("a b\r\nc d\r\ne f\r\n\r\n"));
  EXPECT_EQ(LoadLogFile(path)->size(), lines.size());
}

}  // namespace
}  // namespace corvane::store
