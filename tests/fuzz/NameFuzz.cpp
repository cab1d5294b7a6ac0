// Any input as a whole MP3 file, through the tag reader and the name builder to the name the
// run would put on disk: always valid UTF-8 ending in ".mp3", never empty, "." or "..", never
// holding '/'; a name that holds a control character is never allowed onto the disk.
#include <unicode/utf8.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/FrameText.h"
#include "engine/Mp3Name.h"
#include "engine/NameBuilder.h"
#include "engine/NewName.h"
#include "engine/TagReader.h"
#include "platform/CodePage.h"
#include "platform/IoError.h"
#include "tests/support/MemorySource.h"

namespace {

using namespace corvane;

void Require(bool condition) {
  if (!condition)
    __builtin_trap();
}

bool IsValidUtf8(const std::string& text) {
  return platform::ValidUtf8(text) == text;
}

bool HoldsControlCharacter(const std::string& utf8) {
  const auto length = static_cast<int32_t>(utf8.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(utf8.data(), i, length, c);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
      return true;
  }
  return false;
}

void CheckName(const TagInfo& info, const NamingOptions& options) {
  Require(IsValidUtf8(info.Title) && IsValidUtf8(info.Artist) && IsValidUtf8(info.Track));
  // A folder whose name is not UTF-8, as disk bytes may be.
  const std::string number = info.Track.empty() ? "7" : info.Track;
  const NewName name = ToNewName(BuildName(info.Title, info.Artist,
                                           "/music/\xFF\xFE"
                                           "band/",
                                           number, 150, options));
  const std::string& disk = name.Disk;
  Require(disk.size() >= 4 && disk.compare(disk.size() - 4, 4, ".mp3") == 0);
  Require(disk != "." && disk != ".." && disk.find('/') == std::string::npos);
  Require(IsValidUtf8(disk));
  Require(!IsAllowedNewName(disk) || (!HoldsControlCharacter(disk) && disk.front() != '.'));
  Require(name.Logged.find('\0') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (int variant = 0; variant < 4; ++variant) {
    NamingOptions options;
    options.TagOrder = variant & 1;
    options.ReadId3v24And22 = true;
    options.TrackFromTags = true;
    options.AddAuthor = options.DirAsAuthor = options.FixCase = (variant & 2) != 0;
    options.Numbering = (variant & 2) == 0;
    options.SingleByteText = static_cast<SingleByteEncoding>(variant % 3);
    test::MemorySource source(data, size);
    try {
      CheckName(ReadTags(source, options).Info, options);
    } catch (const platform::IoError&) {
      // Short files fail by design.
    }
  }
  // The same bytes as the text of a frame of each encoding.
  if (size > 0) {
    const std::string text = DecodeFrameText(data[0], std::span(data + 1, size - 1));
    Require(IsValidUtf8(text));
    CheckName({.Title = text, .Artist = text, .Track = ""}, NamingOptions{});
  }
  return 0;
}
