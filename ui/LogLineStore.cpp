/*
 * Packs texts end to end into blocks, compresses the full ones with zstd, and returns a copy of a
 * text by its number. Adding touches the last block alone; when a text does not fit, that block is
 * sealed and a new one started. Reading finds the block by binary search and opens a compressed
 * one through a two-slot cache. The line store joins two such packs, lines and differing screen
 * forms, by an ascending list of line numbers.
 */
#include "ui/LogLineStore.h"

#include <zstd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "platform/CodePage.h"

namespace corvane {
namespace {

// Large enough that a run's lines take few allocations and compress well, small enough that
// opening one to show a line back in the log is quick.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
// Fast: a run seals a block every few thousand lines on the window's thread.
constexpr int kLevel = 1;

// Appends the UTF-8 form of `c` to `out` (at most 3 bytes: Windows-1251 is in the BMP).
std::size_t EncodeUtf8(char16_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  // U+0410 becomes 0xD0 0x90: 0x410 >> 6 is 0x10, and its low six bits are 0x10 too.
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

// Texts First and on. While texts are added a block is open (Bytes of Capacity, Used of
// them taken); once full it holds only its compressed form (Packed), unless that saves
// nothing.
struct PackedTexts::Block {
  std::size_t First = 0;
  std::unique_ptr<char[]> Bytes;
  std::size_t Capacity = 0;
  // Stays set after sealing, as the exact size the block must open to.
  std::size_t Used = 0;
  std::unique_ptr<char[]> Packed;
  std::size_t PackedSize = 0;
  bool Sealed() const { return !Bytes; }
};

// The sealed blocks opened last: paging through the log opens each block once.
class PackedTexts::Opened {
 public:
  // The pointer holds until a later call reuses the slot or Forget() frees it, so Text() copies
  // from it at once.
  const char* Of(const std::vector<Block>& blocks, std::size_t index) {
    for (Slot& slot : slots_)
      if (slot.Bytes && slot.Index == index) {
        slot.Used = ++clock_;
        return slot.Bytes.get();
      }
    // An unused slot has Used 0 and goes first, since the clock hands out 1 upwards. After blocks
    // 4, 7, 4 the stamps are 3 and 2, so block 9 replaces 7.
    Slot& slot = *std::min_element(slots_.begin(), slots_.end(),
                                   [](const Slot& a, const Slot& b) { return a.Used < b.Used; });
    const Block& block = blocks[index];
    if (slot.Capacity < std::max(kBlockBytes, block.Used)) {
      slot.Capacity = std::max(kBlockBytes, block.Used);
      slot.Bytes = std::make_unique_for_overwrite<char[]>(slot.Capacity);
    }
    const std::size_t n =
        ZSTD_decompress(slot.Bytes.get(), slot.Capacity, block.Packed.get(), block.PackedSize);
    // The buffer is already overwritten while Index still names the former block, so the slot is
    // emptied lest a later call match it.
    if (ZSTD_isError(n) || n != block.Used) {
      slot = Slot{};
      throw std::runtime_error("The activity log's memory is damaged");
    }
    slot.Index = index;
    slot.Used = ++clock_;
    return slot.Bytes.get();
  }
  // Block numbers start again at 0 after a Clear(), so a slot kept from before would match the
  // wrong block.
  void Forget() { slots_ = {}; }
  std::size_t Bytes() const { return slots_[0].Capacity + slots_[1].Capacity; }

 private:
  struct Slot {
    std::unique_ptr<char[]> Bytes;
    std::size_t Capacity = 0;
    std::size_t Index = 0;
    std::uint64_t Used = 0;
  };
  std::array<Slot, 2> slots_;
  std::uint64_t clock_ = 0;
};

PackedTexts::PackedTexts() : opened_(std::make_unique<Opened>()) {}
PackedTexts::~PackedTexts() = default;
// The source is left without its Opened, which Clear() and StoredBytes() dereference; assign to it
// before using it again.
PackedTexts::PackedTexts(PackedTexts&&) noexcept = default;
PackedTexts& PackedTexts::operator=(PackedTexts&&) noexcept = default;

void PackedTexts::Seal(Block& block) const {
  const std::size_t bound = ZSTD_compressBound(block.Used);
  auto packed = std::make_unique_for_overwrite<char[]>(bound);
  const std::size_t n = ZSTD_compress(packed.get(), bound, block.Bytes.get(), block.Used, kLevel);
  // Bytes stays set here, so Sealed() is false and Text() reads the block directly.
  if (ZSTD_isError(n) || n >= block.Used) {
    // Nothing gained: the block stays as it is, trimmed to what it holds.
    auto exact = std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(block.Used, 1));
    std::memcpy(exact.get(), block.Bytes.get(), block.Used);
    block.Bytes = std::move(exact);
    block.Capacity = block.Used;
    return;
  }
  // Copied to its exact size, so that the larger worst-case buffer is freed on return.
  block.Packed = std::make_unique_for_overwrite<char[]>(n);
  std::memcpy(block.Packed.get(), packed.get(), n);
  block.PackedSize = n;
  block.Bytes.reset();
  block.Capacity = 0;
}

void PackedTexts::Add(std::string_view text) {
  if (text.size() > std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("log line too long");
  // A text is never split: one above kBlockBytes gets a block of its own size. Only the last block
  // is open for adding.
  if (blocks_.empty() || blocks_.back().Capacity - blocks_.back().Used < text.size()) {
    if (!blocks_.empty())
      Seal(blocks_.back());
    Block block;
    block.First = ends_.size();
    block.Capacity = std::max(kBlockBytes, text.size());
    block.Bytes = std::make_unique_for_overwrite<char[]>(block.Capacity);
    blocks_.push_back(std::move(block));
  }
  Block& block = blocks_.back();
  if (!text.empty())
    std::memcpy(block.Bytes.get() + block.Used, text.data(), text.size());
  block.Used += text.size();
  ends_.push_back(static_cast<std::uint32_t>(block.Used));
}

std::string PackedTexts::Text(std::size_t i) const {
  const auto after =
      std::upper_bound(blocks_.begin(), blocks_.end(), i,
                       [](std::size_t text, const Block& b) { return text < b.First; });
  const auto index = static_cast<std::size_t>(after - blocks_.begin()) - 1;
  const Block& block = blocks_[index];
  // Ends count from the block's start. With blocks starting at texts 0 and 5000, text 5000 begins
  // at 0, while text 4999 begins at ends_[4998] in the first block.
  const std::size_t begin = i == block.First ? 0 : ends_[i - 1];
  const char* bytes = block.Sealed() ? opened_->Of(blocks_, index) : block.Bytes.get();
  return std::string(bytes + begin, ends_[i] - begin);
}

void PackedTexts::Clear() {
  blocks_.clear();
  blocks_.shrink_to_fit();
  ends_.clear();
  ends_.shrink_to_fit();
  opened_->Forget();
}

std::size_t PackedTexts::StoredBytes() const {
  std::size_t bytes =
      ends_.capacity() * sizeof(ends_[0]) + blocks_.capacity() * sizeof(Block) + opened_->Bytes();
  // A sealed block has Capacity 0 and an unpacked one PackedSize 0, so neither is counted twice.
  for (const Block& block : blocks_)
    bytes += block.Capacity + block.PackedSize;
  return bytes;
}

bool LogLineStore::SameText(std::string_view cp1251, std::string_view screen) {
  const auto& characters = platform::Cp1251Characters();
  std::size_t at = 0;
  for (const char byte : cp1251) {
    char utf8[3];
    const std::size_t n = EncodeUtf8(characters[static_cast<unsigned char>(byte)], utf8);
    // `at` never passes the end of `screen`, so the subtraction cannot wrap.
    if (screen.size() - at < n || std::memcmp(screen.data() + at, utf8, n) != 0)
      return false;
    at += n;
  }
  return at == screen.size();
}

void LogLineStore::Add(std::string_view line, std::string_view screen) {
  Add(line);
  if (!SameText(line, screen)) {
    screens_.Add(screen);
    // Entry k here names the line whose screen form is text k of screens_, so both must grow
    // together.
    screenOf_.push_back(lines_.Size() - 1);
  }
}

std::optional<std::string> LogLineStore::Screen(std::size_t i) const {
  const auto found = std::lower_bound(screenOf_.begin(), screenOf_.end(), i);
  if (found == screenOf_.end() || *found != i)
    return std::nullopt;
  return screens_.Text(static_cast<std::size_t>(found - screenOf_.begin()));
}

void LogLineStore::Clear() {
  lines_.Clear();
  screens_.Clear();
  screenOf_.clear();
  screenOf_.shrink_to_fit();
}

std::size_t LogLineStore::StoredBytes() const {
  return lines_.StoredBytes() + screens_.StoredBytes() +
         screenOf_.capacity() * sizeof(screenOf_[0]);
}

}  // namespace corvane
