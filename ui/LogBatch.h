#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Log lines on their way from the worker to the window, in one piece of memory: a run's
// thousands of lines cross threads as a few allocations, not one per line, so freeing them
// on the window's thread does not contend with the run's own allocations. Each line comes
// as the log keeps it (Windows-1251) and, when given, as the screen shows it (UTF-8).
class LogBatch {
 public:
  void Add(std::string_view line) { Add(line, {}, false); }
  void Add(std::string_view line, std::string_view screen) { Add(line, screen, true); }
  std::size_t Size() const { return ends_.size(); }
  bool Empty() const { return ends_.empty(); }
  std::string_view Line(std::size_t i) const { return Piece(text_, ends_, i); }
  // The line's screen form; empty when none was given.
  bool HasScreen(std::size_t i) const { return hasScreen_[i]; }
  std::string_view Screen(std::size_t i) const { return Piece(screen_, screenEnds_, i); }
  void Clear() {
    text_.clear();
    ends_.clear();
    screen_.clear();
    screenEnds_.clear();
    hasScreen_.clear();
  }

 private:
  void Add(std::string_view line, std::string_view screen, bool hasScreen) {
    text_.append(line);
    ends_.push_back(static_cast<std::uint32_t>(text_.size()));
    screen_.append(screen);
    screenEnds_.push_back(static_cast<std::uint32_t>(screen_.size()));
    hasScreen_.push_back(hasScreen);
  }
  static std::string_view Piece(const std::string& text, const std::vector<std::uint32_t>& ends,
                                std::size_t i) {
    const std::size_t begin = i == 0 ? 0 : ends[i - 1];
    return std::string_view(text).substr(begin, ends[i] - begin);
  }
  std::string text_, screen_;
  std::vector<std::uint32_t> ends_, screenEnds_;
  std::vector<bool> hasScreen_;
};

}  // namespace corvane
