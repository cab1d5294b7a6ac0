#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "store/AppFiles.h"

namespace corvane {

// Exit statuses of the command line.
inline constexpr int kExitDone = 0;
inline constexpr int kExitRenameFailed = 1;  // done, but some rename failed
inline constexpr int kExitFailure = 2;       // a failure ended the work, or bad usage

// Does what `command` asks without a window: help, version, preview, run, undo, or the
// message of bad usage. Reads the settings as the window does and never writes them; a run
// and an undo use the journal the window uses and add their log lines to its log file.
// Prints to standard output, messages of failure to standard error; returns the exit status.
int RunCommandLine(const CommandLine& command, const store::AppFiles& files);

// The folder the window opens at (`command.Folder`) as its folder tree takes it: absolute
// disk bytes without a trailing slash (but at the root). Empty when none was given; nullopt,
// after the message, when it is no folder.
std::optional<std::string> WindowFolder(const CommandLine& command, const store::AppFiles& files);

// Whether the window has somewhere to show: a display, or a Qt platform chosen (the variable or
// `-platform`). Else says so on standard error in the settings' language, where Qt would abort.
bool WindowCanStart(const std::vector<std::string>& arguments, const store::AppFiles& files);

}  // namespace corvane
