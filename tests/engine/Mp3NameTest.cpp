/*
 * Checks name against expected verdict row by row: only the text after the last full stop counts,
 * so "c.mp3.bak" fails while a bare ".mp3" passes.
 */
#include "engine/Mp3Name.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

TEST(IsMp3Name, TakesTheExtensionFromTheLastFullStopInAnyAsciiCase) {
  const struct {
    std::string name;
    bool mp3;
  } rows[] = {
      {"song.MP3", true},
      {"b.Mp3", true},
      {"c.mp3", true},
      {".mp3", true},
      {"a.b.mp3", true},
      {"c.mp3.bak", false},
      {"mp3", false},
      {"x.mp", false},
      {"x.mp33", false},
      {"x.mp3 ", false},
      {"x_mp3", false},
      {"", false},
      {"x.", false},
      {"\xD0\xBF.mP3", true},  // non-ASCII name, ASCII extension
      {"x.\xCC\xD0"
       "3",
       false},  // Cyrillic look-alikes of M and P
  };
  // EXPECT_EQ lets later rows run after a mismatch; the brackets show an empty name or trailing
  // blank.
  for (const auto& r : rows)
    EXPECT_EQ(IsMp3Name(r.name), r.mp3) << "[" << r.name << "]";
}

}  // namespace
}  // namespace corvane
