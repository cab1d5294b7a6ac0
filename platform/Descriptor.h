#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <utility>

#include "platform/IoError.h"

namespace corvane::platform {

// Owns a file descriptor (-1: none). The destructor closes silently; Close() reports a failure
// as IoError. Linux releases the descriptor even when close fails, so it is never retried.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0)
        ::close(fd_);
      fd_ = other.Release();
    }
    return *this;
  }

  int Get() const { return fd_; }
  // Hands the descriptor over to a new owner.
  int Release() { return std::exchange(fd_, -1); }
  void Close() {
    const int fd = Release();
    if (fd >= 0 && ::close(fd) != 0)
      ThrowIoError(errno);
  }

 private:
  int fd_;
};

// A recursive run holds one descriptor for each level of folders it is in. The program
// raises its soft limit (often 1024) to the hard one at start, so a deep tree is done whole.
inline void RaiseDescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);  // the old limit stays when this fails
  }
}

}  // namespace corvane::platform
