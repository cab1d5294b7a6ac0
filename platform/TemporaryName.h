#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace corvane::platform {

// What a temporary file beside a name is for.
enum class TemporaryKind {
  Moving,  // the file itself, on its way to another name of itself: put back if left
  Saving,  // a new file being written to replace the named one: removed if left
};

struct TemporaryName {
  std::string Name;  // the name it stands in for
  TemporaryKind Kind = TemporaryKind::Moving;
  pid_t Process = 0;  // the process that made it
};

// A hidden name beside `name` that says what it stands in for and who made it:
// "." + name + ".corvane-" + ("move" | "new") + "-" + pid + "-" + serial. Unique within
// this process; the pid keeps processes apart.
std::string MakeTemporaryName(std::string_view name, TemporaryKind kind);

// The parts of a name that MakeTemporaryName made, in this process or another; nullopt for
// every other name.
std::optional<TemporaryName> ParseTemporaryName(std::string_view name);

// Whether a temporary name was left behind: its process has ended, or it is this process,
// which has no move or save in progress while it looks.
bool IsLeftover(const TemporaryName& temporary);

}  // namespace corvane::platform
