#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvane {

// What the program was asked on its command line.
struct CommandLine {
  enum class Mode { Window, Help, Version, Preview, Run, Undo } Work = Mode::Window;
  std::optional<bool> Recursive;  // unset: as the settings say
  std::string Folder;             // as given (disk bytes); empty when none
  // Bad usage: what is wrong, and the argument it is about.
  enum class Usage { Fine, UnknownOption, Unexpected, NoFolder } Problem = Usage::Fine;
  std::string Argument;
  // No mode and no long option: the line is the window's, to be parsed again once
  // QApplication has taken out Qt's own options ("-platform offscreen").
  bool WindowLine = false;
};

// `args` without the program's name. Options and the folder may come in any order; "--"
// ends the options.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

}  // namespace corvane
