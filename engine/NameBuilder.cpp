#include "engine/NameBuilder.h"

#include <algorithm>

#include "engine/LetterCase1251.h"
#include "engine/Trim.h"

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
  if (padded.size() < width)
    padded.insert(0, width - padded.size(), '0');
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

std::string CapitaliseWords(std::string_view name) {
  std::string out = LowerCase1251(name);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i == 0 || !WordChars.Contains(out[i - 1]))
      out[i] = UpperCase1251(out[i]);
  }
  return out;
}

}  // namespace

std::string BuildName(std::string_view title, std::string_view artist, std::string_view folder,
                      std::string_view number, std::size_t count, const NamingOptions& options) {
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
