#pragma once

#include <cstdint>

#include "engine/SingleByteText.h"
#include "engine/TagBytes.h"
#include "engine/TagInfo.h"
#include "platform/ByteSource.h"

namespace corvane {

struct TagHeader {
  unsigned char Version = 0;  // 2, 3 or 4
  unsigned char Flags = 0;
  std::uint64_t Size = 0;  // the tag's size after its 10-byte header
};

// The texts of the first title, artist, (with `wantTrack`) track and (with `wantPatternFields`)
// album, year and disc frames of an ID3v2.2, v2.3 or v2.4 tag, each up to its first NUL (later
// values of a frame are not part of the name). Unlike the 512-byte frame window the walk covers the
// whole tag as its header gives its size: taggers put cover art and other frames before the title.
// `window` holds the tag's first bytes after the header, already read; only frames beyond it are
// read from `file`. Texts of encoding 0 are left as bytes and their fields added to `singles`.
TagInfo ReadLaterFrames(platform::ByteSource& file, const TagHeader& header, Bytes window,
                        bool wantTrack, bool wantPatternFields, SingleByteFields& singles);

}  // namespace corvane
