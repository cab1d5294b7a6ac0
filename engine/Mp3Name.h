#pragma once

#include <cstddef>
#include <string_view>

namespace corvane {

// Whether a file name's extension (from its last full stop on) is ".MP3" in any ASCII case.
// Works on disk bytes and Windows-1251 texts alike: the extension is ASCII.
inline bool IsMp3Name(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || name.size() - dot != 4)
    return false;
  constexpr std::string_view kUpper = ".MP3";
  for (std::size_t i = 0; i < 4; ++i) {
    char c = name[dot + i];
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    if (c != kUpper[i])
      return false;
  }
  return true;
}

// Whether a new name built from tags may go to disk (UTF-8 bytes): not hidden (a leading
// full stop, as a blank title gives ".mp3") and free of control characters (U+0000-U+001F,
// U+007F-U+009F), which a tag may hold but a file name shown to people should not.
inline bool IsAllowedNewName(std::string_view name) {
  if (name.empty() || name.front() == '.')
    return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    const auto next = i + 1 < name.size() ? static_cast<unsigned char>(name[i + 1]) : 0;
    if (c < 0x20 || c == 0x7F || (c == 0xC2 && next >= 0x80 && next <= 0x9F))
      return false;
  }
  return true;
}

}  // namespace corvane
