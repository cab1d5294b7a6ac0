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

}  // namespace corvane
