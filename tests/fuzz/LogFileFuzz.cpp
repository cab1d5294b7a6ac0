// Any input as the log file: the reader must give the lines the in-memory split gives, and
// no line may hold a CR, an LF or a NUL.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "store/LogFile.h"
#include "tests/fuzz/MemoryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane::store;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto split = SplitLogLines(bytes);
  const corvane::test::MemoryFile file(data, size);
  const auto loaded = LoadLogFile(file.Path());
  if (!loaded || *loaded != split)
    std::abort();
  for (const std::string& line : split) {
    if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
      std::abort();
  }
  return 0;
}
