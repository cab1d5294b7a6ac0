#include "engine/FrameText.h"

#include <cstddef>
#include <string_view>

#include "platform/CodePage.h"

namespace corvane {
namespace {

enum : unsigned char { kLatin1 = 0, kUtf16 = 1, kUtf16Be = 2, kUtf8 = 3 };

std::string DecodeUtf16(std::span<const unsigned char> text, bool bigEndian) {
  if (text.size() >= 2 &&
      ((text[0] == 0xFF && text[1] == 0xFE) || (text[0] == 0xFE && text[1] == 0xFF))) {
    bigEndian = text[0] == 0xFE;
    text = text.subspan(2);
  }
  std::u16string units;
  units.reserve(text.size() / 2);
  // An odd trailing byte is half a unit cut off by the frame window.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    const unsigned hi = bigEndian ? text[i] : text[i + 1];
    const unsigned lo = bigEndian ? text[i + 1] : text[i];
    units.push_back(static_cast<char16_t>(hi << 8 | lo));
  }
  // So is a lead surrogate whose partner fell outside.
  if (!units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF)
    units.pop_back();
  return platform::Utf16ToUtf8(units);
}

// The length of `text` without a multi-byte sequence that is cut off at its end.
std::size_t CompleteUtf8Length(std::span<const unsigned char> text) {
  const std::size_t size = text.size();
  for (std::size_t back = 1; back <= 4 && back <= size; ++back) {
    const unsigned char c = text[size - back];
    if ((c & 0xC0) == 0x80)
      continue;  // continuation byte: look further back for the lead
    const std::size_t needed = (c & 0xE0) == 0xC0   ? 2
                               : (c & 0xF0) == 0xE0 ? 3
                               : (c & 0xF8) == 0xF0 ? 4
                                                    : 1;
    return back < needed ? size - back : size;
  }
  return size;
}

std::string DecodeUtf8(std::span<const unsigned char> text) {
  text = text.first(CompleteUtf8Length(text));
  if (text.size() >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF)
    text = text.subspan(3);  // a byte-order mark is no part of the text
  return platform::Utf8ToUtf8(
      std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

}  // namespace

std::string Cp1251Text(std::string_view bytes) {
  unsigned char any = 0;
  for (char c : bytes)
    any |= static_cast<unsigned char>(c);
  return any < 0x80 ? std::string(bytes) : platform::Cp1251ToUtf8(bytes);
}

std::string FrameTextOrBytes(unsigned char encoding, std::span<const unsigned char> text,
                             bool& singleByte) {
  singleByte = false;
  switch (encoding) {
    case kUtf16:
      return DecodeUtf16(text, false);
    case kUtf16Be:
      return DecodeUtf16(text, true);
    case kUtf8:
      return DecodeUtf8(text);
    case kLatin1:
    default:
      singleByte = true;
      return std::string(reinterpret_cast<const char*>(text.data()), text.size());
  }
}

std::string DecodeFrameText(unsigned char encoding, std::span<const unsigned char> text) {
  bool singleByte = false;
  std::string decoded = FrameTextOrBytes(encoding, text, singleByte);
  return singleByte ? Cp1251Text(decoded) : decoded;
}

}  // namespace corvane
