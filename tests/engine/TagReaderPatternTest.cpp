// Album, year and disc, read for a name pattern from every tag kind, and the names they give.
#include <gtest/gtest.h>

#include <string>

#include "engine/FileNaming.h"
#include "engine/TagReader.h"
#include "platform/CodePage.h"
#include "tests/support/Id3Fixture.h"
#include "tests/support/MemorySource.h"

namespace corvane {
namespace {

using test::Bytes;
using test::Concat;
using test::Frame;
using test::Frame22;
using test::Frame24;
using test::Id3v1;
using test::Id3v2;
using test::TextFrame;
using test::ToBytes;

// The pattern matters to reading as well as naming: with an empty one the album, year and disc are
// not read. "%t" uses none of them, yet it is enough to have them read.
NamingOptions Options(bool whole, int tagOrder, const std::string& pattern = "%t") {
  NamingOptions o;
  o.TagOrder = tagOrder;
  o.ReadId3v24And22 = whole;
  o.Pattern = pattern;
  o.ShortOnly = false;
  return o;
}

// "title|artist|album|year|disc" (UTF-8), or "none".
std::string Read(const Bytes& file, const NamingOptions& options) {
  test::MemorySource source(file);
  const TagResult r = ReadTags(source, options);
  // "none" means that no tag was accepted. An accepted tag without any of the five texts gives
  // "||||", so the two cases stay apart in the rows.
  if (!r.Found)
    return "none";
  return r.Info.Title + "|" + r.Info.Artist + "|" + r.Info.Album + "|" + r.Info.Year + "|" +
         r.Info.Disc;
}

Bytes Utf8(const std::string& text) {
  return Concat({{3}, ToBytes(text)});
}

// Encoding 1 needs a byte-order mark to settle the byte order; 0xFF 0xFE announces the
// little-endian units that follow.
Bytes Utf16(std::u16string_view text) {
  return Concat({{1, 0xFF, 0xFE}, test::Utf16(text, false)});
}

// Audio goes before an ID3v1 tag, which has to be the last 128 bytes of the file, and after an
// ID3v2 tag, where it leaves no ID3v1 tag at the end to be found instead.
Bytes Tail() {
  return test::Audio(300);
}

TEST(TagReaderPattern, ReadsAlbumYearAndDiscFromEveryTagKind) {
  const std::string cp1251Album = platform::Utf8ToCp1251("Лучшее");
  // With its header this frame takes 610 bytes, more than the whole 512-byte window, so a frame
  // behind it is reached only by the walk over the whole tag.
  const Bytes filler = Frame("PRIV", Bytes(600, 'x'));  // pushes what follows past the window
  // The texts are expected as stored: "1/2" keeps its total and "1997-09-22" its month and day,
  // since shortening them is left to the naming. TYER and TDRC both supply the year in version 3,
  // and the first one met is kept. ID3v1 has no place for a disc, so its last field is empty. The
  // 30-byte album fills its field and leaves no room for a terminator, so reading must stop at the
  // field's end and not run into the year.
  const struct {
    const char* label;
    Bytes file;
    bool whole;
    int tagOrder;
    std::string expected;
  } rows[] = {
      {"v1", Concat({Tail(), Id3v1("Song", "Band", cp1251Album, "1999")}), false, 0,
       "Song|Band|Лучшее|1999|"},
      {"v1, album of 30 bytes, year of 4",
       Concat({Tail(), Id3v1("S", "B", std::string(30, 'a'), "2001")}), false, 0,
       "S|B|" + std::string(30, 'a') + "|2001|"},
      {"v1, blank album", Concat({Tail(), Id3v1("S", "B", "   ", "")}), false, 0, "S|B|||"},
      {"v2.3 in the window",
       Concat({Id3v2({TextFrame("TIT2", "Song"), TextFrame("TPE1", "Band"),
                      Frame("TALB", Utf16(u"Альбом")), TextFrame("TYER", "1983"),
                      TextFrame("TPOS", "1/2")},
                     3, 600),
               Tail()}),
       false, 1, "Song|Band|Альбом|1983|1/2"},
      {"v2.3, Windows-1251 album, TDRC as year",
       Concat({Id3v2({TextFrame("TIT2", "S"), TextFrame("TALB", cp1251Album),
                      TextFrame("TDRC", "2004-05-06")},
                     3, 600),
               Tail()}),
       false, 1, "S||Лучшее|2004-05-06|"},
      {"v2.3 whole, the first year frame wins",
       Concat({Id3v2({TextFrame("TDRC", "2004"), TextFrame("TYER", "1999")}, 3, 600), Tail()}),
       true, 1, "|||2004|"},
      {"v2.3, album past the window, window only",
       Concat(
           {Id3v2({TextFrame("TIT2", "S"), filler, TextFrame("TALB", "Late")}, 3, 1200), Tail()}),
       false, 1, "S||||"},
      {"v2.3, album past the window, whole tag",
       Concat(
           {Id3v2({TextFrame("TIT2", "S"), filler, TextFrame("TALB", "Late")}, 3, 1200), Tail()}),
       true, 1, "S||Late||"},
      {"v2.4",
       Concat({Id3v2({Frame24("TIT2", Utf8("Jóga")), Frame24("TALB", Utf8("Homogenic")),
                      Frame24("TDRC", Utf8("1997-09-22")), Frame24("TPOS", Utf8("2/3"))},
                     4, 600),
               Tail()}),
       true, 1, "Jóga||Homogenic|1997-09-22|2/3"},
      {"v2.4 without the box", Concat({Id3v2({Frame24("TALB", Utf8("A"))}, 4, 600), Tail()}), false,
       1, "none"},
      {"v2.2",
       Concat({Id3v2({Frame22("TT2", Utf8("S")), Frame22("TAL", Utf8("Al")),
                      Frame22("TYE", Utf8("1975")), Frame22("TPA", Utf8("1"))},
                     2, 600),
               Tail()}),
       true, 1, "S||Al|1975|1"},
  };
  for (const auto& r : rows)
    EXPECT_EQ(Read(r.file, Options(r.whole, r.tagOrder)), r.expected) << r.label;
}

// Without a pattern nothing reads the fields, so nothing is read for them.
TEST(TagReaderPattern, FieldsStayEmptyWithoutAPattern) {
  const Bytes v1 = Concat({Tail(), Id3v1("S", "B", "Al", "1999")});
  const Bytes v23 =
      Concat({Id3v2({TextFrame("TALB", "Al"), TextFrame("TYER", "1999")}, 3, 600), Tail()});
  // Title and artist are read whatever the pattern is; only the added fields depend on it.
  EXPECT_EQ(Read(v1, Options(false, 0, "")), "S|B|||");
  // The tag is still accepted, which is why this is "||||" and not "none". The walk over the whole
  // tag and the window search are checked separately, as each has to leave the fields alone.
  EXPECT_EQ(Read(v23, Options(true, 1, "")), "||||");
  EXPECT_EQ(Read(v23, Options(false, 1, "")), "||||");
}

// The single-byte setting decodes these fields as it decodes the title.
TEST(TagReaderPattern, SingleByteSettingAppliesToTheNewFields) {
  // One byte shows which table was used: 0xF6 is "ö" in ISO-8859-1 and "ц" in Windows-1251, and
  // 0xF3 in the next tag is "ó" or "у".
  const Bytes v1 = Concat({Tail(), Id3v1("S", "B", "Bj\xF6rk", "1999")});
  const Bytes v23 =
      Concat({Id3v2({TextFrame("TIT2", "S"), TextFrame("TALB", "J\xF3ga")}, 3, 600), Tail()});
  NamingOptions o = Options(false, 0);
  o.SingleByteText = SingleByteEncoding::Latin1;
  EXPECT_EQ(Read(v1, o), "S|B|Björk|1999|");
  o.TagOrder = 1;
  EXPECT_EQ(Read(v23, o), "S||Jóga||");
  o.SingleByteText = SingleByteEncoding::Windows1251;
  EXPECT_EQ(Read(v23, o), "S||Jуga||");
}

// From the bytes of a file to its new name, for each tag kind.
TEST(TagReaderPattern, NamesFilesFromEveryFieldOfEachTagKind) {
  // A bracketed part goes away with its field: the version 2.4 row has no album, so "[%b - ]"
  // leaves nothing, not even the dash. The year is cut to four digits ("2004-05-06" gives 2004),
  // the disc loses its total ("2/2" gives CD2), and the colon in "Best: Of" becomes an underscore.
  const std::string pattern = "[%y - ][%b - ][CD%c - ]%a - %t";
  const struct {
    const char* label;
    Bytes file;
    bool whole;
    int tagOrder;
    std::string expected;
  } rows[] = {
      {"v1", Concat({Tail(), Id3v1("Song", "Band", "Album", "1999")}), false, 0,
       "1999 - Album - Band - Song.mp3"},
      {"v2.3",
       Concat({Id3v2({TextFrame("TIT2", "Song"), TextFrame("TPE1", "Band"),
                      TextFrame("TALB", "Best: Of"), TextFrame("TYER", "1983"),
                      TextFrame("TPOS", "2/2")},
                     3, 600),
               Tail()}),
       false, 1, "1983 - Best_ Of - CD2 - Band - Song.mp3"},
      {"v2.4",
       Concat({Id3v2({Frame24("TIT2", Utf8("Песня")), Frame24("TPE1", Utf8("Группа")),
                      Frame24("TDRC", Utf8("2004-05-06")), Frame24("TPOS", Utf8("1"))},
                     4, 600),
               Tail()}),
       true, 1, "2004 - CD1 - Группа - Песня.mp3"},
  };
  for (const auto& r : rows) {
    // The same options go to ReadTags and NameFile. Reading with an empty pattern would leave
    // album, year and disc blank, and the name would lose those parts without any error.
    const NamingOptions o = Options(r.whole, r.tagOrder, pattern);
    test::MemorySource source(r.file);
    const FileNaming named = NameFile("x.mp3", ReadTags(source, o), "/m/", 1, 1, o);
    // The extension comes from the old name, "x.mp3"; the pattern does not contain it.
    EXPECT_EQ(named.NewDisk, r.expected) << r.label;
  }
}

}  // namespace
}  // namespace corvane
