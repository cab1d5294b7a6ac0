#pragma once

#include <functional>
#include <string>

namespace corvane {

// Receives each finished log line (Windows-1251, no CR or LF).
using LogSink = std::function<void(const std::string& line)>;

// Appends one line to the activity log; CR and LF become spaces so a line stays one line.
void SendLogLine(const LogSink& sink, std::string line);

}  // namespace corvane
