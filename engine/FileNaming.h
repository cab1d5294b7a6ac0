#pragma once

#include <cstddef>
#include <string>

#include "engine/NamingOptions.h"
#include "engine/TagReader.h"

namespace corvane {

// What the run's rules make of one file's tag: skipped, or the name it gets.
struct FileNaming {
  enum class Kind { NoTag, NothingToName, TooLong, Named } What = Kind::NothingToName;
  TagInfo Tags;         // as read; empty when no tag was found
  std::string NewName;  // Windows-1251, as logged (Named only)
  std::string NewDisk;  // the bytes the rename gives the file (Named only)
};

// Applies the skip rules and builds the new name of the file listed as `text` (Windows-1251)
// at 1-based `position` of `count` in folder `folderText`. The one place that turns a tag
// into a name.
FileNaming NameFile(const std::string& text, TagResult tags, const std::string& folderText,
                    std::size_t position, std::size_t count, const NamingOptions& options);

// Texts in a log line end at a NUL, as a C string would show them.
std::string Shown(std::string_view text);

}  // namespace corvane
