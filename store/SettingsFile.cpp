/*
 * Reads and writes settings as lines of text and converts single lines to values and back. Reading
 * passes the bytes piece by piece through LineSplitter, which ignores the rest after a Ctrl-Z,
 * enough lines or a byte limit. The Settings... functions then turn a line into a value, with a
 * default for text they do not accept. For saving, FormatSettings joins the lines unchecked, so
 * the folder and pattern writers keep CR and Ctrl-Z out of theirs.
 */
#include "store/SettingsFile.h"

#include <cstdint>

#include "platform/CodePage.h"
#include "platform/File.h"
#include "platform/IoError.h"

namespace corvane::store {

using platform::ThrowIoError;
namespace {

constexpr char kCtrlZ = 26;

// Cuts the settings lines out of the bytes as they arrive, so a large file is not read whole.
class LineSplitter {
 public:
  explicit LineSplitter(int maxLines) : maxLines_(static_cast<std::size_t>(maxLines)) {}
  void Feed(std::string_view bytes) {
    for (char c : bytes) {
      if (done_)
        return;
      Take(c);
      if (++read_ == kSettingsReadLimit && !done_)
        End();  // what was read so far ends as the file would
    }
  }
  bool Done() const { return done_; }
  std::vector<std::string> Finish() {
    End();
    return std::move(lines_);
  }

 private:
  // inLine_ tells an unfinished last line from none: text after the last CR counts as a line,
  // while a file that ends in a line end gets no extra empty one.
  void End() {
    if (!done_ && inLine_)
      lines_.push_back(line_);
    done_ = true;
  }
  void Take(char c) {
    // Remembered between calls of Feed, so a CR LF split across two pieces is still one line end.
    // An LF with no CR before it is an ordinary character of the line.
    if (afterCr_) {
      afterCr_ = false;
      if (c == '\n')
        return;
    }
    if (c == kCtrlZ) {
      if (inLine_)
        lines_.push_back(line_);
      done_ = true;
      return;
    }
    if (c == '\r') {
      lines_.push_back(line_);
      line_.clear();
      inLine_ = false;
      afterCr_ = true;
      done_ = lines_.size() >= maxLines_;
      return;
    }
    // Characters past the limit are dropped, but the line still runs to its CR, so the lines after
    // it keep their positions.
    if (line_.size() < kSettingsLineLimit)
      line_ += c;
    inLine_ = true;
  }

  std::size_t maxLines_;
  std::vector<std::string> lines_;
  std::string line_;
  bool inLine_ = false;
  bool afterCr_ = false;
  bool done_ = false;
  std::size_t read_ = 0;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

}  // namespace

std::vector<std::string> SplitSettingsLines(std::string_view bytes, int maxLines) {
  LineSplitter splitter(maxLines);
  splitter.Feed(bytes);
  return splitter.Finish();
}

std::optional<std::vector<std::string>> ReadSettingsFile(const std::string& path, int maxLines) {
  LineSplitter splitter(maxLines);
  const platform::FileRead read = platform::ReadInPieces(path, [&](std::string_view bytes) {
    splitter.Feed(bytes);
    return !splitter.Done();
  });
  // A file that cannot be opened gives nullopt, while a failure during reading throws, so no
  // partial list is returned.
  if (read.Result == platform::FileRead::Outcome::NotOpened)
    return std::nullopt;
  if (read.Result == platform::FileRead::Outcome::Failed)
    ThrowIoError(read.Error);
  return splitter.Finish();
}

// Takes leading spaces, one sign and a "$" or "0x" prefix for hex: "-$10" is -16. Nothing may
// follow the digits, not even a space, and a prefix without digits gives nullopt.
std::optional<int> StrToInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ')
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i == text.size())
    return std::nullopt;
  // The negative side reaches one further. Testing after each digit also keeps the 64-bit value
  // from overflowing on long input.
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit = HexDigit(text[i]);
    if (digit < 0 || digit >= base)
      return std::nullopt;
    value = value * base + digit;
    if (value > limit)
      return std::nullopt;
  }
  return static_cast<int>(negative ? -value : value);
}

// Looks at the first character only, so "10" counts as set, unlike the flags below that want
// exactly "1".
bool SettingsFlag(std::string_view line) {
  return !line.empty() && line[0] == '1';
}

int SettingsLanguage(std::string_view line) {
  const auto value = StrToInt(line);
  return value && (*value == 0 || *value == 1) ? *value : 0;
}

int SettingsTagIndex(std::string_view line) {
  return StrToInt(line).value_or(0);
}

bool SettingsId3v24(std::string_view line) {
  return line == "1";
}

bool SettingsSkipUnreadable(std::string_view line) {
  return line == "1";
}

int SettingsSingleByteText(std::string_view line) {
  return line == "1" ? 1 : line == "2" ? 2 : 0;
}

std::string DriveSettingsLine(char drive) {
  if (drive == '\0')
    return "";
  return std::string(1,
                     drive >= 'A' && drive <= 'Z' ? static_cast<char>(drive - 'A' + 'a') : drive);
}

std::string FolderSettingsLine(const std::string& folder) {
  const auto bad = folder.find_first_of(std::string_view("\r\x1a", 2));
  if (bad == std::string::npos)
    return folder;
  // Reading would end the line at the CR or Ctrl-Z, so the folder above the affected part is kept:
  // "/a/b\rc/d" gives "/a", and "/b\rc" gives "/".
  const auto slash = folder.rfind('/', bad);
  if (slash == std::string::npos)
    return "";
  return slash == 0 ? "/" : folder.substr(0, slash);
}

std::string SettingsPattern(std::string_view line) {
  std::string bytes;
  bytes.reserve(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    // An escape with a missing or wrong digit stays as plain text: "%4g" is kept, while "%41"
    // becomes "A".
    const int high = line[i] == '%' && i + 2 < line.size() ? HexDigit(line[i + 1]) : -1;
    const int low = high >= 0 ? HexDigit(line[i + 2]) : -1;
    if (low < 0) {
      bytes.push_back(line[i]);
      continue;
    }
    bytes.push_back(static_cast<char>(high << 4 | low));
    i += 2;
  }
  std::string pattern = platform::IsValidUtf8(bytes) ? bytes : platform::ValidUtf8(bytes);
  // As long as the window's edit takes, in UTF-16 units, never splitting a character.
  std::size_t units = 0, end = 0;
  while (end < pattern.size()) {
    const auto lead = static_cast<unsigned char>(pattern[end]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // A four-byte character is a surrogate pair and takes two units. With one unit left it is
    // dropped whole, as `end` stays before it.
    units += length == 4 ? 2 : 1;
    if (units > kPatternLimit)
      break;
    end += length;
  }
  pattern.resize(end);
  return pattern;
}

// Encodes each byte outside the listed ASCII set, '%' included, so that SettingsPattern can decode
// the line to the same bytes: "a b%" becomes "a%20b%25".
std::string PatternSettingsLine(std::string_view pattern) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string line;
  for (const char c : pattern) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
        b == '.' || b == '_' || b == '~') {
      line.push_back(c);
    } else {
      line.push_back('%');
      line.push_back(kHex[b >> 4]);
      line.push_back(kHex[b & 15]);
    }
  }
  return line;
}

std::string FlagSettingsLine(bool checked) {
  return checked ? "1" : "0";
}

std::string FormatSettings(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines)
    out += line + "\r\n";
  return out;
}

SaveResult SaveSettingsFile(const std::string& path, const std::vector<std::string>& lines,
                            const platform::ReplaceCalls& calls) {
  return platform::ReplaceFile(path, FormatSettings(lines), calls);
}

}  // namespace corvane::store
