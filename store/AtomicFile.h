#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane::store {

enum class ReplaceResult {
  Replaced,
  // Nothing was written: the target is read-only or not ours to write, or no new file could
  // be made in its folder. The old file, if any, is untouched.
  NotCreated,
};

// Replaces the file at `path` with `bytes` so that readers see either the old content or
// the new, never a half-written file: the bytes go to a new file beside it (unique name,
// O_EXCL), are synced, and the new file is renamed over the old. A missing folder is made
// first (mode 0700), as the per-user folder is on first save. A symbolic link is followed,
// so the file it names is replaced and the link stays.
//
// A target whose mode has no write bit at all is read-only and is never replaced, even by
// root, who otherwise ignores permission bits; that is how a user marks a file read-only.
//
// A failure after the new file was made throws IoError, after removing the new file.
ReplaceResult ReplaceFile(const std::string& path, std::string_view bytes);
// The same with the new content given in parts, written one after the other, so that a large
// file need not be put together in memory first.
ReplaceResult ReplaceFile(const std::string& path, const std::vector<std::string_view>& parts);

}  // namespace corvane::store
