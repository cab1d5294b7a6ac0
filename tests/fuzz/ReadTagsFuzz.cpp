// Any input as a whole MP3 file for ReadTags (both tag orders, the 512-byte window and the
// whole-tag walk, each single-byte encoding), and as the frame window for FindFrameText.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/TagReader.h"
#include "platform/CodePage.h"
#include "platform/IoError.h"
#include "tests/support/MemorySource.h"

namespace {

void Read(const std::uint8_t* data, std::size_t size, int variant) {
  corvane::test::MemorySource source(data, size);
  corvane::NamingOptions options;
  options.TagOrder = variant & 1;
  options.TrackFromTags = true;
  options.ReadId3v24And22 = (variant & 2) == 0;
  options.Pattern = variant & 4 ? "%b %y %c" : "";  // the pattern's fields are read too
  options.SingleByteText = static_cast<corvane::SingleByteEncoding>(variant / 8);
  try {
    const corvane::TagResult r = corvane::ReadTags(source, options);
    for (const std::string* text :
         {&r.Info.Title, &r.Info.Artist, &r.Info.Track, &r.Info.Album, &r.Info.Year, &r.Info.Disc})
      if (!corvane::platform::IsValidUtf8(*text))
        __builtin_trap();
  } catch (const corvane::platform::IoError&) {
    // Short files fail by design.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (int variant = 0; variant < 24; ++variant)
    Read(data, size, variant);
  for (const char* id : {"TIT2", "TPE1", "TRCK"}) {
    char wanted[5] = {id[0], id[1], id[2], id[3], '\0'};
    corvane::FindFrameText(wanted, std::span(data, size));
  }
  return 0;
}
