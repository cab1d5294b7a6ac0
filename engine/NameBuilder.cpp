/*
 * Builds a name from the inside out: the title, the author before it, the number before both, then
 * cleaning, case and extension. Cleaning sees the joined text, so a full stop from any part
 * becomes '_'; the extension comes last and keeps its own. Inputs are made valid UTF-8 first,
 * because CapitaliseWords decodes without checks.
 */
#include "engine/NameBuilder.h"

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

}  // namespace

std::string FolderName(std::string_view folder) {
  std::string path = Trim(folder);
  // Drops one closing slash only, so a path ending in two gives an empty name.
  if (!path.empty() && IsSlash(path.back()))
    path.pop_back();
  const std::size_t slash = path.find_last_of("\\/");
  if (slash != std::string::npos)
    path.erase(0, slash + 1);
  return Trim(path);
}

namespace {

std::string AuthorPart(std::string_view artist, std::string_view folder,
                       const NamingOptions& options) {
  // Tested before trimming: an artist of blanks does not fall back to the folder.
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

}  // namespace

std::string PaddedNumber(std::string_view number, std::size_t count) {
  // A count of 120 gives width 3 and turns "7" into "007"; a count of 5 still gives "07".
  const std::size_t width = std::max<std::size_t>(DigitCount(count), 2);
  std::string padded(number);
  // Counted in characters, since bytes would overstate a non-ASCII number and leave it short of
  // zeros.
  const std::size_t length = platform::CharacterCount(padded);
  if (length < width)
    padded.insert(0, width - length, '0');
  return padded;
}

namespace {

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
    // Compares with the output, so replaced and original underscores merge alike: "a?_:b" gives
    // "a_b".
    if (c == '_' && !out.empty() && out.back() == '_')
      continue;
    out.push_back(c);
  }
  return out;
}

}  // namespace

std::string_view ValidText(std::string_view text, std::string& store) {
  if (platform::IsValidUtf8(text))
    return text;
  store = platform::ValidUtf8(text);
  // The view points into `store`, which must outlive it and stay unchanged.
  return store;
}

std::string BuildName(std::string_view titleText, std::string_view artistText,
                      std::string_view folderText, std::string_view numberText, std::size_t count,
                      const NamingOptions& options) {
  // Every rule below works on ASCII bytes or whole characters, so valid UTF-8 in gives valid
  // UTF-8 out.
  std::string store[4];
  const std::string_view title = ValidText(titleText, store[0]);
  const std::string_view artist = ValidText(artistText, store[1]);
  const std::string_view folder = ValidText(folderText, store[2]);
  const std::string_view number = ValidText(numberText, store[3]);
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
  // Runs after cleaning, where '_' ends a word: "ac/dc" becomes "ac_dc", then "Ac_Dc".
  if (options.FixCase)
    name = CapitaliseWords(name);
  return name + ".mp3";
}

}  // namespace corvane
