// Any input as the settings file: the reader, which takes it in chunks, must split it as the
// in-memory split does, into at most 11 lines of at most 4 KB that hold no line end; the line
// rules must give their documented values for every line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "store/SettingsFile.h"
#include "tests/fuzz/MemoryFile.h"

namespace {

using namespace corvane::store;

void Check(bool holds) {
  if (!holds)
    std::abort();
}

void CheckRules(std::string_view line) {
  const int language = SettingsLanguage(line);
  Check(language == 0 || language == 1);
  const std::optional<int> number = StrToInt(line);
  Check(SettingsTagIndex(line) == number.value_or(0));
  if (number)
    Check(StrToInt(std::to_string(*number)) == number);
  Check(SettingsFlag(line) == (!line.empty() && line[0] == '1'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto split = SplitSettingsLines(bytes);
  const corvane::test::MemoryFile file(data, size);
  const auto read = ReadSettingsFile(file.Path());
  Check(read && *read == split);
  Check(split.size() <= static_cast<std::size_t>(kSettingsLines));
  for (const std::string& line : split) {
    Check(line.find_first_of(std::string_view("\r\x1a", 2)) == std::string::npos);
    Check(line.size() <= kSettingsLineLimit);
    CheckRules(line);
  }
  CheckRules(bytes);
  return 0;
}
