#pragma once

#include <string>
#include <string_view>

namespace corvane {

// Removes every leading and trailing character whose code is 32 or less.
std::string Trim(std::string_view text);
// The same part of `text`, without a copy.
std::string_view TrimmedView(std::string_view text);

}  // namespace corvane
