// How ID3v1 fields and ID3v2 frames of encoding 0 become text: Windows-1251, ISO-8859-1, or
// chosen per file over all of its single-byte fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/SingleByteText.h"
#include "engine/TagReader.h"
#include "tests/support/Id3Fixture.h"
#include "tests/support/MemorySource.h"

namespace corvane {
namespace {

using test::Bytes;
using test::Concat;
using E = SingleByteEncoding;

// "title|artist" as ReadTags gives them (UTF-8), or "none".
std::string Read(const Bytes& file, E encoding, int tagOrder) {
  test::MemorySource source(file);
  NamingOptions options;
  options.TagOrder = tagOrder;
  options.SingleByteText = encoding;
  const TagResult r = ReadTags(source, options);
  return r.Found ? r.Info.Title + "|" + r.Info.Artist : "none";
}

// The same single-byte bytes as an ID3v1 tag (order 0) and as v2.3 frames of encoding 0
// (order 1); each row gives the texts for Windows-1251, ISO-8859-1 and automatic.
TEST(TagReaderSingleByteTest, EachEncodingForEachTagKind) {
  struct Row {
    const char* name;
    std::string title, artist;  // bytes
    std::string cp1251, latin1, automatic;
  };
  const std::vector<Row> rows = {
      {"Latin-1 accents", "J\xF3ga", "Bj\xF6rk", "Jуga|Bjцrk", "Jóga|Björk", "Jóga|Björk"},
      {"Windows-1251 Cyrillic", "\xC3\xF0\xF3\xEF\xEF\xE0 \xEA\xF0\xEE\xE2\xE8", "\xCA\xE8\xED\xEE",
       "Группа крови|Кино", "Ãðóïïà êðîâè|Êèíî", "Группа крови|Кино"},
      {"ASCII is the same in each", "Song", "Band", "Song|Band", "Song|Band", "Song|Band"},
      // The title alone ties (one-letter words say nothing); the artist decides for both.
      {"the whole file decides", "\xC0 bout de souffle", "Fran\xE7oise Hardy",
       "А bout de souffle|Franзoise Hardy", "À bout de souffle|Françoise Hardy",
       "À bout de souffle|Françoise Hardy"},
      {"a tie is Windows-1251", "\xC0 la", "", "А la|", "À la|", "А la|"},
      {"Windows-1252 signs in Latin-1", "Caf\xE9 \x80", "", "Cafй Ђ|", "Café €|", "Café €|"},
  };
  for (const Row& row : rows) {
    const Bytes v1 = Concat({test::Audio(200), test::Id3v1(row.title, row.artist)});
    const Bytes v23 = Concat(
        {test::Id3v2({test::TextFrame("TIT2", row.title), test::TextFrame("TPE1", row.artist)}, 3,
                     600),
         test::Audio(200)});
    for (const auto& [file, order] : {std::pair{v1, 0}, std::pair{v23, 1}}) {
      EXPECT_EQ(Read(file, E::Windows1251, order), row.cp1251) << row.name << ", " << order;
      EXPECT_EQ(Read(file, E::Latin1, order), row.latin1) << row.name << ", " << order;
      EXPECT_EQ(Read(file, E::Automatic, order), row.automatic) << row.name << ", " << order;
    }
  }
}

// Frames in UTF-16 or UTF-8 keep their text whatever the choice, and do not sway it; the
// whole-tag walk and the window's fields are decoded together.
TEST(TagReaderSingleByteTest, UnicodeFramesStayAndAllWalksShareTheChoice) {
  const Bytes utf16 = Concat({{1, 0xFF, 0xFE}, test::Utf16(u"Песня", false)});
  const Bytes v23 = Concat(
      {test::Id3v2({test::Frame("TIT2", utf16), test::TextFrame("TPE1", "Bj\xF6rk")}, 3, 600),
       test::Audio(200)});
  for (E e : {E::Windows1251, E::Latin1, E::Automatic})
    EXPECT_EQ(Read(v23, e, 1).substr(0, 11), "Песня|") << static_cast<int>(e);
  EXPECT_EQ(Read(v23, E::Automatic, 1), "Песня|Björk");

  NamingOptions options;
  options.TagOrder = 1;
  options.ReadId3v24And22 = true;
  options.SingleByteText = E::Automatic;
  const Bytes v24 = Concat({test::Id3v2({test::Frame24("APIC", Bytes(900, 1)),
                                         test::Frame24("TIT2", {0, 'J', 0xF3, 'g', 'a'}),
                                         test::Frame24("TPE1", {0, 'B', 'j', 0xF6, 'r', 'k'})},
                                        4, 0, 0, 941),
                            test::Audio(200)});
  test::MemorySource source(v24);
  const TagResult r = ReadTags(source, options);
  EXPECT_EQ(r.Info.Title + "|" + r.Info.Artist, "Jóga|Björk");
}

TEST(TagReaderSingleByteTest, ChoiceOverTexts) {
  struct Row {
    std::vector<std::string_view> texts;
    E expected;
  };
  const std::vector<Row> rows = {
      {{}, E::Windows1251},
      {{"ASCII only", ""}, E::Windows1251},
      {{"\xC4\xC4\xD2"}, E::Windows1251},           // "ДДТ"; as Latin-1 "ÄÄÒ"
      {{"Mot\xF6rhead"}, E::Latin1},                // as Windows-1251 "Motцrhead"
      {{"\xC1\xE8-2 feat. Band"}, E::Windows1251},  // "Би-2": Latin words beside
      {{"\xDE\xFA og \xE9g", "Sigur R\xF3s", "\xC1g\xE6tis byrjun"},
       E::Latin1},                 // "Þú og ég" alone: 1251
      {{"\xE8"}, E::Windows1251},  // one letter: a tie
  };
  for (const Row& row : rows)
    EXPECT_EQ(ChooseSingleByte(row.texts), row.expected) << (row.texts.empty() ? "" : row.texts[0]);
}

}  // namespace
}  // namespace corvane
