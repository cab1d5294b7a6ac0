#pragma once

#include <cstddef>
#include <string>

#include "engine/NamePattern.h"
#include "engine/NamingOptions.h"
#include "engine/TagReader.h"

namespace corvane {

// What the run's rules make of one file's tag: skipped, or the name it gets.
struct FileNaming {
  enum class Kind { NoTag, NothingToName, TooLong, Named } What = Kind::NothingToName;
  TagInfo Tags;         // as read (UTF-8); empty when no tag was found
  std::string NewName;  // as logged, Windows-1251 (Named only)
  std::string NewDisk;  // the bytes the rename gives the file (Named only)
};

// Applies the skip rules and builds the new name of the file `diskName` at 1-based
// `position` of `count` in `folder` (disk bytes). The one place that turns a tag into a name.
// `pattern` is options.Pattern parsed, once for a whole run.
FileNaming NameFile(const std::string& diskName, TagResult tags, const std::string& folder,
                    std::size_t position, std::size_t count, const NamingOptions& options,
                    const NamePattern& pattern);
// The same, parsing options.Pattern for this one file.
FileNaming NameFile(const std::string& diskName, TagResult tags, const std::string& folder,
                    std::size_t position, std::size_t count, const NamingOptions& options);

}  // namespace corvane
