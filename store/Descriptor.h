/*
 * Ties an open descriptor to a scope and turns a failed explicit close into an IoError carrying
 * the errno number.
 */
#pragma once

#include <errno.h>
#include <unistd.h>

#include <string>

#include "platform/IoError.h"

namespace corvane::store {

[[noreturn]] inline void ThrowIoError(int error) {
  throw IoError("I/O error " + std::to_string(error));
}

// Owns a file descriptor (-1: none). The destructor closes silently; Close() reports.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  void Close() {
    const int fd = fd_;
    // Cleared before the close, so that when a failure throws, the destructor does not close the
    // same number again.
    fd_ = -1;
    if (::close(fd) != 0)
      ThrowIoError(errno);
  }

 private:
  int fd_;
};

}  // namespace corvane::store
