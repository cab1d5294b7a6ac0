/*
 * Runs a table of inputs through Trim: bytes up to 32, NUL included, go from both ends, inner
 * blanks stay, and all-blank text becomes empty.
 */
#include "engine/Trim.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(Trim, RemovesControlCharactersAndBlanksAtBothEnds) {
  const struct {
    std::string in, out;
  } rows[] = {
      {"  Intro  ", "Intro"},
      {std::string("Song\0", 5), "Song"},
      {"\t\r\n x y \x01", "x y"},
      {"   ", ""},
      {"", ""},
      {"\xA0"
       "a\xA0",
       "\xA0"
       "a\xA0"},  // 160 is above 32: kept
  };
  for (const auto& row : rows)
    EXPECT_EQ(Trim(row.in), row.out) << "input: " << row.in;
}

}  // namespace
}  // namespace corvane
