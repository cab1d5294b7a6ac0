#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Texts appended one after another into blocks of about a megabyte, four bytes of index
// each. A full block is compressed (a run's lines say much the same thing over and over)
// and opened again only when one of its texts is asked for, as when the user scrolls back.
class PackedTexts {
 public:
  PackedTexts();
  ~PackedTexts();
  PackedTexts(PackedTexts&&) noexcept;
  PackedTexts& operator=(PackedTexts&&) noexcept;

  void Add(std::string_view text);
  std::size_t Size() const { return ends_.size(); }
  std::string Text(std::size_t i) const;
  void Clear();
  // The bytes it takes now (for the benchmarks and tests).
  std::size_t StoredBytes() const;

 private:
  struct Block;
  class Opened;
  void Seal(Block& block) const;

  std::vector<Block> blocks_;
  std::vector<std::uint32_t> ends_;  // each text's end inside its block
  std::unique_ptr<Opened> opened_;   // the sealed blocks opened last
};

// The activity log's lines: a million lines cost a few bytes each, not an object apiece. A
// line is kept as the log file holds it (Windows-1251); its screen form (UTF-8, names as on
// disk) is kept beside it only when it says more than the line itself, as when a name holds
// characters Windows-1251 lacks.
class LogLineStore {
 public:
  void Add(std::string_view line) { lines_.Add(line); }
  void Add(std::string_view line, std::string_view screen);
  std::size_t Size() const { return lines_.Size(); }
  std::string Line(std::size_t i) const { return lines_.Text(i); }
  // The screen form given with line `i`, when it differs from the line's own characters.
  std::optional<std::string> Screen(std::size_t i) const;
  void Clear();

  // Whether `screen` is exactly the characters of `cp1251`, in UTF-8.
  static bool SameText(std::string_view cp1251, std::string_view screen);
  std::size_t StoredBytes() const;

 private:
  PackedTexts lines_;
  PackedTexts screens_;
  std::vector<std::size_t> screenOf_;  // the lines with a screen form of their own, ascending
};

}  // namespace corvane
