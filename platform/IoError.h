#pragma once

#include <stdexcept>
#include <string>

namespace corvane {

// An unexpected I/O failure: it ends a folder run and reaches the window's failure display.
class IoError : public std::runtime_error {
 public:
  explicit IoError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace corvane
