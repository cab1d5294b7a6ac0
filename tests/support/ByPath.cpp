/*
 * Opens the folder of a path as a descriptor for the length of one call and hands the name to the
 * platform functions that work relative to it.
 */
#include "tests/support/ByPath.h"

#include <errno.h>
#include <fcntl.h>

#include "platform/Descriptor.h"

namespace corvane::test {

std::unique_ptr<platform::InFile> OpenFile(const std::string& path) {
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const platform::Descriptor dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() < 0)
    return nullptr;
  // Without a slash npos + 1 wraps to 0, so the whole path is the name; "a/b.mp3" splits into "a/"
  // and "b.mp3".
  return platform::InFile::OpenAt(dir.Get(), path.substr(slash + 1));
}

platform::RenameResult RenameInFolder(const std::string& folder, const std::string& from,
                                      const std::string& to, const platform::RenameCalls& calls) {
  const platform::Descriptor dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() < 0)
    return {errno, {}};
  return platform::RenameInFolderAt(dir.Get(), from, to, calls);
}

}  // namespace corvane::test
