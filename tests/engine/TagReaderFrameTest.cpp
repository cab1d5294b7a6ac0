// FindFrameText's walk over the 512-byte frame window.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/TagReader.h"
#include "tests/support/Id3Fixture.h"

namespace corvane {
namespace {

using test::Bytes;
using test::Concat;
using test::FrameWithSize;
using test::TextFrame;

constexpr std::size_t kWindow = 512;

// The window as ReadId3v2 sees it: the 512 bytes after the 10-byte header, zero-padded.
Bytes Window(const std::vector<Bytes>& frames) {
  Bytes tag = test::Id3v2(frames, 3, 10 + kWindow);
  return Bytes(tag.begin() + 10, tag.begin() + 10 + kWindow);
}

// A frame of another id that fills `length` bytes of the window, header included.
Bytes Filler(std::size_t length) {
  return test::Frame("XXXX", test::Audio(length - 10));
}

TEST(TagReaderFrameTest, Walk) {
  const std::string x149(149, 'x');
  struct Row {
    const char* name;
    Bytes window;
    std::string title;
  };
  const std::vector<Row> rows = {
      {"first frame", Window({TextFrame("TIT2", "Song")}), "Song"},
      {"after other frames", Window({Filler(30), TextFrame("TPE1", "B"), TextFrame("TIT2", "S")}),
       "S"},
      {"first of two wins", Window({TextFrame("TIT2", "One"), TextFrame("TIT2", "Two")}), "One"},
      {"id is case-sensitive", Window({TextFrame("tit2", "Song")}), ""},
      {"size 1: encoding byte only", Window({TextFrame("TIT2", "")}), ""},
      {"size 0", Window({FrameWithSize("TIT2", 0, {0, 'A', 'B'})}), ""},
      {"trailing NUL kept", Window({TextFrame("TIT2", std::string("Song\0", 5))}),
       std::string("Song\0", 5)},
      {"NULs inside kept", Window({TextFrame("TIT2", std::string("A\0B", 3))}),
       std::string("A\0B", 3)},
      {"missing: walk through padding", Window({Filler(40)}), ""},
      {"found past padding in later data",
       Window({Filler(12), Bytes(30, 0), TextFrame("TIT2", "Hidden")}), "Hidden"},
      {"starts at window position 500", Window({Filler(500), TextFrame("TIT2", "AB")}), "A"},
      {"starts at window position 501", Window({Filler(501), TextFrame("TIT2", "AB")}), ""},
      {"cut at the window end",
       Window({Filler(400), FrameWithSize("TIT2", 150, Concat({{0}, test::ToBytes(x149)}))}),
       std::string(101, 'x')},
      {"other frame exactly reaches the window end",
       Window({FrameWithSize("XXXX", kWindow - 10, {}), TextFrame("TIT2", "S")}), ""},
      {"other frame one byte short of the end",
       Window({FrameWithSize("XXXX", kWindow - 11, {}), TextFrame("TIT2", "S")}), ""},
      {"other frame too large", Window({FrameWithSize("XXXX", 1000, {}), TextFrame("TIT2", "S")}),
       ""},
  };
  for (const Row& row : rows) {
    ASSERT_EQ(row.window.size(), kWindow) << row.name;
    EXPECT_EQ(FindFrameText("TIT2", row.window), row.title) << row.name;
  }
}

// Sizes near 2^32 must end the walk; in 32 bits size + 10 would wrap to a step of 0..9 (a
// walk that never ends, or one that reads a frame header inside this one).
TEST(TagReaderFrameTest, HugeSizesEndTheWalk) {
  for (std::uint32_t size : {0xFFFFFFF0u, 0xFFFFFFF5u, 0xFFFFFFF6u, 0xFFFFFFFFu, 0x80000000u}) {
    const Bytes window = Window({FrameWithSize("XXXX", size, {}), TextFrame("TIT2", "After")});
    EXPECT_EQ(FindFrameText("TIT2", window), "") << std::hex << size;
  }
  // A wrapped step of 9 would land on this TIT2 header, which starts in the flags.
  const Bytes trap = Window({Concat({test::ToBytes("XXXX"),
                                     {0xFF, 0xFF, 0xFF, 0xFF, 0},
                                     test::ToBytes("TIT2"),
                                     {0, 0, 0, 3, 0, 'W', 'r'}})});
  EXPECT_EQ(FindFrameText("TIT2", trap), "");
  // A wanted frame with such a size yields what the window holds after its header.
  const Bytes window =
      Window({FrameWithSize("TIT2", 0xFFFFFFFFu, Concat({{0}, test::ToBytes("Title")}))});
  const std::string text = FindFrameText("TIT2", window);
  EXPECT_EQ(text.size(), kWindow - 11);
  EXPECT_EQ(text.substr(0, 6), std::string("Title\0", 6));
}

TEST(TagReaderFrameTest, ShortWindows) {
  const Bytes frame = TextFrame("TIT2", "AB");  // 13 bytes
  for (std::size_t length = 0; length <= frame.size(); ++length) {
    const std::string expected = length < 12 ? "" : std::string("AB").substr(0, length - 11);
    EXPECT_EQ(FindFrameText("TIT2", std::span<const unsigned char>(frame).first(length)), expected)
        << "length " << length;
  }
  EXPECT_EQ(FindFrameText("TIT2", {}), "");
}

}  // namespace
}  // namespace corvane
