/*
 * Opens the whole path in one call and, only on ENAMETOOLONG, walks it from the root or the
 * working folder, each part relative to the last descriptor.
 */
#include "engine/OpenFolder.h"

#include <errno.h>
#include <fcntl.h>

namespace corvane {

using platform::Descriptor;

platform::Descriptor OpenFolderPath(const std::string& path) {
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  Descriptor fd(::open(path.c_str(), kFlags));
  if (fd.Get() >= 0 || errno != ENAMETOOLONG)
    return fd;
  Descriptor at(::open(path.starts_with('/') ? "/" : ".", kFlags));
  for (std::size_t start = 0; at.Get() >= 0 && start < path.size();) {
    const std::size_t slash = path.find('/', start);
    const std::string part = path.substr(start, slash - start);
    start = slash == std::string::npos ? path.size() : slash + 1;
    // A leading, doubled or trailing slash gives an empty part, which openat would refuse with
    // ENOENT.
    if (part.empty())
      continue;
    at = Descriptor(::openat(at.Get(), part.c_str(), kFlags));
  }
  return at;
}

}  // namespace corvane
