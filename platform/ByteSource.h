#pragma once

#include <cstddef>
#include <cstdint>

namespace corvane::platform {

// A readable, seekable byte source: an open file, or a buffer in tests and the fuzzer.
// Seek and Read throw IoError with the run-time library's messages: a seek before the
// start fails with "I/O error 131", a read that gets fewer bytes than asked for with
// "Read beyond end of file".
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::int64_t Size() = 0;
  virtual void Seek(std::int64_t position) = 0;
  virtual void Read(void* buffer, std::size_t count) = 0;
};

}  // namespace corvane::platform
