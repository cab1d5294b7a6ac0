#include "engine/FolderChain.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <utility>

#include "platform/File.h"

namespace corvane {

using platform::Descriptor;

Descriptor OpenFolderAt(int parentFd, const std::string& name) {
  return Descriptor(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

bool FolderChain::Kept(std::size_t level) const {
  return level % kSpacing == 0 || level + kRecent >= levels_.size();
}

void FolderChain::Push(std::string name, platform::NodeId id, Descriptor fd) {
  levels_.push_back({std::move(name), id, std::move(fd)});
  // The level that just left the deepest few goes, unless it is one of those kept anyway.
  if (levels_.size() > kRecent + 1) {
    const std::size_t old = levels_.size() - kRecent - 2;
    if (!Kept(old))
      levels_[old].Fd = Descriptor();
  }
}

void FolderChain::Pop() {
  levels_.pop_back();
}

int FolderChain::Fd() {
  if (levels_.empty())
    return -1;
  const std::size_t top = levels_.size() - 1;
  if (levels_[top].Fd.Get() >= 0)
    return levels_[top].Fd.Get();
  std::size_t open = top;
  while (open > 0 && levels_[open].Fd.Get() < 0)
    --open;
  if (levels_[open].Fd.Get() < 0)
    return -1;
  // Down from the nearest open ancestor; the levels on the way stay open if they are kept.
  int at = levels_[open].Fd.Get();
  Descriptor passing;
  for (std::size_t level = open + 1; level <= top; ++level) {
    Descriptor fd = OpenFolderAt(at, levels_[level].Name);
    struct stat st {};
    // Where inode numbers are made up per lookup, the device has to do (as for a shallow tree).
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || st.st_dev != levels_[level].Id.Device ||
        (st.st_ino != levels_[level].Id.Inode && platform::KeepsInodes(fd.Get())))
      return -1;
    at = fd.Get();
    if (Kept(level))
      levels_[level].Fd = std::move(fd);
    else
      passing = std::move(fd);
  }
  return levels_[top].Fd.Get();
}

}  // namespace corvane
