#include "engine/NameBuilder.h"

#include <gtest/gtest.h>

#include "platform/CodePage.h"

namespace corvane {
namespace {

using platform::Cp1251ToUtf8;

enum Flag : unsigned { kNum = 1, kAuthor = 2, kDir = 4, kCase = 8 };

NamingOptions Options(unsigned flags) {
  NamingOptions o;
  o.Numbering = flags & kNum;
  o.AddAuthor = flags & kAuthor;
  o.DirAsAuthor = flags & kDir;
  o.FixCase = flags & kCase;
  return o;
}

// Texts are UTF-8, as the builder takes and gives them.
struct Row {
  unsigned flags;
  std::string title, artist, folder, number;
  std::size_t count;
  std::string expected;
};

TEST(BuildName, BuildsNumberAuthorTitleInOrder) {
  const std::string music = "C:\\Music\\best Metallica\\";
  const Row rows[] = {
      {kNum, "Jump in the fire", "METALLICA", music, "1", 1, "01 - Jump in the fire.mp3"},
      {kNum | kAuthor, "Jump in the fire", "METALLICA", music, "1", 1,
       "01 - METALLICA - Jump in the fire.mp3"},
      {kNum | kAuthor | kDir, "Jump in the fire", "", music, "1", 1,
       "01 - best Metallica - Jump in the fire.mp3"},
      {kNum | kAuthor | kCase, "Jump in the fire", "METALLICA", "/any/", "1", 1,
       "01 - Metallica - Jump In The Fire.mp3"},
      {0, "Jump in the fire", "METALLICA", "/any/", "1", 1, "Jump in the fire.mp3"},
      // The artist wins over the folder; the folder without AddAuthor is ignored.
      {kAuthor | kDir, "T", "A", music, "1", 1, "A - T.mp3"},
      {kDir, "T", "", music, "1", 1, "T.mp3"},
      {kAuthor, "T", "", music, "1", 1, "T.mp3"},
      // Linux folders end in '/'; surrounding blanks of the folder and its last part go.
      {kAuthor | kDir, "T", "", " /home/u/ Rock \\ ", "1", 1, "Rock - T.mp3"},
      {kAuthor | kDir, "T", "", "Rock", "1", 1, "Rock - T.mp3"},
      {kAuthor | kDir, "T", "", "C:\\", "1", 1, "C_ - T.mp3"},
      {kAuthor | kDir, "T", "", "/", "1", 1, "T.mp3"},
      {kAuthor | kDir, "T", "", "", "1", 1, "T.mp3"},
      // Blank artist: an empty author part, then the leading blank is trimmed away.
      {kAuthor, "T", "   ", music, "1", 1, "- T.mp3"},
      {kAuthor, "", "ABBA", music, "1", 1, "ABBA -.mp3"},
      {kNum | kAuthor, "  Song\t", " ABBA ", music, "3", 12, "03 - ABBA - Song.mp3"},
      {0, "", "", music, "1", 1, ".mp3"},
      {kNum, " ", "", music, "1", 1, "01 -.mp3"},
  };
  for (const Row& r : rows) {
    const std::string got =
        BuildName(r.title, r.artist, r.folder, r.number, r.count, Options(r.flags));
    EXPECT_EQ(got, r.expected) << "title [" << r.title << "] artist [" << r.artist << "] folder ["
                               << r.folder << "]";
  }
}

TEST(BuildName, NumberWidthFollowsTheCountButNeverCuts) {
  const struct {
    std::string number;
    std::size_t count;
    std::string prefix;
  } rows[] = {
      {"7", 150, "007"}, {"7", 9, "07"},      {"12", 5, "12"},      {"123", 5, "123"},
      {"1", 100, "001"}, {"100", 100, "100"}, {"7", 99, "07"},      {"5", 1000, "0005"},
      {"7", 0, "07"},    {"", 1, "00"},       {"ab", 1000, "00ab"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(BuildName("T", "", "/", r.number, r.count, Options(kNum)), r.prefix + " - T.mp3")
        << "number " << r.number << " count " << r.count;
  }
}

TEST(BuildName, ReplacesForbiddenCharactersAndCollapsesUnderscores) {
  const struct {
    std::string title, expected;
  } rows[] = {
      {"AC/DC: Live?", "AC_DC_ Live_.mp3"},
      {"Mr. Big", "Mr_ Big.mp3"},
      {"a_._b", "a_b.mp3"},
      {"*.*", "_.mp3"},
      {"a\\b", "a_b.mp3"},
      {"___x____", "_x_.mp3"},
      {"x.mp3", "x_mp3.mp3"},
      // Other characters stay, control characters inside the name included.
      {"a<b>|\"c\"", "a<b>|\"c\".mp3"},
      {std::string("a\tb\0c", 5), std::string("a\tb\0c.mp3", 9)},
  };
  for (const auto& r : rows)
    EXPECT_EQ(BuildName(r.title, "", "/", "1", 1, Options(0)), r.expected) << r.title;
}

TEST(BuildName, FixCaseCapitalisesEachWordInWindows1251) {
  const struct {
    std::string title, expected;
  } rows[] = {
      {"don't stop", "Don't Stop.mp3"},
      {"3rd stone", "3Rd Stone.mp3"},
      {"rock-n-roll", "Rock-N-Roll.mp3"},
      {"ДДТ - ЧТО ТАКОЕ ОСЕНЬ", "Ддт - Что Такое Осень.mp3"},
      {"ёлка ЁЛКА", "Ёлка Ёлка.mp3"},
      {"snake_case word", "Snake_Case Word.mp3"},
      {"x.y", "X_Y.mp3"},
      // Ukrainian and Belarusian letters are neither mapped nor word characters.
      {"їжак ІВАН ўсё", "їЖак ІВан ўСё.mp3"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(BuildName(r.title, "", "/", "1", 1, Options(kCase)), r.expected) << r.title;
  }
}

// Letters outside Windows-1251 stay, continue words and are cased by ICU; the rules above
// hold for every Windows-1251 character, so its 255 non-NUL characters come out as they went
// in, in UTF-8.
TEST(BuildName, KeepsLettersOutsideWindows1251) {
  const struct {
    unsigned flags;
    std::string title, artist, folder, number;
    std::size_t count;
    std::string expected;
  } rows[] = {
      {kNum | kAuthor, "Jóga", "Björk", "/", "4", 9, "04 - Björk - Jóga.mp3"},
      {kAuthor | kDir, "Jóga", "", "/music/Sigur Rós/", "1", 1, "Sigur Rós - Jóga.mp3"},
      {0, "日本の歌", "", "/", "1", 1, "日本の歌.mp3"},
      {0, "Ελλάδα: ύμνος?", "", "/", "1", 1, "Ελλάδα_ ύμνος_.mp3"},
      {kCase, "ÉTÉ À PARIS", "", "/", "1", 1, "Été À Paris.mp3"},
      {kCase, "ΚΑΛΗΜΕΡΑ κόσμε", "", "/", "1", 1, "Καλημερα Κόσμε.mp3"},
      // A combining mark continues its word; a digraph starts a word in title case.
      {kCase, "jo\u0301ga ǆungla", "", "/", "1", 1, "Jo\u0301ga ǅungla.mp3"},
      // Windows-1251 characters keep their own rules next to other letters.
      {kCase, "ÿїжак øЁЛКА", "", "/", "1", 1, "ŸїЖак Øёлка.mp3"},
      {kCase, "日本 rock", "", "/", "1", 1, "日本 Rock.mp3"},
      // The number is padded to a width in characters.
      {kNum, "T", "", "/", "３", 1, "0３ - T.mp3"},
      // Bytes that are not UTF-8 become '?' and then '_'.
      {0,
       "a\xFF\xFE"
       "b",
       "", "/", "1", 1, "a_b.mp3"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(BuildName(r.title, r.artist, r.folder, r.number, r.count, Options(r.flags)),
              r.expected)
        << r.title;
  }
}

// Every Windows-1251 character comes out of FixCase as the code page's own rules make it, as
// a word's first character and inside a word.
TEST(BuildName, FixCaseKeepsWindows1251RulesForEveryCharacter) {
  const auto lower = [](unsigned char c) -> unsigned char {
    if ((c >= 'A' && c <= 'Z') || (c >= 192 && c <= 223))
      return c + 32;
    return c == 168 ? 184 : c;
  };
  const auto upper = [](unsigned char c) -> unsigned char {
    if ((c >= 'a' && c <= 'z') || c >= 224)
      return c - 32;
    return c == 184 ? 168 : c;
  };
  std::string title, expected;
  for (int b = 33; b < 256; ++b) {
    const auto c = static_cast<unsigned char>(b);
    if (std::string_view("*./:?\\").find(static_cast<char>(c)) != std::string_view::npos)
      continue;
    title += std::string("a") + static_cast<char>(c) + " " + static_cast<char>(c) + " ";
    expected += std::string("A") + static_cast<char>(lower(c)) + " " +
                static_cast<char>(upper(lower(c))) + " ";
  }
  expected.pop_back();
  EXPECT_EQ(BuildName(Cp1251ToUtf8(title), "", "/", "1", 1, Options(kCase)),
            Cp1251ToUtf8(expected) + ".mp3");
}

}  // namespace
}  // namespace corvane
