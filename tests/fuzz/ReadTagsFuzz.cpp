// Any input as a whole MP3 file for ReadTags, and as the frame window for FindFrameText.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/TagReader.h"
#include "platform/IoError.h"
#include "tests/support/MemorySource.h"

namespace {

void ReadWithOrder(const std::uint8_t* data, std::size_t size, int tagOrder) {
  corvane::test::MemorySource source(data, size);
  corvane::NamingOptions options;
  options.TagOrder = tagOrder;
  options.TrackFromTags = true;
  options.ReadId3v24And22 = true;
  try {
    corvane::ReadTags(source, options);
  } catch (const corvane::platform::IoError&) {
    // Short files fail by design.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ReadWithOrder(data, size, 0);
  ReadWithOrder(data, size, 1);
  for (const char* id : {"TIT2", "TPE1", "TRCK"}) {
    char wanted[5] = {id[0], id[1], id[2], id[3], '\0'};
    corvane::FindFrameText(wanted, std::span(data, size));
  }
  return 0;
}
