#pragma once

#include <string>

namespace corvane {

// Texts read from one file's tag, as Windows-1251 bytes.
struct TagInfo {
  std::string Title;
  std::string Artist;
  std::string Track;  // filled only when NamingOptions::TrackFromTags is set
};

}  // namespace corvane
