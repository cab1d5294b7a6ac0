#include "ui/LogLineStore.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "platform/CodePage.h"

namespace corvane {
namespace {

// Large enough that a run's lines take few allocations, small enough that the last block's
// unused room does not count.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

// Appends the UTF-8 form of `c` to `out` (at most 3 bytes: Windows-1251 is in the BMP).
std::size_t EncodeUtf8(char16_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (c >> 12));
  out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (c & 0x3F));
  return 3;
}

}  // namespace

bool LogLineStore::SameText(std::string_view cp1251, std::string_view screen) {
  const auto& characters = platform::Cp1251Characters();
  std::size_t at = 0;
  for (const char byte : cp1251) {
    char utf8[3];
    const std::size_t n = EncodeUtf8(characters[static_cast<unsigned char>(byte)], utf8);
    if (screen.size() - at < n || std::memcmp(screen.data() + at, utf8, n) != 0)
      return false;
    at += n;
  }
  return at == screen.size();
}

LogLineStore::Piece LogLineStore::Put(std::string_view bytes) {
  if (bytes.size() > std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("log line too long");
  if (blocks_.empty() || blocks_.back().Capacity - blocks_.back().Used < bytes.size()) {
    if (blocks_.size() >= std::numeric_limits<std::uint32_t>::max())
      throw std::length_error("log too long");
    Block block;
    block.Capacity = std::max(kBlockBytes, bytes.size());
    block.Bytes = std::make_unique_for_overwrite<char[]>(block.Capacity);
    blocks_.push_back(std::move(block));
  }
  Block& block = blocks_.back();
  if (!bytes.empty())
    std::memcpy(block.Bytes.get() + block.Used, bytes.data(), bytes.size());
  const Piece piece{static_cast<std::uint32_t>(blocks_.size() - 1),
                    static_cast<std::uint32_t>(block.Used),
                    static_cast<std::uint32_t>(bytes.size())};
  block.Used += bytes.size();
  return piece;
}

void LogLineStore::Add(std::string_view line) {
  lines_.push_back(Put(line));
}

void LogLineStore::Add(std::string_view line, std::string_view screen) {
  Add(line);
  if (!SameText(line, screen))
    screens_.emplace_back(lines_.size() - 1, Put(screen));
}

std::optional<std::string_view> LogLineStore::Screen(std::size_t i) const {
  const auto found =
      std::lower_bound(screens_.begin(), screens_.end(), i,
                       [](const auto& entry, std::size_t line) { return entry.first < line; });
  if (found == screens_.end() || found->first != i)
    return std::nullopt;
  return View(found->second);
}

void LogLineStore::Clear() {
  blocks_.clear();
  blocks_.shrink_to_fit();
  lines_.clear();
  lines_.shrink_to_fit();
  screens_.clear();
  screens_.shrink_to_fit();
}

}  // namespace corvane
