#include "engine/NameBuilder.h"

#include <unicode/utf8.h>

#include <algorithm>

#include "engine/LetterCase.h"
#include "engine/Trim.h"
#include "platform/CodePage.h"

namespace corvane {
namespace {

constexpr std::string_view kSeparator = " - ";

bool IsSlash(char c) {
  return c == '\\' || c == '/';
}

// The last component of the folder path, trimmed: "C:\Music\best\" gives "best".
std::string FolderName(std::string_view folder) {
  std::string path = Trim(folder);
  if (!path.empty() && IsSlash(path.back()))
    path.pop_back();
  const std::size_t slash = path.find_last_of("\\/");
  if (slash != std::string::npos)
    path.erase(0, slash + 1);
  return Trim(path);
}

std::string AuthorPart(std::string_view artist, std::string_view folder,
                       const NamingOptions& options) {
  if (!artist.empty())
    return Trim(artist);
  if (options.DirAsAuthor)
    return FolderName(folder);
  return {};
}

std::size_t DigitCount(std::size_t n) {
  std::size_t digits = 1;
  while (n >= 10) {
    n /= 10;
    ++digits;
  }
  return digits;
}

std::string PaddedNumber(std::string_view number, std::size_t count) {
  const std::size_t width = std::max<std::size_t>(DigitCount(count), 2);
  std::string padded(number);
  const std::size_t length = platform::CharacterCount(padded);
  if (length < width)
    padded.insert(0, width - length, '0');
  return padded;
}

bool IsForbidden(char c) {
  return c == '*' || c == '.' || c == '/' || c == ':' || c == '?' || c == '\\';
}

// Forbidden characters become '_' and every run of underscores ends up as one.
std::string Sanitise(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    if (IsForbidden(c))
      c = '_';
    if (c == '_' && !out.empty() && out.back() == '_')
      continue;
    out.push_back(c);
  }
  return out;
}

// `text` itself when it is valid UTF-8, else a copy with '?' for what is not, kept in `store`.
std::string_view Valid(std::string_view text, std::string& store) {
  if (platform::IsValidUtf8(text))
    return text;
  store = platform::ValidUtf8(text);
  return store;
}

void Append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
    return;
  }
  char buffer[U8_MAX_LENGTH];
  int32_t n = 0;
  U8_APPEND_UNSAFE(buffer, n, static_cast<UChar32>(c));
  out.append(buffer, static_cast<std::size_t>(n));
}

// Lower case, then each character that follows no word character starts a word. `name` is
// valid UTF-8; ASCII, the common case, takes the short way.
std::string CapitaliseWords(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  bool inWord = false;
  const auto length = static_cast<int32_t>(name.size());
  for (int32_t i = 0; i < length;) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte < 0x80) {
      ++i;
      char c = byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + 32) : static_cast<char>(byte);
      const bool letter = c >= 'a' && c <= 'z';
      if (!inWord && letter)
        c = static_cast<char>(c - 32);
      out.push_back(c);
      inWord = letter || c == '\'';
      continue;
    }
    UChar32 read;
    U8_NEXT_UNSAFE(name.data(), i, read);
    const char32_t lower = LowerCaseChar(static_cast<char32_t>(read));
    Append(out, inWord ? lower : WordStartChar(lower));
    inWord = IsWordChar(lower);
  }
  return out;
}

}  // namespace

std::string BuildName(std::string_view titleText, std::string_view artistText,
                      std::string_view folderText, std::string_view numberText, std::size_t count,
                      const NamingOptions& options) {
  // Every rule below works on ASCII bytes or whole characters, so valid UTF-8 in gives valid
  // UTF-8 out.
  std::string store[4];
  const std::string_view title = Valid(titleText, store[0]);
  const std::string_view artist = Valid(artistText, store[1]);
  const std::string_view folder = Valid(folderText, store[2]);
  const std::string_view number = Valid(numberText, store[3]);
  std::string name = Trim(title);
  if (options.AddAuthor) {
    const std::string author = AuthorPart(artist, folder, options);
    // An artist of blanks still gives an (empty) author part; an empty folder name does not.
    if (!artist.empty() || !author.empty())
      name = author + std::string(kSeparator) + name;
  }
  if (options.Numbering)
    name = PaddedNumber(number, count) + std::string(kSeparator) + name;
  name = Trim(Sanitise(name));
  if (options.FixCase)
    name = CapitaliseWords(name);
  return name + ".mp3";
}

}  // namespace corvane
