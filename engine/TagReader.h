#pragma once

#include <span>
#include <string>

#include "engine/NamingOptions.h"
#include "engine/TagInfo.h"
#include "platform/ByteSource.h"

namespace corvane {

struct TagResult {
  bool Found = false;
  TagInfo Info;
};

// Reads the ID3v1 tag at the end or the ID3v2 tag at the start, in the order TagOrder says;
// the second kind is tried only when the first is absent. ID3v2 is version 3 within its
// 512-byte frame window; with ReadId3v24And22 also versions 4 and 2, and every version is
// walked over the whole tag. Single-byte texts (ID3v1, encoding 0) are decoded as
// SingleByteText says, all fields of the tag the same way. Seek and read failures propagate as
// IoError.
TagResult ReadTags(platform::ByteSource& file, const NamingOptions& options);
TagResult ReadId3v1(platform::ByteSource& file, const NamingOptions& options);
TagResult ReadId3v2(platform::ByteSource& file, const NamingOptions& options);

// The text of the first frame `id` in a version 3 frame window, decoded by the frame's
// encoding byte (encoding 0 as Windows-1251; ReadTags decodes it as the options say); empty
// when the walk does not find it.
std::string FindFrameText(const char (&id)[5], std::span<const unsigned char> window);

}  // namespace corvane
