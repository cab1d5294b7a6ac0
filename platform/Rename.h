#pragma once

#include <string>

namespace corvane::platform {

// The system calls the rename goes through; tests substitute them to reach the fallbacks
// and the failure paths. Each returns 0 or -1 with errno set, as the system calls do.
struct RenameCalls {
  int (*RenameNoReplace)(int dirFd, const char* from, const char* to);
  int (*Link)(int dirFd, const char* from, const char* to);
  int (*Unlink)(int dirFd, const char* name);
  int (*Rename)(int dirFd, const char* from, const char* to);
  // Creates `name` only if it does not exist; the new descriptor, or -1.
  int (*CreateExclusive)(int dirFd, const char* name);
};
const RenameCalls& SystemRenameCalls();

// Renames `from` to `to` inside `folder` (disk bytes; names without a folder part) and never
// replaces an existing file. A target naming the same file succeeds untouched; another name
// of the same file (a case-only change on a case-insensitive file system) goes through a
// temporary name, so the change really happens or the old name stays. An empty target, or
// one holding '/' or a character below 32, is refused. False on every failure.
bool RenameInFolder(const std::string& folder, const std::string& from, const std::string& to);
bool RenameInFolder(const std::string& folder, const std::string& from, const std::string& to,
                    const RenameCalls& calls);
// The same inside the open folder `dirFd` (a Directory's Fd()), without walking its path.
bool RenameInFolderAt(int dirFd, const std::string& from, const std::string& to);
bool RenameInFolderAt(int dirFd, const std::string& from, const std::string& to,
                      const RenameCalls& calls);

}  // namespace corvane::platform
