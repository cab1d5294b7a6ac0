#pragma once

#include <cstddef>
#include <filesystem>
#include <iterator>

namespace corvane::test {

// How many descriptors this process holds: a test compares it before and after, so that a
// file or folder left open shows.
inline std::size_t OpenDescriptors() {
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}

}  // namespace corvane::test
