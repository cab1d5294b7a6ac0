/*
 * Serves reads from bytes held in memory, with one position that Seek sets and Read moves on.
 */
#include "tests/support/MemorySource.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/IoError.h"

namespace corvane::test {

MemorySource::MemorySource(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}

MemorySource::MemorySource(const void* data, std::size_t size)
    : bytes_(static_cast<const unsigned char*>(data),
             static_cast<const unsigned char*>(data) + size) {}

std::int64_t MemorySource::Size() {
  return static_cast<std::int64_t>(bytes_.size());
}

void MemorySource::Seek(std::int64_t position) {
  if (position < 0)
    throw platform::IoError("I/O error 131");
  position_ = position;
}

void MemorySource::Read(void* buffer, std::size_t count) {
  const auto size = static_cast<std::uint64_t>(bytes_.size());
  // A position past the end is pulled back to the size, so the subtraction below cannot wrap. With
  // 10 bytes, position 8 and count 4, two bytes are copied, the position becomes 10 and the read
  // throws.
  const auto start = std::min(static_cast<std::uint64_t>(position_), size);
  const auto available = static_cast<std::size_t>(size - start);
  const std::size_t n = std::min(count, available);
  if (n > 0) {
    std::memcpy(buffer, bytes_.data() + start, n);
    position_ = static_cast<std::int64_t>(start + n);
  }
  if (n < count)
    throw platform::IoError("Read beyond end of file");
}

}  // namespace corvane::test
