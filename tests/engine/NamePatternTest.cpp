#include "engine/NamePattern.h"

#include <gtest/gtest.h>

#include "engine/FileNaming.h"
#include "platform/CodePage.h"

namespace corvane {
namespace {

TagInfo Tags(std::string title, std::string artist, std::string album = "", std::string year = "",
             std::string disc = "") {
  TagInfo t;
  t.Title = std::move(title);
  t.Artist = std::move(artist);
  t.Album = std::move(album);
  t.Year = std::move(year);
  t.Disc = std::move(disc);
  return t;
}

std::string Name(const std::string& pattern, const TagInfo& tags, bool fixCase = false,
                 const std::string& number = "1", std::size_t count = 1,
                 const std::string& folder = "/music/best Metallica/") {
  NamingOptions o;
  o.FixCase = fixCase;
  o.Pattern = pattern;
  return BuildName(NamePattern(pattern), tags, folder, number, count, o);
}

TEST(NamePattern, BuildsNamesAsThePatternSays) {
  const TagInfo full = Tags("Jump in the fire", "METALLICA", "Greatest Hits", "1983", "1/2");
  const TagInfo noArtist = Tags("Jump in the fire", "");
  const TagInfo blankArtist = Tags("T", "   ");
  const struct {
    std::string pattern;
    TagInfo tags;
    std::string expected;
  } rows[] = {
      {"%n - %a - %t", full, "01 - METALLICA - Jump in the fire.mp3"},
      {"%y %b CD%c %d", full, "1983 Greatest Hits CD1 best Metallica.mp3"},
      // Optional parts drop out when a field in them is empty, and only then.
      {"[%n - ][%a - ]%t", noArtist, "01 - Jump in the fire.mp3"},
      {"[%a - ]%t", blankArtist, "T.mp3"},
      {"[(%y) ][%b - ]%t", noArtist, "Jump in the fire.mp3"},
      {"[%a (%y) - ]%t", Tags("T", "A"), "T.mp3"},
      {"[cover ]%t", noArtist, "cover Jump in the fire.mp3"},
      // Without brackets an empty field leaves its separator; the name's ends are trimmed.
      {"%a - %t", noArtist, "- Jump in the fire.mp3"},
      {"%t - %a", noArtist, "Jump in the fire -.mp3"},
      // A '[' without its ']' and a lone ']' are plain; brackets do not nest.
      {"[%a - %t", full, "[METALLICA - Jump in the fire.mp3"},
      {"%t]", full, "Jump in the fire].mp3"},
      {"[%a [%b] - ]%t", Tags("T", "A"), "- ]T.mp3"},
      {"[%a [%b] - ]%t", Tags("T", "A", "B"), "A [B - ]T.mp3"},
      // Unknown fields stay as written; %% is a percent sign, also before a field letter.
      {"%t %x %N %я 100%%", noArtist, "Jump in the fire %x %N %я 100%.mp3"},
      {"%%t %t%", noArtist, "%t Jump in the fire%.mp3"},
      {"[%]%t", noArtist, "[%]Jump in the fire.mp3"},
      // Field texts: what a file name may not hold becomes '_', full stops stay, spaces are
      // trimmed and collapsed, a tag's text ends at its NUL.
      {"%t", Tags("AC/DC: \"Live\"? <1> | *\\", ""), "AC_DC_ _Live__ _1_ _ __.mp3"},
      {"%a - %t", Tags("  Jump   in  the fire ", "Dr. Feelgood"),
       "Dr. Feelgood - Jump in the fire.mp3"},
      {"%t", Tags("A\tB\x7F\xC2\x85", ""), "A_B__.mp3"},
      {"%t", Tags(std::string("Title\0junk", 10), ""), "Title.mp3"},
      // The pattern's own text follows the same rule: it can never name a folder.
      {"%a/%t|x", full, "METALLICA_Jump in the fire_x.mp3"},
      // The name's ends lose spaces and full stops; what is left may be nothing.
      {" ..%t.. ", noArtist, "Jump in the fire.mp3"},
      {"%b", noArtist, ""},
      {"[%b]", full, "Greatest Hits.mp3"},
      {"...[%b]", noArtist, ""},
      {"no field", full, ""},
      {"100%%", full, ""},
      // Year: the first four digits; disc: before "/".
      {"%y", Tags("T", "", "", "2004-05-06"), "2004.mp3"},
      {"%y", Tags("T", "", "", "c. 1999"), "1999.mp3"},
      {"[%y]%t", Tags("T", "", "", "unknown"), "T.mp3"},
      {"%c", Tags("T", "", "", "", " 2 / 3"), "2.mp3"},
      // Cyrillic and CJK stay whole; bytes that are not UTF-8 become '?' and so '_'.
      {"%a - %t", Tags("Что такое осень", "ДДТ"), "ДДТ - Что такое осень.mp3"},
      {"%a「%t」", Tags("東京の夜", "椎名"), "椎名「東京の夜」.mp3"},
      {"%t", Tags("a\xFF", ""), "a_.mp3"},
  };
  for (const auto& r : rows)
    EXPECT_EQ(Name(r.pattern, r.tags), r.expected) << "pattern [" << r.pattern << "]";
}

TEST(NamePattern, FixCaseCapitalisesFieldsNotThePatternsText) {
  const struct {
    std::string pattern;
    TagInfo tags;
    std::string expected;
  } rows[] = {
      {"%a - %t", Tags("jump in the fire", "METALLICA"), "Metallica - Jump In The Fire.mp3"},
      {"%a - %t", Tags("ЧТО ТАКОЕ ОСЕНЬ", "ДДТ"), "Ддт - Что Такое Осень.mp3"},
      {"live at %b: %t", Tags("don't stop", "", "rock-n-roll"),
       "live at Rock-N-Roll_ Don't Stop.mp3"},
      {"%d - %t", Tags("3rd stone", ""), "Best Metallica - 3Rd Stone.mp3"},
  };
  for (const auto& r : rows)
    EXPECT_EQ(Name(r.pattern, r.tags, true), r.expected) << "pattern [" << r.pattern << "]";
}

TEST(NamePattern, NumberIsPaddedAsNumberedNamesAre) {
  const struct {
    std::string number;
    std::size_t count;
    std::string expected;
  } rows[] = {{"7", 150, "007 T.mp3"},
              {"7", 9, "07 T.mp3"},
              {"12", 5, "12 T.mp3"},
              {"123", 5, "123 T.mp3"},
              {"", 1, "00 T.mp3"}};
  for (const auto& r : rows)
    EXPECT_EQ(Name("%n %t", Tags("T", ""), false, r.number, r.count), r.expected) << r.number;
}

// 255 bytes with the extension, cut where a character starts, never leaving a space or full
// stop before ".mp3".
TEST(NamePattern, LongNamesAreCutAtACharacterBoundary) {
  const auto repeat = [](const std::string& s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
      out += s;
    return out;
  };
  const struct {
    std::string title;
    std::string expected;  // without ".mp3"
  } rows[] = {
      {repeat("a", 300), repeat("a", 251)},
      {repeat("я", 200), repeat("я", 125)},         // 250 bytes: the 126th would end at 252
      {repeat("東", 100), repeat("東", 83)},        // 249 bytes
      {repeat("a", 250) + " b", repeat("a", 250)},  // the cut leaves a space at the end
      {"x" + repeat("😀", 70), "x" + repeat("😀", 62)},
  };
  for (const auto& r : rows) {
    const std::string got = Name("%t", Tags(r.title, ""));
    EXPECT_EQ(got, r.expected + ".mp3");
    EXPECT_LE(got.size(), 255u);
    EXPECT_TRUE(platform::IsValidUtf8(got));
  }
}

TEST(NamePattern, TellsWhatItNamesAndNumbers) {
  const struct {
    std::string pattern;
    bool empty, namesAField, numbers;
  } rows[] = {
      {"", true, false, false},         {"%t", false, true, false},
      {"[%n - ]%t", false, true, true}, {"%%n", false, false, false},
      {"plain", false, false, false},   {"[%n", false, true, true},
  };
  for (const auto& r : rows) {
    const NamePattern p(r.pattern);
    EXPECT_EQ(p.Empty(), r.empty) << r.pattern;
    EXPECT_EQ(p.NamesAField(), r.namesAField) << r.pattern;
    EXPECT_EQ(p.Numbers(), r.numbers) << r.pattern;
  }
}

// The pattern replaces the check boxes' names; the skip rules stay; a name that comes out
// empty leaves the file as a tag without title and artist does.
TEST(NamePattern, NameFileUsesThePatternAndItsSkipRules) {
  NamingOptions o;
  o.Numbering = o.AddAuthor = o.DirAsAuthor = true;
  o.ShortOnly = false;
  o.TrackFromTags = true;
  o.Pattern = "%n. [%a - ]%t";
  TagInfo tags = Tags("Song", "");
  tags.Track = "3/12";
  FileNaming named = NameFile("a.mp3", {true, tags}, "/m/Band/", 5, 20, o);
  EXPECT_EQ(named.What, FileNaming::Kind::Named);
  EXPECT_EQ(named.NewDisk, "03. Song.mp3");

  o.Pattern = "[%b]";
  EXPECT_EQ(NameFile("a.mp3", {true, tags}, "/m/", 1, 1, o).What, FileNaming::Kind::NothingToName);
  o.Pattern = "%t";
  EXPECT_EQ(NameFile("a.mp3", {true, Tags("", "")}, "/m/", 1, 1, o).What,
            FileNaming::Kind::NothingToName);
  o.ShortOnly = true;
  EXPECT_EQ(NameFile("a long old name.mp3", {true, tags}, "/m/", 1, 1, o).What,
            FileNaming::Kind::TooLong);
  EXPECT_EQ(NumbersFiles(o, NamePattern("%t")), false);
  EXPECT_EQ(NumbersFiles(o, NamePattern("")), true);
}

}  // namespace
}  // namespace corvane
