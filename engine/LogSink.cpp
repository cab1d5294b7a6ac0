/*
 * Passes each line to the callback the sink holds, the two-form one first; an empty sink drops it.
 * SendLogLine removes line breaks beforehand, because the call operators hand text on unchanged.
 */
#include "engine/LogSink.h"

#include <algorithm>

#include "platform/CodePage.h"

namespace corvane {

void detail::OneLine(std::string& line) {
  // Replaces byte for byte, so CR LF becomes two spaces.
  std::replace_if(
      line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
}

void LogSink::operator()(const std::string& line) const {
  if (both_)
    both_(line, platform::Cp1251ToUtf8(line));
  else if (stored_)
    stored_(line);
}

void LogSink::operator()(const std::string& line, const std::string& screen) const {
  if (both_)
    both_(line, screen);
  else if (stored_)
    stored_(line);
}

void SendLogLine(const LogSink& sink, std::string line) {
  detail::OneLine(line);
  if (sink)
    sink(line);
}

std::string ScreenOfText(std::string_view cp1251) {
  return platform::Cp1251ToUtf8(cp1251);
}

std::string ScreenOfName(std::string_view diskBytes) {
  return platform::ValidUtf8(diskBytes);
}

}  // namespace corvane
