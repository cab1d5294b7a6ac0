#pragma once

#include <cstddef>
#include <string>

#include "engine/NamingOptions.h"
#include "engine/TagInfo.h"
#include "platform/ByteSource.h"

namespace corvane {

struct TagResult {
  bool Found = false;
  TagInfo Info;
};

// Reads the ID3v1 tag at the end or the ID3v2.3 tag at the start, in the order TagOrder
// says; the second kind is tried only when the first is absent. Seek and read failures
// propagate as IoError.
TagResult ReadTags(platform::ByteSource& file, const NamingOptions& options);
TagResult ReadId3v1(platform::ByteSource& file, const NamingOptions& options);
TagResult ReadId3v2(platform::ByteSource& file, const NamingOptions& options);

// The text of the first frame `id` in the frame window, decoded to Windows-1251 by the
// frame's encoding byte; empty when the walk does not find it.
std::string FindFrameText(const char (&id)[5], const unsigned char* window, std::size_t length);

}  // namespace corvane
