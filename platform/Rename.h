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

// How a rename ended.
struct RenameResult {
  // 0 when renamed; else the errno value of the step that failed (EEXIST: the target is
  // taken; EINVAL: a name refused before any call).
  int Error = 0;
  // Not empty when the file was left under this temporary name in its folder because the
  // move back failed too, and so did the move to a numbered name; PutBackLeftover in a later
  // run puts it back.
  std::string Stranded;
  // Not empty when a move through a temporary name could go neither on to the new name nor
  // back to the old one: the file was left under this visible name made from the old one
  // (NumberedName), which replaced nothing.
  std::string LeftAs{};  // "{}": results written {error, stranded} need not name it
  explicit operator bool() const { return Error == 0; }
};

// Renames `from` to `to` inside the open folder `dirFd` (a Directory's Fd(); names are disk
// bytes without a folder part) and never replaces an existing file. A target naming the
// same file succeeds untouched; another name of the same file (a case-only change on a
// case-insensitive file system) goes through a temporary name, so the change really happens
// or the old name stays. An empty target, or one holding '/' or a character below 32, is
// refused.
RenameResult RenameInFolderAt(int dirFd, const std::string& from, const std::string& to);
RenameResult RenameInFolderAt(int dirFd, const std::string& from, const std::string& to,
                              const RenameCalls& calls);

// The n-th name (n >= 1) a file named `name` falls back to: "song.mp3" gives "song (n).mp3".
std::string NumberedName(const std::string& name, unsigned n);

// When `name` in the folder `dirFd` is the temporary name of a move that was cut short (a
// kill between its two steps, or a failed move back), moves the file back under its own
// name, never replacing. Returns the name the entry has now: its own name when put back,
// else `name`.
std::string PutBackLeftover(int dirFd, const std::string& name);

}  // namespace corvane::platform
