#pragma once

#include <string>

namespace corvane {

// How ID3v1 fields and ID3v2 frames of encoding 0 become text.
enum class SingleByteEncoding : unsigned char {
  Windows1251 = 0,
  Latin1 = 1,     // ISO-8859-1
  Automatic = 2,  // per file, over all of its single-byte fields
};

// The one record that steers a run; the options page keeps it equal to its controls.
struct NamingOptions {
  int Language = 0;  // 0 Russian, 1 English
  bool AddAuthor = false;
  bool Numbering = true;
  bool FixCase = false;
  bool DirAsAuthor = false;
  bool ShortOnly = true;
  bool TrackFromTags = false;
  int TagOrder = 0;              // 0: ID3v1 first; any other value: ID3v2 first
  bool ReadId3v24And22 = false;  // off: an ID3v2 header of version 4 or 2 counts as no tag
  bool SkipUnreadable = false;   // on: a file whose reading fails is logged and passed over
  SingleByteEncoding SingleByteText = SingleByteEncoding::Windows1251;
  // The name pattern (UTF-8); empty: the names of the check boxes above. See NamePattern.h.
  std::string Pattern;

  bool operator==(const NamingOptions&) const = default;
};

}  // namespace corvane
