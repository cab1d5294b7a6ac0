/*
 * Sorts the arguments into a mode, a recursion choice, a folder and at most one problem. A first
 * pass, stopping at "--", only looks for a mode or a long option; its answer picks between two
 * parses, a short one for the window's line and a stricter one that checks options and operands
 * against each other. Both report through the same helper.
 */
#include "cli/CommandLine.h"

#include <array>
#include <string_view>
#include <utility>

namespace corvane {
namespace {

using Mode = CommandLine::Mode;
using Usage = CommandLine::Usage;

constexpr std::array<std::pair<std::string_view, Mode>, 6> kModes = {{
    {"--help", Mode::Help},
    {"-h", Mode::Help},
    {"--version", Mode::Version},
    {"--preview", Mode::Preview},
    {"--run", Mode::Run},
    {"--undo", Mode::Undo},
}};

std::optional<Mode> ModeOf(std::string_view arg) {
  for (const auto& [name, mode] : kModes) {
    if (arg == name)
      return mode;
  }
  return std::nullopt;
}

bool IsOption(std::string_view arg) {
  // A lone "-" and an empty argument count as operands.
  return arg.size() > 1 && arg.front() == '-';
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine command;
  // Only the first problem is kept; later calls change nothing, so parsing can go on after a bad
  // argument.
  const auto fail = [&](Usage problem, std::string argument) {
    if (command.Problem == Usage::Fine) {
      command.Problem = problem;
      command.Argument = std::move(argument);
    }
  };
  // Without a mode the line is the window's: a folder, perhaps with Qt's options, which
  // QApplication takes out before the window looks at what is left.
  bool anyMode = false;
  for (const std::string& arg : args) {
    if (arg == "--")
      break;
    // An unknown single-dash option such as "-platform" does not count, so it leaves the line to
    // the window; an unknown "--x" does, and the strict parse reports it.
    anyMode = anyMode || ModeOf(arg) || arg == "--recursive" || arg == "--no-recursive" ||
              (arg.starts_with("--") && arg.size() > 2);
  }
  if (!anyMode) {
    command.WindowLine = true;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
      if (!optionsEnded && arg == "--")
        optionsEnded = true;
      else if (!optionsEnded && IsOption(arg))
        fail(Usage::UnknownOption, arg);
      else if (command.Folder.empty())
        command.Folder = arg;
      else
        fail(Usage::Unexpected, arg);
    }
    return command;
  }

  bool optionsEnded = false;
  bool modeGiven = false;
  std::vector<std::string> operands;
  for (const std::string& arg : args) {
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (optionsEnded || !IsOption(arg)) {
      operands.push_back(arg);
    } else if (const auto mode = ModeOf(arg)) {
      // The same mode twice is fine, as in "-h --help"; "--run --undo" is reported with "--undo".
      if (modeGiven && *mode != command.Work)
        fail(Usage::Unexpected, arg);
      command.Work = *mode;
      modeGiven = true;
    } else if (arg == "--recursive" || arg == "--no-recursive") {
      const bool recursive = arg == "--recursive";
      if (!command.Recursive)
        command.Recursive = recursive;
      else if (*command.Recursive != recursive)
        fail(Usage::Unexpected, arg);
    } else {
      fail(Usage::UnknownOption, arg);
    }
  }
  if (command.Problem != Usage::Fine)
    return command;
  const bool takesFolder = command.Work == Mode::Preview || command.Work == Mode::Run;
  // Only a recursion option can lead here without a mode: an unknown long option has already
  // returned above.
  if (!modeGiven) {
    fail(Usage::Unexpected,
         command.Recursive ? (*command.Recursive ? "--recursive" : "--no-recursive") : "");
  } else if (command.Recursive && !takesFolder) {
    fail(Usage::Unexpected, *command.Recursive ? "--recursive" : "--no-recursive");
  } else if (takesFolder && operands.empty()) {
    fail(Usage::NoFolder, "");
  } else if (operands.size() > (takesFolder ? 1u : 0u)) {
    // Names the first operand too many: "--run a b" reports "b", "--help a" reports "a".
    fail(Usage::Unexpected, operands[takesFolder ? 1 : 0]);
  } else if (takesFolder) {
    command.Folder = operands.front();
  }
  return command;
}

}  // namespace corvane
