#pragma once

// A case-only rename cut short between its two steps, as a kill would cut it: the file is
// left under its temporary name.
#include <errno.h>
#include <unistd.h>

#include <string>

#include "platform/Rename.h"
#include "tests/support/ByPath.h"
#include "tests/support/ChildProcess.h"

namespace corvane::test {

// The rename's steps with the second one, out of the temporary name, ending the process.
inline int ExitOnTheSecondStep(int dirFd, const char* from, const char* to) {
  if (std::string(from).find(".corvane-") != std::string::npos)
    ::_exit(0);
  return platform::SystemRenameCalls().RenameNoReplace(dirFd, from, to);
}

// Renames `from` to `to` in a child process that dies between the two steps.
inline void RenameCutShort(const std::string& folder, const std::string& from,
                           const std::string& to) {
  const platform::RenameCalls& sys = platform::SystemRenameCalls();
  const platform::RenameCalls calls{ExitOnTheSecondStep, sys.Link, sys.Unlink, sys.Rename,
                                    sys.CreateExclusive};
  RunInChild([&] { return RenameInFolder(folder, from, to, calls) ? 1 : 2; }, false);
}

}  // namespace corvane::test
