#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace corvane::platform {

// The system calls a replace goes through; tests substitute them to reach its failure paths.
// Each returns as the system call does, with errno set on failure.
struct ReplaceCalls {
  ssize_t (*Write)(int fd, const void* data, std::size_t size);
  int (*Fsync)(int fd);
  int (*Rename)(const char* from, const char* to);
  int (*Fchown)(int fd, uid_t owner, gid_t group);
};
const ReplaceCalls& SystemReplaceCalls();

// How a replace ended. In every case but Replaced the old file, if any, is as it was and no
// new file is left beside it.
struct ReplaceResult {
  enum class Outcome {
    Replaced,
    // Nothing was written: the target is read-only, not a regular file or not ours to
    // write, or no new file could be made in its folder.
    KeptReadOnly,
    // Writing, syncing or renaming the new file failed.
    Failed,
  };
  Outcome Result = Outcome::Replaced;
  int Error = 0;  // KeptReadOnly, Failed: the reason
  // Replaced by root: why the new file could not be given the old one's owner, which leaves
  // it root's; 0 when the owner was kept or nothing needed keeping.
  int OwnerError = 0;
  explicit operator bool() const { return Result == Outcome::Replaced; }
};

// Replaces the file at `path` with `bytes` so that readers see either the old content or
// the new, never a half-written file: the bytes go to a new file beside it (a temporary
// name, O_EXCL), are synced, and the new file is renamed over the old. New files that killed
// saves of the same file left are removed first. A missing folder is made first (mode
// 0700), as the per-user folder is on first save. A symbolic link is followed, so the file
// it names is replaced and the link stays.
//
// A target whose mode has no write bit at all is read-only and is never replaced, even by
// root, who otherwise ignores permission bits; that is how a user marks a file read-only.
ReplaceResult ReplaceFile(const std::string& path, std::string_view bytes,
                          const ReplaceCalls& calls = SystemReplaceCalls());
// The same with the new content given in parts, written one after the other, so that a large
// file need not be put together in memory first.
ReplaceResult ReplaceFile(const std::string& path, const std::vector<std::string_view>& parts,
                          const ReplaceCalls& calls = SystemReplaceCalls());

}  // namespace corvane::platform
