#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ByteSource.h"

namespace corvane::test {

// A byte source over a copy of a buffer that fails exactly as an InFile over the same bytes
// would: a seek before the start throws "I/O error 131", a seek past the end succeeds, and a
// read that gets fewer bytes than asked for throws "Read beyond end of file" after filling
// what it could.
class MemorySource : public platform::ByteSource {
 public:
  explicit MemorySource(std::vector<unsigned char> bytes);
  MemorySource(const void* data, std::size_t size);

  std::int64_t Size() override;
  void Seek(std::int64_t position) override;
  void Read(void* buffer, std::size_t count) override;

 private:
  std::vector<unsigned char> bytes_;
  std::int64_t position_ = 0;
};

}  // namespace corvane::test
