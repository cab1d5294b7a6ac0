// ID3v2.4 and ID3v2.2 tags, read only when ReadId3v24And22 is set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/TagReader.h"
#include "platform/IoError.h"
#include "tests/support/Id3Fixture.h"
#include "tests/support/MemorySource.h"

namespace corvane {
namespace {

using test::Bytes;
using test::Concat;
using test::Frame22;
using test::Frame24;
using test::Id3v2;
using test::ToBytes;

// "error: <message>", "none", or "found: title|artist|track" (UTF-8).
std::string Read(const Bytes& file, bool later, int tagOrder = 1) {
  test::MemorySource source(file);
  NamingOptions options;
  options.TagOrder = tagOrder;
  // A track is taken from the tags only when this is set; without it the third field would be
  // empty in every row.
  options.TrackFromTags = true;
  options.ReadId3v24And22 = later;
  try {
    const TagResult r = ReadTags(source, options);
    // A tag that is accepted but yields no text reads as "found: ||", so a row can tell it from
    // "none", where no tag was accepted at all.
    return r.Found ? "found: " + r.Info.Title + "|" + r.Info.Artist + "|" + r.Info.Track : "none";
  } catch (const platform::IoError& e) {
    return std::string("error: ") + e.what();
  }
}

// The body of a text frame is one encoding byte and then the text: 3 marks UTF-8, 0 a single-byte
// encoding. No terminator is added, so a row that needs a zero byte writes it into the string
// itself.
Bytes Text(const std::string& text, unsigned char encoding = 3) {
  return Concat({{encoding}, ToBytes(text)});
}

// A tag of the given frames whose header gives their real size, then audio.
Bytes V24(const std::vector<Bytes>& frames, unsigned char flags = 0) {
  // Each frame's size here includes its own header, so the sum covers all that follows the 10-byte
  // tag header. The 600 bytes of audio keep even a one-frame file above the 522 bytes, header plus
  // 512-byte window, that an accepted tag needs.
  std::size_t size = 0;
  for (const Bytes& f : frames)
    size += f.size();
  return Concat({Id3v2(frames, 4, 0, flags, static_cast<std::uint32_t>(size)), test::Audio(600)});
}

TEST(TagReaderLaterTest, Version4) {
  // 3000 is 23 * 128 + 56, hence the two bytes. Taken as a plain number they would give 5944, and
  // a walk stepping that far would leave the tag before it reached the title.
  const Bytes art = Frame24("APIC", Bytes(3000, 0xFF));  // its size is 0x17 0x38 sync-safe
  struct Row {
    const char* name;
    Bytes file;
    std::string expected;
  };
  // Some rows rest on exact sizes. A tag size of 13 is one TIT2 frame, 10 bytes of header, the
  // encoding byte and "In", so TPE1 lies outside. The extended header's 6 counts its own four size
  // bytes. The cut TIT2 claims 0 0 1 0, which is 128 sync-safe, while the tag holds 4 bytes of
  // body: a wanted frame is read as far as it goes, but an unwanted one of excessive size ends the
  // walk. A data length indicator takes four bytes before the encoding byte, a group byte takes
  // one.
  const std::vector<Row> rows = {
      {"UTF-8 frames",
       V24({Frame24("TIT2", Text("Jóga")), Frame24("TPE1", Text("Björk")),
            Frame24("TRCK", Text("4/9"))}),
       "found: Jóga|Björk|4/9"},
      {"cover art before the title, beyond the 512-byte window",
       V24({art, Frame24("TIT2", Text("After art")), Frame24("TPE1", Text("Band"))}),
       "found: After art|Band|"},
      {"frames beyond the window are read with the file's reads",
       V24({Frame24("TXXX", Bytes(700, 'x')), Frame24("TIT2", Text("Late")), art,
            Frame24("TPE1", Text("Later"))}),
       "found: Late|Later|"},
      {"first value of several", V24({Frame24("TPE1", Text(std::string("A\0B", 3)))}),
       "found: |A|"},
      {"UTF-16 values with their own marks",
       V24({Frame24("TIT2", Concat({{1, 0xFF, 0xFE},
                                    test::Utf16(u"Ы", false),
                                    {0, 0, 0xFF, 0xFE},
                                    test::Utf16(u"Z", false)}))}),
       "found: Ы||"},
      {"encoding 0 is Windows-1251", V24({Frame24("TIT2", Text("\xCF\xE5\xF1\xED\xFF", 0))}),
       "found: Песня||"},
      {"frame unsynchronised", V24({Frame24("TIT2", Text(std::string("\xFF\0\xFF", 3), 0), 0x02)}),
       "found: яя||"},
      {"tag unsynchronised", V24({Frame24("TIT2", Text(std::string("\xFF\0x", 3), 0))}, 0x80),
       "found: яx||"},
      {"data length indicator", V24({Frame24("TIT2", Concat({{0, 0, 0, 5}, Text("Song")}), 0x01)}),
       "found: Song||"},
      {"group byte", V24({Frame24("TIT2", Concat({{7}, Text("Song")}), 0x40)}), "found: Song||"},
      {"compressed text is not named from",
       V24({Frame24("TIT2", Concat({{0, 0, 0, 5}, Text("junk")}), 0x09),
            Frame24("TPE1", Text("Band"))}),
       "found: |Band|"},
      {"extended header skipped", V24({{0, 0, 0, 6, 1, 0}, Frame24("TIT2", Text("Song"))}, 0x40),
       "found: Song||"},
      {"padding ends the walk",
       V24({Frame24("TIT2", Text("Song")), Bytes(20, 0), Frame24("TPE1", Text("Ghost"))}),
       "found: Song||"},
      {"nothing past the tag's size",
       Concat({Id3v2({Frame24("TIT2", Text("In")), Frame24("TPE1", Text("Out"))}, 4, 0, 0, 13),
               test::Audio(600)}),
       "found: In||"},
      {"a tag size past the file's end",
       Concat({Id3v2({Frame24("TIT2", Text("Song"))}, 4, 600, 0, 0x0FFFFFFF)}), "found: Song||"},
      {"a frame size past the tag ends the walk",
       V24({Concat({ToBytes("TXXX"), {0x7F, 0x7F, 0x7F, 0x7F, 0, 0}}), Frame24("TIT2", Text("S"))}),
       "found: ||"},
      {"a wanted frame larger than the tag gives what the tag holds",
       V24({Concat({ToBytes("TIT2"), {0, 0, 1, 0, 0, 0}, Text("Cut")})}), "found: Cut||"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Read(row.file, true), row.expected) << row.name;
    // With the option off the version 4 header counts as no tag and the search moves on to ID3v1.
    // Every file here has the 128 bytes that search needs and none ends in such a tag, so the
    // outcome is "none" and not an error.
    EXPECT_EQ(Read(row.file, false), "none") << row.name << ", not asked for";
  }
}

TEST(TagReaderLaterTest, Version2) {
  // The tag fills 600 bytes, so its size field is 590, the header being left out. The audio after
  // it takes the file to 700 bytes.
  const auto v22 = [](const std::vector<Bytes>& frames, unsigned char flags = 0) {
    return Concat({Id3v2(frames, 2, 600, flags, 590), test::Audio(100)});
  };
  const Bytes utf16 = Concat({{1, 0xFE, 0xFF}, test::Utf16(u"Песня", true)});
  struct Row {
    const char* name;
    Bytes file;
    std::string expected;
  };
  // A version 2 frame header is six bytes, three of id and three of size, with no flags. In the
  // unsynchronised row the size 3 stands for 0, 0xFF, 0xFF, which are stored as five bytes.
  // Stepping 3 bytes through the stored form would stop inside the text and lose TP1, so the
  // artist in the expected text shows that sizes are applied after the zeros are taken out. Flag
  // 0x40 means a compressed tag here, but an extended header in versions 3 and 4.
  const std::vector<Row> rows = {
      {"three-letter frames",
       v22({Frame22("TP1", Text("Band", 0)), Frame22("TT2", utf16), Frame22("TRK", Text("5", 0))}),
       "found: Песня|Band|5"},
      {"version 3 ids are not version 2 ids", v22({Frame22("TIT", Text("No", 0))}), "found: ||"},
      // The sizes are those before the writer put a zero after each 0xFF.
      {"tag unsynchronised, headers included",
       v22({Concat({ToBytes("TT2"), {0, 0, 3}, {0, 0xFF, 0, 0xFF, 0}}),
            Frame22("TP1", Text("B", 0))},
           0x80),
       "found: яя|B|"},
      {"compressed tag", v22({Frame22("TT2", Text("Song", 0))}, 0x40), "found: ||"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Read(row.file, true), row.expected) << row.name;
    EXPECT_EQ(Read(row.file, false), "none") << row.name << ", not asked for";
  }
}

// Asked for, a version 3 tag is walked whole too; what its window finds stays found.
TEST(TagReaderLaterTest, Version3) {
  const auto v23 = [](const std::vector<Bytes>& frames, unsigned char flags = 0) {
    std::size_t size = 0;
    for (const Bytes& f : frames)
      size += f.size();
    return Concat({Id3v2(frames, 3, 0, flags, static_cast<std::uint32_t>(size)), test::Audio(600)});
  };
  const auto frame = [](const std::string& id, const Bytes& body, unsigned char flags) {
    Bytes f = test::Frame(id, body);
    // The frame header is four bytes of id, four of size and two of flags. Version 3 keeps
    // compression (0x80), encryption (0x40) and grouping (0x20) in the second flag byte, index 9.
    f[9] = flags;
    return f;
  };
  // At 20000 bytes the picture alone overruns the 512-byte window, so whatever follows it can come
  // only from the walk over the whole tag.
  const Bytes cover = test::Frame("APIC", Bytes(20000, 0xFF));
  struct Row {
    const char* name;
    Bytes file;
    std::string whole, window;  // with the box checked, and without
  };
  // Version 3 frame sizes are plain, not sync-safe: 0 0 2 0 is 512, the length of the APIC body.
  // The extended header's 6 leaves out its four size bytes, so ten bytes are skipped, where the
  // version 4 header with the same number takes six. A frame size of 0xFFFFFFFF plus the 10-byte
  // header would wrap to 9 in 32 bits; the row wants the walk to end there. The title after 30
  // bytes of padding must survive with the option on, although padding ends a whole-tag walk.
  const std::vector<Row> rows = {
      {"cover art before the title",
       v23({cover, test::TextFrame("TIT2", "After art"), test::TextFrame("TPE1", "Band"),
            test::TextFrame("TRCK", "7")}),
       "found: After art|Band|7", "found: ||"},
      {"a long comment before the title, UTF-16 after it",
       v23({test::Frame("COMM", Bytes(700, 'c')),
            test::Frame("TIT2", Concat({{1, 0xFF, 0xFE}, test::Utf16(u"Ы", false)}))}),
       "found: Ы||", "found: ||"},
      {"the terminator ends the text",
       v23({cover, test::TextFrame("TIT2", std::string("Song\0", 5))}), "found: Song||",
       "found: ||"},
      {"extended header skipped (its size leaves out itself)",
       v23({{0, 0, 0, 6, 0, 0, 0, 0, 0, 0}, cover, test::TextFrame("TIT2", "Song")}, 0x40),
       "found: Song||", "found: ||"},
      {"tag unsynchronised, frame headers included",
       v23({Concat({ToBytes("APIC"), {0, 0, 2, 0, 0, 0}, Bytes(512, 0x11)}),
            Concat({ToBytes("TIT2"), {0, 0, 0, 3, 0, 0}, {0, 0xFF, 0, 0xFF, 0}})},
           0x80),
       "found: яя||", "found: ||"},
      {"compressed and encrypted text are not named from",
       v23({cover, frame("TIT2", Concat({{0, 0, 0, 5}, ToBytes("xjunk")}), 0x80),
            frame("TPE1", ToBytes("\x01junk"), 0x40), test::TextFrame("TRCK", "2")}),
       "found: ||2", "found: ||"},
      {"group byte", v23({cover, frame("TIT2", Concat({{9, 0}, ToBytes("S")}), 0x20)}),
       "found: S||", "found: ||"},
      {"inside the window both walks agree",
       v23({test::TextFrame("TIT2", "Song"), test::TextFrame("TPE1", "Band")}), "found: Song|Band|",
       "found: Song|Band|"},
      {"padding before a frame: the window steps over it",
       Concat({Id3v2({test::TextFrame("TPE1", "Band"), Bytes(30, 0), test::TextFrame("TIT2", "T")},
                     3, 600),
               test::Audio(100)}),
       "found: T|Band|", "found: T|Band|"},
      {"a tag size past the file's end",
       Concat({Id3v2({cover, test::TextFrame("TIT2", "Song")}, 3, 0, 0, 0x0FFFFFFF)}),
       "found: Song||", "found: ||"},
      {"a frame size past the tag ends the walk",
       v23({Concat({ToBytes("TXXX"), {0xFF, 0xFF, 0xFF, 0xFF, 0, 0}, Bytes(600, 'x')}),
            test::TextFrame("TIT2", "S")}),
       "found: ||", "found: ||"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Read(row.file, true), row.whole) << row.name;
    // Unlike versions 2 and 4, version 3 is accepted with the option off, so a miss reads "found:
    // ||" and not "none". The two columns differ just where a text lies beyond what the window
    // search can reach.
    EXPECT_EQ(Read(row.file, false), row.window) << row.name << ", not asked for";
  }
}

// Asked for or not, the ID3v1 tag comes first when TagOrder says so, and a short file fails
// as a version 3 one does.
TEST(TagReaderLaterTest, EverythingElseStaysAsItWas) {
  const Bytes v24 = V24({Frame24("TIT2", Text("Four"))});
  const Bytes withV1 = Concat({v24, test::Id3v1("One", "V1", 0)});
  for (bool later : {false, true})
    EXPECT_EQ(Read(withV1, later, 0), "found: One|V1|") << later;
  // The ID3v1 tag has an artist, yet the artist stays empty: once the ID3v2 tag is accepted, its
  // gaps are not filled from the other tag.
  EXPECT_EQ(Read(withV1, true, 1), "found: Four||");
  // 521 bytes is one short of the 10-byte header plus the 512-byte window. The error must come for
  // both versions, even though the only frame lies well inside the bytes that exist.
  for (int version : {3, 4}) {
    EXPECT_EQ(Read(Id3v2({Frame24("TIT2", Text("Four"))}, version, 521), true),
              "error: Read beyond end of file")
        << version;
  }
}

}  // namespace
}  // namespace corvane
