#pragma once

// The fuzz input as a regular file for the readers that take a path: an anonymous memory
// file, reached through /proc/self/fd, so no iteration touches the disk.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/Descriptor.h"

namespace corvane::test {

class MemoryFile {
 public:
  MemoryFile(const std::uint8_t* data, std::size_t size)
      : fd_(memfd_create("fuzz-input", MFD_CLOEXEC)) {
    if (fd_.Get() < 0)
      std::abort();  // no input file: a broken set-up, not a finding
    for (std::size_t done = 0; done < size;) {
      const ssize_t n = ::write(fd_.Get(), data + done, size - done);
      if (n <= 0)
        std::abort();
      done += static_cast<std::size_t>(n);
    }
  }

  std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_.Get()); }

 private:
  platform::Descriptor fd_;
};

}  // namespace corvane::test
