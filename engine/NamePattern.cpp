#include "engine/NamePattern.h"

#include <array>

#include "engine/LetterCase.h"
#include "engine/NameBuilder.h"
#include "engine/Trim.h"

namespace corvane {
namespace {

using Field = NamePattern::Field;

// The longest name most file systems take, in bytes, with the extension.
constexpr std::size_t kNameLimit = 255;
constexpr std::string_view kExtension = ".mp3";

Field FieldOf(char letter) {
  switch (letter) {
    case 'n':
      return Field::Number;
    case 'a':
      return Field::Artist;
    case 't':
      return Field::Title;
    case 'b':
      return Field::Album;
    case 'y':
      return Field::Year;
    case 'c':
      return Field::Disc;
    case 'd':
      return Field::Folder;
    default:
      return Field::None;
  }
}

bool IsForbidden(unsigned char c) {
  switch (c) {
    case '\\':
    case '/':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
      return true;
    default:
      return c < 0x20 || c == 0x7F;
  }
}

// A C1 control character (U+0080-U+009F) starts at `i`.
bool IsC1At(std::string_view text, std::size_t i) {
  return static_cast<unsigned char>(text[i]) == 0xC2 && i + 1 < text.size() &&
         static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
         static_cast<unsigned char>(text[i + 1]) <= 0x9F;
}

// What a file name may not hold becomes '_'; with `squeeze`, runs of spaces become one.
void AppendClean(std::string& out, std::string_view text, bool squeeze) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == ' ' && squeeze && !out.empty() && out.back() == ' ')
      continue;
    if (IsForbidden(c)) {
      out.push_back('_');
    } else if (IsC1At(text, i)) {
      out.push_back('_');
      ++i;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
}

// The byte length of the UTF-8 character whose lead byte is `c` (1 for a stray byte).
std::size_t CharLength(unsigned char c) {
  return c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
}

// The ']' that closes a part opened just before `from`; "%]" is no close.
std::size_t FindClose(std::string_view pattern, std::size_t from) {
  for (std::size_t i = from; i < pattern.size(); ++i) {
    if (pattern[i] == '%')
      ++i;
    else if (pattern[i] == ']')
      return i;
  }
  return std::string_view::npos;
}

// The first digits of a year text, at most four: "2004-05-06" and "c. 2004" give "2004".
std::string_view YearDigits(std::string_view year) {
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t begin = 0;
  while (begin < year.size() && !isDigit(year[begin]))
    ++begin;
  std::size_t end = begin;
  while (end < year.size() && end - begin < 4 && isDigit(year[end]))
    ++end;
  return year.substr(begin, end - begin);
}

// The disc's own number: "1/2" gives "1".
std::string_view DiscNumber(std::string_view disc) {
  return disc.substr(0, disc.find('/'));
}

bool IsEndTrimmed(char c) {
  return c == ' ' || c == '.';
}

// The whole name: no space or full stop at its ends, cut at a character boundary so that it
// fits the limit with its extension.
std::string Finished(std::string name) {
  std::size_t begin = 0;
  while (begin < name.size() && IsEndTrimmed(name[begin]))
    ++begin;
  name.erase(0, begin);
  constexpr std::size_t kRoom = kNameLimit - kExtension.size();
  if (name.size() > kRoom) {
    std::size_t cut = kRoom;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
      --cut;
    name.resize(cut);
  }
  while (!name.empty() && IsEndTrimmed(name.back()))
    name.pop_back();
  if (name.empty())
    return name;
  name += kExtension;
  return name;
}

// Appends the field's text as it stands in a name; see PatternFieldText.
void AppendField(std::string& out, std::string_view text, bool fixCase) {
  text = TrimmedView(text.substr(0, text.find('\0')));
  const std::size_t begin = out.size();
  AppendClean(out, text, true);
  if (!fixCase)
    return;
  bool ascii = true;
  for (std::size_t i = begin; ascii && i < out.size(); ++i)
    ascii = static_cast<unsigned char>(out[i]) < 0x80;
  if (!ascii) {
    const std::string cased = CapitaliseWords(std::string_view(out).substr(begin));
    out.replace(begin, std::string::npos, cased);
    return;
  }
  // The same rule as CapitaliseWords, in place.
  bool inWord = false;
  for (std::size_t i = begin; i < out.size(); ++i) {
    char c = out[i];
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c + 32);
    const bool letter = c >= 'a' && c <= 'z';
    if (!inWord && letter)
      c = static_cast<char>(c - 32);
    out[i] = c;
    inWord = letter || c == '\'';
  }
}

}  // namespace

