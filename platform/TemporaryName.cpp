/*
 * Packs a file's name, a purpose and the maker's process id into one hidden name, and takes such a
 * name apart again. The two directions share the marker and the kind words, so a change to the
 * format has to be made in both. A parsed result then goes to the leftover test, which relies on
 * the process id having been checked during parsing.
 */
#include "platform/TemporaryName.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <charconv>

namespace corvane::platform {
namespace {

constexpr std::string_view kMarker = ".corvane-";

std::string_view KindWord(TemporaryKind kind) {
  return kind == TemporaryKind::Moving ? "move" : "new";
}

// A decimal number that fills `text` exactly.
template <typename T>
std::optional<T> Number(std::string_view text) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that doesn't fit, so "12x" yields 12 and only the end
  // check refuses it.
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

}  // namespace

std::string MakeTemporaryName(std::string_view name, TemporaryKind kind) {
  static std::atomic<unsigned> serial{0};
  std::string out = ".";
  out += name;
  out += kMarker;
  out += KindWord(kind);
  out += "-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
  return out;
}

std::optional<TemporaryName> ParseTemporaryName(std::string_view name) {
  if (name.size() < 2 || name.front() != '.')  // most names a run sees end here
    return std::nullopt;
  // The last marker counts, since the name itself may contain one: ".a.corvane-b.corvane-move-7-0"
  // gives "a.corvane-b". A marker at index 1 would mean an empty name.
  const std::size_t marker = name.rfind(kMarker);
  if (marker == std::string_view::npos || marker < 2)
    return std::nullopt;
  std::string_view rest = name.substr(marker + kMarker.size());
  TemporaryName out;
  out.Name = std::string(name.substr(1, marker - 1));
  if (rest.starts_with("move-"))
    out.Kind = TemporaryKind::Moving;
  else if (rest.starts_with("new-"))
    out.Kind = TemporaryKind::Saving;
  else
    return std::nullopt;
  rest.remove_prefix(KindWord(out.Kind).size() + 1);
  const std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos)
    return std::nullopt;
  const auto pid = Number<pid_t>(rest.substr(0, dash));
  // Zero has to be refused here: kill would take it as the caller's whole process group.
  if (!pid || *pid <= 0 || !Number<unsigned>(rest.substr(dash + 1)))
    return std::nullopt;
  out.Process = *pid;
  return out;
}

bool IsLeftover(const TemporaryName& temporary) {
  if (temporary.Process == ::getpid())
    return true;
  // Another user's live process answers EPERM: it still runs.
  return ::kill(temporary.Process, 0) != 0 && errno == ESRCH;
}

}  // namespace corvane::platform
