#pragma once

#include <string>

namespace corvane {

// Texts read from one file's tag, in UTF-8 with every character (ID3v1 fields and frames of
// encoding 0 are Windows-1251 bytes, converted).
struct TagInfo {
  std::string Title;
  std::string Artist;
  std::string Track;  // filled only when NamingOptions::TrackFromTags is set
  // Filled only when NamingOptions::Pattern is set: as the tag holds them ("2004-05-06", "1/2").
  std::string Album;
  std::string Year;
  std::string Disc;
};

}  // namespace corvane
