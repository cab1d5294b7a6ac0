#include "store/LogFile.h"

#include <algorithm>

#include "platform/File.h"

namespace corvane::store {

namespace {

// The bytes up to the first NUL, of which only the newest kLogReadBudget or so are kept, cut
// at a line start: a huge log neither fills memory nor floods the list. nullopt on any failure.
std::optional<std::string> ReadUpToNul(const std::string& path) {
  std::string bytes;
  bool cut = false;
  const platform::FileRead read = platform::ReadInPieces(path, [&](std::string_view chunk) {
    const auto nul = chunk.find('\0');
    bytes.append(chunk.substr(0, nul));
    if (bytes.size() > 2 * kLogReadBudget) {
      bytes.erase(0, bytes.size() - kLogReadBudget);
      cut = true;
    }
    return nul == std::string_view::npos;
  });
  if (read.Result != platform::FileRead::Outcome::Read)
    return std::nullopt;
  if (cut) {
    // The first kept line may be the end of a longer one; a CR LF split at the cut leaves an
    // LF that ends nothing.
    std::size_t start = bytes.find_first_of("\r\n");
    start = start == std::string::npos ? bytes.size() : start + 1;
    if (start < bytes.size() && bytes[start - 1] == '\r' && bytes[start] == '\n')
      ++start;
    bytes.erase(0, start);
  }
  return bytes;
}

}  // namespace

std::vector<std::string> SplitLogLines(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const auto end = std::min(bytes.find_first_of("\r\n", start), bytes.size());
    lines.emplace_back(bytes.substr(start, end - start));
    start = end + 1;
    if (end < bytes.size() && bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n')
      ++start;
  }
  return lines;
}

std::optional<std::vector<std::string>> LoadLogFile(const std::string& path) {
  const auto bytes = ReadUpToNul(path);
  if (!bytes)
    return std::nullopt;
  return SplitLogLines(*bytes);
}

void TrimLog(std::vector<std::string>& lines) {
  if (lines.size() > kLogLimit)
    lines.erase(lines.begin(), lines.end() - kLogLimit);
}

SaveResult SaveLogFile(const std::string& path, const std::vector<std::string>& lines,
                       const platform::ReplaceCalls& calls) {
  std::string out;
  for (const std::string& line : lines) {
    std::string clean = line;
    std::replace_if(
        clean.begin(), clean.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; },
        ' ');
    out += clean + "\r\n";
  }
  return platform::ReplaceFile(path, out, calls);
}

}  // namespace corvane::store
