#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace corvane {

// The activity log's lines, packed into a few large blocks: a million lines cost their bytes
// and a dozen bytes more each, not an object apiece. A line is kept as the log file holds it
// (Windows-1251); its screen form (UTF-8, names as on disk) is kept beside it only when it
// says more than the line itself, as when a name holds characters Windows-1251 lacks.
class LogLineStore {
 public:
  LogLineStore() = default;
  LogLineStore(LogLineStore&&) noexcept = default;
  LogLineStore& operator=(LogLineStore&&) noexcept = default;

  void Add(std::string_view line);
  void Add(std::string_view line, std::string_view screen);
  std::size_t Size() const { return lines_.size(); }
  std::string_view Line(std::size_t i) const { return View(lines_[i]); }
  // The screen form given with line `i`, when it differs from the line's own characters.
  std::optional<std::string_view> Screen(std::size_t i) const;
  void Clear();

  // Whether `screen` is exactly the characters of `cp1251`, in UTF-8.
  static bool SameText(std::string_view cp1251, std::string_view screen);

 private:
  struct Piece {
    std::uint32_t Block = 0;
    std::uint32_t Offset = 0;
    std::uint32_t Size = 0;
  };
  struct Block {
    std::unique_ptr<char[]> Bytes;
    std::size_t Capacity = 0;
    std::size_t Used = 0;
  };
  Piece Put(std::string_view bytes);
  std::string_view View(const Piece& piece) const {
    return {blocks_[piece.Block].Bytes.get() + piece.Offset, piece.Size};
  }

  std::vector<Block> blocks_;
  std::vector<Piece> lines_;
  // Lines with a screen form of their own, ascending by line.
  std::vector<std::pair<std::size_t, Piece>> screens_;
};

}  // namespace corvane
