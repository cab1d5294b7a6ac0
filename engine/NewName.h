#pragma once

#include <string>
#include <string_view>

namespace corvane {

// A built name as it goes to disk and as the log shows it.
struct NewName {
  std::string Disk;    // UTF-8, every character
  std::string Logged;  // as LogText gives it
};
NewName ToNewName(std::string built);

// A UTF-8 text as a log line holds it: up to a NUL, as a C string shows it, in Windows-1251
// with '?' for what it lacks.
std::string LogText(std::string_view utf8);

// ShortOnly's test: the file's name (disk bytes) is longer, in characters, than the title
// (UTF-8, as read) plus 4.
bool LongerThanTitle(std::string_view diskName, std::string_view title);

}  // namespace corvane
