#include "engine/LogSink.h"

#include <algorithm>

namespace corvane {

void SendLogLine(const LogSink& sink, std::string line) {
  std::replace_if(
      line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  if (sink)
    sink(line);
}

}  // namespace corvane
