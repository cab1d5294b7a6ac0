#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AtomicFile.h"
#include "store/SaveResult.h"

namespace corvane::store {

// The log file keeps the newest lines only; the list in the window has no limit.
inline constexpr std::size_t kLogLimit = 500;

// Of a log file larger than this, only the newest lines within about this many bytes are
// loaded: far more than kLogLimit lines of any real log.
inline constexpr std::size_t kLogReadBudget = 8u << 20;

// The lines of the log file, oldest first: split at CR LF, a lone LF or a lone CR, up to a
// NUL byte; a final line end adds no empty line. nullopt when the file is missing or
// cannot be read; the window then keeps its list as it is. Of a huge file only its newest
// lines within kLogReadBudget bytes.
std::optional<std::vector<std::string>> LoadLogFile(const std::string& path);
std::vector<std::string> SplitLogLines(std::string_view bytes);

// Drops the oldest lines beyond kLogLimit. The window calls it on its list before saving.
void TrimLog(std::vector<std::string>& lines);

// Replaces the file with every line given, each ended by CR LF. A CR, LF or NUL inside a
// line is written as a space, so the file reads back as the same number of lines. Unless
// saved, the old file is left as it was.
SaveResult SaveLogFile(const std::string& path, const std::vector<std::string>& lines,
                       const platform::ReplaceCalls& calls = platform::SystemReplaceCalls());

}  // namespace corvane::store
