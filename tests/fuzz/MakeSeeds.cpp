// Writes a small seed corpus of MP3 files for the fuzz targets into the folder given as the
// argument.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Id3Fixture.h"

using namespace corvane::test;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  // Missing parent folders are made too, and a folder that already exists is no error, so the
  // seeds can be written again in place.
  std::filesystem::create_directories(folder);
  // Encoding byte 1 means UTF-16 with a byte order mark. FF FE marks low byte first, and the text
  // after it has to be in that same order.
  const Bytes utf16Title = Concat({{1, 0xFF, 0xFE}, Utf16(u"Песня", false)});
  // Pairs of file name and whole content. The huge_frame seed declares 0xFFFFFFF6 bytes but
  // carries none: adding the 10-byte frame header in 32-bit arithmetic wraps to 0, so a reader
  // that sums before it compares would take the frame for one that fits.
  const std::vector<std::pair<std::string, Bytes>> seeds = {
      {"id3v1_1", Concat({Audio(64), Id3v1("Song", "Band", 5)})},
      {"id3v1_0", Id3v1("A title of exactly thirty b", "Band")},
      {"id3v23", Concat({Id3v2({TextFrame("TIT2", "Song"), TextFrame("TPE1", "Band"),
                                TextFrame("TRCK", "3/12")},
                               3, 600),
                         Audio(64)})},
      {"id3v23_utf16_utf8",
       Id3v2({Frame("TIT2", utf16Title), TextFrame("TPE1", "Группа", 3)}, 3, 522)},
      {"id3v23_be", Id3v2({Frame("TIT2", Concat({{2}, Utf16(u"Song", true)}))}, 3, 522)},
      {"both", Mp3("Song", "Band", "7")},
      {"id3v24",
       Concat({Id3v2({Frame24("APIC", Bytes(600, 0xFF)), Frame24("TIT2", {3, 'S', 0, 'T'}),
                      Frame24("TPE1", {0, 0xFF, 0, 'x'}, 0x03)},
                     4, 0, 0x80, 640),
               Audio(64)})},
      {"id3v22", Concat({Id3v2({Frame22("TT2", Concat({{1, 0xFF, 0xFE}, Utf16(u"Ж", false)})),
                                Frame22("TP1", {0, 'B'})},
                               2, 600),
                         Audio(64)})},
      {"huge_frame",
       Id3v2({FrameWithSize("TXXX", 0xFFFFFFF6u, {}), TextFrame("TIT2", "x")}, 3, 522)},
  };
  for (const auto& [name, bytes] : seeds)
    WriteFile(folder / name, bytes);
  return 0;
}
