// ReadTags over whole files: sizes and tag order through real files opened by InFile, the
// ID3v1 fields from memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/TagReader.h"
#include "platform/CodePage.h"
#include "platform/File.h"
#include "platform/IoError.h"
#include "tests/support/ByPath.h"
#include "tests/support/Id3Fixture.h"
#include "tests/support/MemorySource.h"

namespace corvane {
namespace {

using test::Bytes;
using test::Concat;
using test::Id3v1;
using test::Id3v2;
using test::TextFrame;

// "error: <message>", "none", or "found: title|artist|track".
std::string Describe(platform::ByteSource& source, const NamingOptions& options) {
  try {
    const TagResult r = ReadTags(source, options);
    // When nothing is found the texts must be empty as well. Leftovers, for instance from a tag
    // that was begun and then rejected, show up as "none with texts" and fail the row.
    if (!r.Found)
      return r.Info.Title.empty() && r.Info.Artist.empty() && r.Info.Track.empty()
                 ? "none"
                 : "none with texts";
    // In Windows-1251, as the texts were written.
    return "found: " +
           platform::Utf8ToCp1251(r.Info.Title + "|" + r.Info.Artist + "|" + r.Info.Track);
  } catch (const platform::IoError& e) {
    return std::string("error: ") + e.what();
  }
}

std::string ReadFromFile(const Bytes& bytes, int tagOrder, bool trackFromTags = true) {
  test::TempDir dir;
  const auto path = dir.Path() / "x.mp3";
  test::WriteFile(path, bytes);
  auto file = test::OpenFile(path.string());
  // This gives its own outcome, so a file that fails to open cannot pass for a reading error or a
  // missing tag.
  if (!file)
    return "cannot open";
  NamingOptions options;
  options.TagOrder = tagOrder;
  options.TrackFromTags = trackFromTags;
  const std::string outcome = Describe(*file, options);
  // Describe turns an IoError into text, so this line is reached after a failed read too, and the
  // file is closed before the temporary directory goes out of scope.
  file->Close();
  return outcome;
}

// padTo is the length of the whole tag with its 10-byte header, so V23(522) is the smallest file
// that holds the full window.
Bytes V23(std::size_t padTo) {
  return Id3v2({TextFrame("TIT2", "Two"), TextFrame("TPE1", "Band"), TextFrame("TRCK", "7/9")}, 3,
               padTo);
}

constexpr const char* kShort = "error: Read beyond end of file";
// The ID3v1 tag is looked for 128 bytes before the end, which in a shorter file is a position
// before its start. This is therefore what a search for that tag gives for a file of up to 127
// bytes.
constexpr const char* kNegativeSeek = "error: I/O error 131";

TEST(TagReaderTest, FileSizeThresholdsAndOrder) {
  // This is 31 characters, one more than an ID3v1 title can hold. The expected text shows which
  // tag was used: without the "!" it came from ID3v1, with it from ID3v2.
  const std::string title31 = "A title that is longer than 30!";
  const Bytes both =
      Concat({Id3v2({TextFrame("TIT2", title31), TextFrame("TPE1", "V2 Band")}, 3, 600),
              test::Audio(300), Id3v1(title31, "V1 Band", 4)});
  struct Row {
    const char* name;
    Bytes bytes;
    std::string order0;
    std::string order1;
  };
  // With ID3v2 first, fewer than 4 bytes fail at once. From 4 bytes on, a file without a version 3
  // header goes on to the ID3v1 search, while one with that header must have 522 bytes. Failure is
  // final: the 200-byte file ends in a good ID3v1 tag, yet gives an error in that order. With
  // ID3v1 first, a file under 128 bytes fails before its ID3v2 header counts, and the header is
  // tried only after no ID3v1 tag is found.
  const std::vector<Row> rows = {
      {"empty file", {}, kNegativeSeek, kShort},
      {"3 bytes", test::ToBytes("ID3"), kNegativeSeek, kShort},
      {"4 bytes, no header", test::Audio(4), kNegativeSeek, kNegativeSeek},
      {"4 bytes, ID3v2.3 header start", test::ToBytes("ID3\x03"), kNegativeSeek, kShort},
      {"100 bytes", test::Audio(100), kNegativeSeek, kNegativeSeek},
      {"127 bytes", test::Audio(127), kNegativeSeek, kNegativeSeek},
      {"127 bytes, ID3v2.3 header", V23(127), kNegativeSeek, kShort},
      {"128 bytes, no tag", test::Audio(128), "none", "none"},
      {"128 bytes, ID3v1 tag only", Id3v1("Song", "Band", 3), "found: Song|Band|3",
       "found: Song|Band|3"},
      {"ID3v2.3 header, 521 bytes", V23(521), kShort, kShort},
      {"ID3v2.3 header, 522 bytes", V23(522), "found: Two|Band|7/9", "found: Two|Band|7/9"},
      {"ID3v2.3 header, 200 bytes with ID3v1", Concat({V23(72), Id3v1("One", "V1", 0)}),
       "found: One|V1|", kShort},
      {"both tags", both, "found: " + title31.substr(0, 30) + "|V1 Band|4",
       "found: " + title31 + "|V2 Band|"},
      {"ID3v2.4 header and ID3v1",
       Concat({Id3v2({TextFrame("TIT2", "Four")}, 4, 600), Id3v1("One", "V1", 0)}),
       "found: One|V1|", "found: One|V1|"},
      {"ID3v2.4 header only", Concat({Id3v2({TextFrame("TIT2", "Four")}, 4, 600), test::Audio(99)}),
       "none", "none"},
      {"ID3v2.2 header only", Id3v2({TextFrame("TIT2", "Two")}, 2, 600), "none", "none"},
      {"ID3v2.3 header without wanted frames", Id3v2({TextFrame("TALB", "Album")}, 3, 600),
       "found: ||", "found: ||"},
      {"UTF-16 title frame",
       Id3v2({test::Frame("TIT2", Concat({{1, 0xFF, 0xFE}, test::Utf16(u"Song", false)}))}, 3, 600),
       "found: Song||", "found: Song||"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ReadFromFile(row.bytes, 0), row.order0) << row.name << ", TagOrder 0";
    EXPECT_EQ(ReadFromFile(row.bytes, 1), row.order1) << row.name << ", TagOrder 1";
    // Any order other than 0 means ID3v2 first.
    EXPECT_EQ(ReadFromFile(row.bytes, -2), row.order1) << row.name << ", TagOrder -2";
  }
}

TEST(TagReaderTest, TrackOnlyWhenAsked) {
  const Bytes v1 = Id3v1("Song", "Band", 12);
  const Bytes v2 = V23(600);
  EXPECT_EQ(ReadFromFile(v1, 0, false), "found: Song|Band|");
  EXPECT_EQ(ReadFromFile(v2, 1, false), "found: Two|Band|");
}

// byte122 and byte123 are counted from the end of the "TAG" mark, so they are bytes 125 and 126 of
// the tag. They decide the track: a zero followed by a non-zero number is ID3v1.1, and anything
// else gives no track.
Bytes Id3v1Body(const std::string& title, const std::string& artist, int byte122, int byte123) {
  Bytes tag = Id3v1("", "", 1);
  // The title takes bytes 3 to 32 and the artist 33 to 62. The limit of 30 keeps a long title out
  // of the artist, and no terminator is written, so a full field runs right up to the next one.
  for (std::size_t i = 0; i < title.size() && i < 30; ++i)
    tag[3 + i] = static_cast<unsigned char>(title[i]);
  for (std::size_t i = 0; i < artist.size() && i < 30; ++i)
    tag[33 + i] = static_cast<unsigned char>(artist[i]);
  tag[125] = static_cast<unsigned char>(byte122);
  tag[126] = static_cast<unsigned char>(byte123);
  // The tag has to stay last, as it is found by its distance from the end of the file.
  return Concat({test::Audio(50), tag});
}

TEST(TagReaderTest, Id3v1Fields) {
  const std::string full30 = "abcdefghijklmnopqrstuvwxyz0123";
  struct Row {
    const char* name;
    Bytes bytes;
    std::string expected;
  };
  // Control characters are trimmed at the ends along with blanks, so "\t Band\x1f" gives "Band".
  // Track 255 checks that the byte is read as unsigned.
  const std::vector<Row> rows = {
      {"30-byte title without NUL", Id3v1Body(full30, "Band", 0, 1),
       "found: " + full30 + "|Band|1"},
      {"blanks around title", Id3v1Body("  Intro  ", "\t Band\x1f", 0, 2), "found: Intro|Band|2"},
      {"text after a NUL ignored", Id3v1Body(std::string("Ab\0cd", 5), "", 0, 3), "found: Ab||3"},
      {"Windows-1251 bytes kept", Id3v1Body("\xCF\xE5\xF1\xED\xFF", "", 0, 255),
       "found: \xCF\xE5\xF1\xED\xFF||255"},
      {"ID3v1.0 comment to byte 122", Id3v1("Song", "Band", 0), "found: Song|Band|"},
      {"ID3v1.1 track 0", Id3v1Body("Song", "", 0, 0), "found: Song||"},
      {"non-zero test byte", Id3v1Body("Song", "", 'x', 5), "found: Song||"},
      {"empty fields", Id3v1Body("", "", 0, 7), "found: ||7"},
  };
  // TagOrder can keep its default: these files have no ID3v2 header, so either order ends at the
  // ID3v1 tag.
  NamingOptions options;
  options.TrackFromTags = true;
  for (const Row& row : rows) {
    test::MemorySource source(row.bytes);
    EXPECT_EQ(Describe(source, options), row.expected) << row.name;
  }
}

}  // namespace
}  // namespace corvane
