#pragma once

#include <sys/types.h>

#include <atomic>
#include <deque>
#include <mutex>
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

// What one device has shown of its renames: once it refused a no-replace rename or a hard
// link, later renames there go straight to the next way instead of asking again (through
// FUSE each refusal is a round trip to the driver). Only a refusal is learnt, and the way
// taken instead is the one that refusal leads to anyway, so learning never makes a rename less
// safe. Safe to share between threads.
class DeviceRenames {
 public:
  bool LacksNoReplace() const { return noNoReplace_.load(std::memory_order_relaxed); }
  bool LacksLink() const { return noLink_.load(std::memory_order_relaxed); }
  void LearnNoNoReplace() { noNoReplace_.store(true, std::memory_order_relaxed); }
  void LearnNoLink() { noLink_.store(true, std::memory_order_relaxed); }

 private:
  std::atomic<bool> noNoReplace_{false}, noLink_{false};
};

// What a run has learnt of each device it renames on.
class RenameMemory {
 public:
  // The device's entry; it lives as long as this memory.
  DeviceRenames& Of(dev_t device);

 private:
  std::mutex mutex_;
  std::deque<std::pair<dev_t, DeviceRenames>> devices_;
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
// The same, learning on and from `device`, the device of the folder `dirFd`.
RenameResult RenameInFolderAt(int dirFd, const std::string& from, const std::string& to,
                              DeviceRenames& device);
RenameResult RenameInFolderAt(int dirFd, const std::string& from, const std::string& to,
                              const RenameCalls& calls, DeviceRenames* device);

// The n-th name (n >= 1) a file named `name` falls back to: "song.mp3" gives "song (n).mp3".
std::string NumberedName(const std::string& name, unsigned n);

// When `name` in the folder `dirFd` is the temporary name of a move that was cut short (a
// kill between its two steps, or a failed move back), moves the file back under its own
// name, never replacing. Returns the name the entry has now: its own name when put back,
// else `name`.
std::string PutBackLeftover(int dirFd, const std::string& name);

}  // namespace corvane::platform
