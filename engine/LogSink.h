#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace corvane {

// Receives each finished log line (Windows-1251, no CR or LF). A sink made WithScreen gets
// each line also as the screen shows it: UTF-8, names as on disk (bytes that are not UTF-8
// as '?'), where the line itself keeps the log's '?' for what Windows-1251 lacks.
class LogSink {
 public:
  using Stored = std::function<void(const std::string& line)>;
  using Both = std::function<void(const std::string& line, const std::string& screen)>;

  LogSink() = default;
  LogSink(std::nullptr_t) {}
  template <class F>
  requires(std::is_invocable_v<F&, const std::string&> && !std::is_same_v<std::decay_t<F>, LogSink>)
      LogSink(F stored)
      : stored_(std::move(stored)) {}
  static LogSink WithScreen(Both both) {
    LogSink sink;
    sink.both_ = std::move(both);
    return sink;
  }

  explicit operator bool() const { return stored_ || both_; }
  // Whether the screen form is worth building.
  bool WantsScreen() const { return static_cast<bool>(both_); }
  // A line without names: its screen form is its own text.
  void operator()(const std::string& line) const;
  void operator()(const std::string& line, const std::string& screen) const;

 private:
  Stored stored_;
  Both both_;
};

// Appends one line to the activity log; CR and LF become spaces so a line stays one line.
void SendLogLine(const LogSink& sink, std::string line);
// The same with the line's screen form, built only when the sink wants it.
template <class Screen>
requires std::is_invocable_r_v<std::string, Screen&>
void SendLogLine(const LogSink& sink, std::string line, Screen&& screen);

// Pieces of a screen line: a Windows-1251 text of the program, and a name's disk bytes.
std::string ScreenOfText(std::string_view cp1251);
std::string ScreenOfName(std::string_view diskBytes);

namespace detail {
void OneLine(std::string& line);
}

template <class Screen>
requires std::is_invocable_r_v<std::string, Screen&>
void SendLogLine(const LogSink& sink, std::string line, Screen&& screen) {
  if (!sink.WantsScreen()) {
    SendLogLine(sink, std::move(line));
    return;
  }
  std::string shown = screen();
  detail::OneLine(line);
  detail::OneLine(shown);
  sink(line, shown);
}

}  // namespace corvane
