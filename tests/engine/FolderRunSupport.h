#pragma once

// Runs a folder and collects its log lines in UTF-8, so expectations read as text.
#include <string>
#include <vector>

#include "engine/FolderRun.h"
#include "platform/CodePage.h"
#include "tests/support/Id3Fixture.h"

namespace corvane::test {

// English lines, no numbering, no ShortOnly: each test turns on what it is about.
inline NamingOptions PlainOptions() {
  NamingOptions o;
  o.Language = 1;
  o.Numbering = false;
  o.ShortOnly = false;
  return o;
}

inline std::vector<std::string> RunFolder(const std::string& folder, const NamingOptions& options,
                                          bool recursive = false,
                                          const SelectionList* selection = nullptr) {
  std::vector<std::string> lines;
  ProcessFolder(folder, recursive, selection, options,
                [&](const std::string& line) { lines.push_back(platform::Cp1251ToUtf8(line)); });
  return lines;
}

// A file with only an ID3v1 tag, and one with only an ID3v2.3 tag (both long enough).
inline Bytes V1File(const std::string& title, const std::string& artist = "") {
  return Concat({Audio(200), Id3v1(title, artist)});
}
inline Bytes V2File(const std::vector<Bytes>& frames) {
  return Concat({Id3v2(frames, 3, 600), Audio(200)});
}

}  // namespace corvane::test
