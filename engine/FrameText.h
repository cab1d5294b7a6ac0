#pragma once

#include <span>
#include <string>
#include <string_view>

namespace corvane {

// The text bytes of an ID3v2 text frame (after its encoding byte) decoded to UTF-8 with every
// character: encoding 1 is UTF-16 after a byte-order mark (little-endian without one), 2 is
// UTF-16 big-endian (a byte-order mark is honoured and dropped), 3 is UTF-8; 0 and unknown
// values are Windows-1251 bytes. A character cut off at the end of `text` is dropped, a
// malformed one becomes '?'; NUL characters stay.
std::string DecodeFrameText(unsigned char encoding, std::span<const unsigned char> text);
// The same, but encoding 0 and unknown values give the bytes as they are, with `singleByte`
// set: the tag reader decodes them once the tag's other single-byte texts are known.
std::string FrameTextOrBytes(unsigned char encoding, std::span<const unsigned char> text,
                             bool& singleByte);

// Windows-1251 bytes of a tag as UTF-8; ASCII, the common case, is taken as it is.
std::string Cp1251Text(std::string_view bytes);

}  // namespace corvane
