#pragma once

#include <string>

#include "platform/Descriptor.h"

namespace corvane {

// Opens the folder at `path` (disk bytes, absolute or relative) for use as a descriptor of
// its files; a path longer than the system takes is walked one folder at a time. -1 when it
// cannot be opened.
platform::Descriptor OpenFolderPath(const std::string& path);

}  // namespace corvane
