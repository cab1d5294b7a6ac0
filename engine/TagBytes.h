#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

// Bounds-checked access to tag bytes: no size field read from a file can reach past a buffer.
namespace corvane {

using Bytes = std::span<const unsigned char>;

// The part of [offset, offset + count) that lies inside `bytes`.
inline Bytes Slice(Bytes bytes, std::uint64_t offset, std::uint64_t count) {
  if (offset >= bytes.size())
    return {};
  return bytes.subspan(offset, std::min<std::uint64_t>(count, bytes.size() - offset));
}

// Unsigned big-endian number of up to 8 bytes; bytes missing from the slice count as absent.
inline std::uint64_t BigEndian(Bytes bytes) {
  std::uint64_t value = 0;
  for (unsigned char b : bytes)
    value = value << 8 | b;
  return value;
}

// A sync-safe number: seven bits a byte, the top bit ignored.
inline std::uint64_t SyncSafe(Bytes bytes) {
  std::uint64_t value = 0;
  for (unsigned char b : bytes)
    value = value << 7 | (b & 0x7F);
  return value;
}

inline bool StartsWith(Bytes bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                    [](char p, unsigned char b) { return static_cast<unsigned char>(p) == b; });
}

}  // namespace corvane
