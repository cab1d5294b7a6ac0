// ID3v2 text frames decoded by their encoding byte: every character kept, and the same text
// as the log shows it in Windows-1251.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/FrameText.h"
#include "engine/TagReader.h"
#include "platform/CodePage.h"
#include "tests/support/Id3Fixture.h"

namespace corvane {
namespace {

using platform::Utf8ToCp1251;
using test::Bytes;
using test::Concat;
using test::ToBytes;
using test::Utf16;

// The last letter is the byte 0xFF, which also begins a little-endian byte-order mark, so the
// single-byte rows show that no mark is looked for there.
const std::string kPesnya = "\xCF\xE5\xF1\xED\xFF";  // "Песня" in Windows-1251
const Bytes kLeBom{0xFF, 0xFE};
const Bytes kBeBom{0xFE, 0xFF};

TEST(TagReaderTextTest, DecodeByEncoding) {
  struct Row {
    const char* name;
    unsigned char encoding;
    Bytes text;
    std::string expected;
  };
  // Without a mark, encoding 1 is little-endian and encoding 2 big-endian; a mark overrides either
  // and is not part of the text. What is incomplete at the very end is dropped, be it half a unit,
  // a lead surrogate (0x3D 0xD8 is 0xD83D) or a cut UTF-8 sequence, because a frame may be cut
  // there. A bad byte with text after it becomes "?" instead. Terminators stay in, so ending the
  // text at a zero is up to the caller.
  const std::vector<Row> rows = {
      {"0: bytes as they are", 0, ToBytes(kPesnya + "\xFF\xFE"), kPesnya + "\xFF\xFE"},
      {"unknown encoding: bytes as they are", 7, ToBytes(std::string("S\0\xE9", 3)),
       std::string("S\0\xE9", 3)},
      {"1: little-endian BOM", 1, Concat({kLeBom, Utf16(u"Song", false)}), "Song"},
      {"1: big-endian BOM", 1, Concat({kBeBom, Utf16(u"Song", true)}), "Song"},
      {"1: no BOM reads little-endian", 1, Utf16(u"Song", false), "Song"},
      {"1: Cyrillic", 1, Concat({kLeBom, Utf16(u"Песня", false)}), kPesnya},
      {"1: euro sign maps", 1, Concat({kBeBom, Utf16(u"5\u20AC", true)}), "5\x88"},
      {"1: characters Windows-1251 lacks", 1, Concat({kLeBom, Utf16(u"日本", false)}), "??"},
      {"1: pair outside the BMP is one '?'", 1, Concat({kLeBom, Utf16(u"a\U0001F600b", false)}),
       "a?b"},
      {"1: NUL terminator stays", 1, Concat({kLeBom, Utf16(std::u16string(u"Hi\0", 3), false)}),
       std::string("Hi\0", 3)},
      {"1: odd trailing byte dropped", 1, Concat({kLeBom, Utf16(u"Hi", false), {'x'}}), "Hi"},
      {"1: lead surrogate at the end dropped", 1,
       Concat({kLeBom, Utf16(u"Hi", false), {0x3D, 0xD8}}), "Hi"},
      {"1: BOM only", 1, kLeBom, ""},
      {"1: half a BOM", 1, {0xFF}, ""},
      {"2: big-endian without BOM", 2, Utf16(u"Песня", true), kPesnya},
      {"2: big-endian BOM dropped", 2, Concat({kBeBom, Utf16(u"Song", true)}), "Song"},
      {"2: little-endian BOM honoured", 2, Concat({kLeBom, Utf16(u"Song", false)}), "Song"},
      {"3: Cyrillic", 3, ToBytes("Песня"), kPesnya},
      {"3: characters Windows-1251 lacks", 3, ToBytes("日本"), "??"},
      {"3: NUL terminator stays", 3, ToBytes(std::string("Hi\0", 3)), std::string("Hi\0", 3)},
      {"3: cut sequence at the end dropped", 3, ToBytes(std::string("Пе") + "\xD1"), "\xCF\xE5"},
      {"3: cut three-byte sequence dropped", 3, ToBytes(std::string("a") + "\xE6\x97"), "a"},
      {"3: malformed byte inside is '?'", 3, ToBytes("a\xFFz"), "a?z"},
      {"3: byte-order mark dropped", 3, ToBytes("\xEF\xBB\xBFSong"), "Song"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(Utf8ToCp1251(DecodeFrameText(row.encoding, row.text)), row.expected) << row.name;
}

TEST(TagReaderTextTest, KeepsEveryCharacter) {
  struct Row {
    const char* name;
    unsigned char encoding;
    Bytes text;
    std::string expected;  // UTF-8
  };
  // A trail surrogate without its lead, 0xDC00 here, becomes "?" even at the end, unlike a lead
  // one, whose other half may have been cut off. In "a\xFF\xC3z" the 0xC3 starts a sequence that
  // "z" cannot continue: it counts as one bad byte and the "z" is kept. Zero-width space and
  // U+FEFF are dropped inside the text as well, but the soft hyphen stays.
  const std::vector<Row> rows = {
      {"0: Windows-1251 bytes", 0, ToBytes(kPesnya + "\x88"), "Песня€"},
      {"0: Latin-1 bytes read as Windows-1251", 0, ToBytes("Bj\xF6rk"), "Bjцrk"},
      {"1: letters outside Windows-1251", 1, Concat({kLeBom, Utf16(u"Björk 日本", false)}),
       "Björk 日本"},
      {"1: pair outside the BMP", 1, Concat({kLeBom, Utf16(u"a\U0001F600b", false)}),
       "a\U0001F600b"},
      {"1: unpaired surrogate", 1, Concat({kLeBom, Utf16(u"a", false), {0x00, 0xDC}}), "a?"},
      {"1: invisible format characters dropped", 1,
       Concat({kLeBom, Utf16(u"a\u200Bb\uFEFFc\u00AD", false)}), "abc\u00AD"},
      {"2: Greek", 2, Utf16(u"Ελλάδα", true), "Ελλάδα"},
      {"3: CJK", 3, ToBytes("日本の歌"), "日本の歌"},
      {"3: malformed bytes", 3, ToBytes("a\xFF\xC3z"), "a??z"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(DecodeFrameText(row.encoding, row.text), row.expected) << row.name;
}

// The cut at the window end counts bytes; a character it splits is dropped.
TEST(TagReaderTextTest, CutAtWindowEnd) {
  // The filler frame takes 10 + 390 = 400 of the window's 512 bytes. Of the 112 left, the header
  // of the tested frame uses 10 and the encoding byte 1, which leaves 101 for text. Changing 390
  // by one would make that number even, and the two-byte characters would no longer be split.
  const auto window = [](const Bytes& frame) {
    Bytes tag = test::Id3v2({test::Frame("XXXX", Bytes(390, 'f')), frame}, 3, 522);
    // The range starts after the tag header, since the search expects the first frame at the start
    // of the window. Each body below is long enough to run past byte 522, so the cut falls inside
    // its text.
    return Bytes(tag.begin() + 10, tag.begin() + 522);
  };
  struct Row {
    const char* name;
    Bytes body;  // encoding byte and text
    std::string expected;
  };
  // 101 text bytes fit: BOM + 49 units + half a unit; 50 two-byte UTF-8 characters + 1 byte.
  const std::u16string utf16(60, u'ж');
  std::string utf8;
  for (int i = 0; i < 60; ++i)
    utf8 += "ж";
  // In Windows-1251 "ж" is the single byte 0xE6, so the length of the expected string is the
  // number of characters that survived. The little-endian row has one fewer because its mark uses
  // two of the bytes.
  const std::vector<Row> rows = {
      {"UTF-16 split unit", Concat({{1}, kLeBom, Utf16(utf16, false)}), std::string(49, '\xE6')},
      {"UTF-16BE split unit", Concat({{2}, Utf16(utf16, true)}), std::string(50, '\xE6')},
      {"UTF-8 split sequence", Concat({{3}, ToBytes(utf8)}), std::string(50, '\xE6')},
  };
  for (const Row& row : rows) {
    const Bytes w = window(test::Frame("TIT2", row.body));
    // The size in the frame header still claims the full body, more than the window holds, so
    // FindFrameText has to stop at the window's end and not trust that size.
    EXPECT_EQ(Utf8ToCp1251(FindFrameText("TIT2", w)), row.expected) << row.name;
  }
}

}  // namespace
}  // namespace corvane