std::string PatternFieldText(std::string_view text, bool fixCase) {
  std::string out;
  AppendField(out, text, fixCase);
  return out;
}

NamePattern::NamePattern(std::string_view raw) {
  std::string store;
  const std::string_view pattern = ValidText(raw, store);
  empty_ = pattern.empty();
  std::string literal;  // as written, cleaned when its piece is closed
  const auto closeLiteral = [&] {
    if (literal.empty())
      return;
    Piece piece;
    AppendClean(piece.Text, literal, false);
    pieces_.push_back(std::move(piece));
    literal.clear();
  };
  const auto closePart = [&](bool optional) {
    closeLiteral();
    if (pieces_.size() > (parts_.empty() ? 0 : parts_.back().End))
      parts_.push_back({optional, pieces_.size()});
  };
  // The pieces of pattern[begin, end): fields, "%%" and plain text.
  const auto parseRun = [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end;) {
      if (pattern[i] != '%' || i + 1 >= end) {
        literal.push_back(pattern[i++]);
        continue;
      }
      const char next = pattern[i + 1];
      const Field field = FieldOf(next);
      if (field != Field::None) {
        closeLiteral();
        pieces_.push_back({field, {}});
        namesField_ = true;
        numbers_ = numbers_ || field == Field::Number;
        i += 2;
      } else if (next == '%') {
        literal.push_back('%');
        i += 2;
      } else {
        const std::size_t length = 1 + CharLength(static_cast<unsigned char>(next));
        literal.append(pattern.substr(i, std::min(length, end - i)));
        i += length;
      }
    }
  };
  std::size_t run = 0;  // where the plain run before the next bracket began
  for (std::size_t i = 0; i < pattern.size();) {
    if (pattern[i] == '%') {
      i += 2;
      continue;
    }
    if (pattern[i] != '[') {
      ++i;
      continue;
    }
    const std::size_t close = FindClose(pattern, i + 1);
    if (close == std::string_view::npos)
      break;  // this '[' and every later one are plain characters
    parseRun(run, i);
    closePart(false);
    parseRun(i + 1, close);
    closePart(true);
    i = run = close + 1;
  }
  parseRun(run, pattern.size());
  closePart(false);
}

void NamePattern::AppendFieldText(std::string& out, Field f, const Texts& texts, bool fixCase) {
  static const TagInfo kNone;
  const TagInfo& tags = texts.Tags ? *texts.Tags : kNone;
  std::string store;
  switch (f) {
    case Field::Number:
      AppendField(out, PaddedNumber(ValidText(texts.Number, store), texts.Count), fixCase);
      break;
    case Field::Artist:
      AppendField(out, ValidText(tags.Artist, store), fixCase);
      break;
    case Field::Title:
      AppendField(out, ValidText(tags.Title, store), fixCase);
      break;
    case Field::Album:
      AppendField(out, ValidText(tags.Album, store), fixCase);
      break;
    case Field::Year:
      AppendField(out, YearDigits(ValidText(tags.Year, store)), fixCase);
      break;
    case Field::Disc:
      AppendField(out, DiscNumber(ValidText(tags.Disc, store)), fixCase);
      break;
    case Field::Folder:
      AppendField(out, FolderName(ValidText(texts.Folder, store)), fixCase);
      break;
    case Field::None:
      break;
  }
}

std::string NamePattern::Build(const Texts& texts, const NamingOptions& options) const {
  if (!namesField_)
    return {};
  std::string name;
  name.reserve(128);
  std::size_t begin = 0;
  for (const Part& part : parts_) {
    const std::size_t mark = name.size();
    bool keep = true;
    for (std::size_t i = begin; keep && i < part.End; ++i) {
      const Piece& piece = pieces_[i];
      if (piece.What == Field::None) {
        name += piece.Text;
        continue;
      }
      const std::size_t before = name.size();
      AppendFieldText(name, piece.What, texts, options.FixCase);
      keep = !part.Optional || name.size() > before;
    }
    if (!keep)
      name.resize(mark);  // an empty field: the whole part drops out
    begin = part.End;
  }
  return Finished(std::move(name));
}

std::string BuildName(const NamePattern& pattern, const TagInfo& tags, std::string_view folder,
                      std::string_view number, std::size_t count, const NamingOptions& options) {
  return pattern.Build({.Number = number, .Count = count, .Folder = folder, .Tags = &tags},
                       options);
}

}  // namespace corvane
