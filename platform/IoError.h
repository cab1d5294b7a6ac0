#pragma once

#include <errno.h>

#include <stdexcept>
#include <string>

namespace corvane::platform {

// An unexpected I/O failure: it ends a folder run and reaches the window's failure display.
class IoError : public std::runtime_error {
 public:
  explicit IoError(const std::string& message) : std::runtime_error(message) {}
};

// A failed system call, in the run-time library's words: "I/O error <errno>".
[[noreturn]] inline void ThrowIoError(int error) {
  throw IoError("I/O error " + std::to_string(error));
}

}  // namespace corvane::platform
