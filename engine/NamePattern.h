#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/NamingOptions.h"
#include "engine/TagInfo.h"

namespace corvane {

// A name the user shapes: "%n - %a - %t", "[%y ][%b - ]%t". Fields: %n number, %a artist,
// %t title, %b album, %y year, %c disc, %d the folder's name, %% a percent sign; any other
// "%x" stays as written. A part in square brackets drops out when a field in it is empty;
// brackets do not nest, and a '[' without its ']' is a plain character.
// Parsed once per run: building a name walks the parsed parts only.
class NamePattern {
 public:
  enum class Field : std::uint8_t { Number, Artist, Title, Album, Year, Disc, Folder, None };

  NamePattern() = default;  // no pattern: the classic names
  // `pattern` is UTF-8; bytes that are not become '?'.
  explicit NamePattern(std::string_view pattern);

  // True for the empty pattern, which leaves naming to the check boxes.
  bool Empty() const { return empty_; }
  // Whether the pattern holds %n, so that a folder's files are numbered in sorted order.
  bool Numbers() const { return numbers_; }
  // Whether the pattern holds any field; one that holds none names nothing.
  bool NamesAField() const { return namesField_; }

  // The texts a name is built from, UTF-8 as the tag reader gives them.
  struct Texts {
    std::string_view Number;  // the track or the file's place, unpadded
    std::size_t Count = 1;    // the folder's list size, which sets the number's width
    std::string_view Folder;  // the run's folder path
    const TagInfo* Tags = nullptr;
  };
  // The new name ending in ".mp3", at most 255 bytes; empty when the pattern names nothing
  // for these texts. Reads FixCase.
  std::string Build(const Texts& texts, const NamingOptions& options) const;

 private:
  static void AppendFieldText(std::string& out, Field f, const Texts& texts, bool fixCase);

  struct Piece {
    Field What = Field::None;  // None: `Text` as written
    std::string Text;
  };
  struct Part {
    bool Optional = false;  // in square brackets
    std::size_t End = 0;    // its pieces are pieces_[previous part's End, End)
  };
  std::vector<Piece> pieces_;
  std::vector<Part> parts_;
  bool empty_ = true;
  bool numbers_ = false;
  bool namesField_ = false;
};

// The pattern's name for one file, or the empty text when it names nothing.
std::string BuildName(const NamePattern& pattern, const TagInfo& tags, std::string_view folder,
                      std::string_view number, std::size_t count, const NamingOptions& options);

// A field's text as it stands in a pattern's name: up to its first NUL, where a tag's text
// ends; \ / : * ? " < > | and control characters as '_'; trimmed, runs of spaces as one; with
// FixCase each word capitalised. `text` is valid UTF-8.
std::string PatternFieldText(std::string_view text, bool fixCase);

// Whether a run numbers the files of its folders (and so sorts them): "numbered" without a
// pattern, a %n in it with one.
inline bool NumbersFiles(const NamingOptions& options, const NamePattern& pattern) {
  return pattern.Empty() ? options.Numbering : pattern.Numbers();
}

}  // namespace corvane
