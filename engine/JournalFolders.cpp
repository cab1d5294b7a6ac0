/*
 * Keeps one chain of folders, from a root down to the last one opened, and moves it to each folder
 * asked for. A request climbs the parents until it meets the chain or passes a root, cuts the
 * chain there, then opens the rest downwards. The levels and the folder-to-level table must change
 * together, which is why the chain grows and shrinks only through two helpers.
 */
#include "engine/JournalFolders.h"

#include <fcntl.h>

#include "engine/OpenFolder.h"

namespace corvane {
namespace {

using platform::Descriptor;

// Descriptors kept open on the way down; those above them are opened again when needed.
constexpr std::size_t kOpenLevels = 32;

Descriptor OpenBelow(int parentFd, const std::string& name) {
  return Descriptor(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

}  // namespace

// The run is held by reference and must outlive this object; its folder list must not grow, as
// both tables are sized here once.
JournalFolders::JournalFolders(const store::JournalRun& run)
    : run_(run), place_(run.Folders.size(), 0), failed_(run.Folders.size(), false) {}

void JournalFolders::PopTo(std::size_t levels) {
  while (levels_.size() > levels) {
    place_[levels_.back().Folder] = 0;
    levels_.pop_back();
  }
}

void JournalFolders::Push(std::size_t folder, Descriptor fd) {
  levels_.push_back({folder, std::move(fd)});
  place_[folder] = levels_.size();
  // The 33rd level closes the first one's descriptor; its entry stays, so it can be reopened.
  if (levels_.size() > kOpenLevels)
    levels_[levels_.size() - 1 - kOpenLevels].Fd = Descriptor();
}

// The descriptor of a level whose own was let go, walked down to from the nearest open one.
int JournalFolders::Reopen(std::size_t level) {
  std::size_t open = level;
  while (open > 0 && levels_[open].Fd.Get() < 0)
    --open;
  // No level up to the top is open, so the walk starts again from the top folder's own path.
  if (levels_[open].Fd.Get() < 0)
    levels_[open].Fd = OpenFolderPath(run_.Folders[levels_[open].Folder].Path);
  Descriptor fd;
  int at = levels_[open].Fd.Get();
  for (std::size_t k = open + 1; at >= 0 && k <= level; ++k) {
    // The parent's descriptor is closed by this assignment only after the child has been opened
    // through it.
    fd = OpenBelow(at, run_.Folders[levels_[k].Folder].Path);
    at = fd.Get();
  }
  if (open < level)
    levels_[level].Fd = std::move(fd);
  return levels_[level].Fd.Get();
}

int JournalFolders::Open(std::size_t folder) {
  // The way up from the folder to one already on the way, or to its root.
  std::vector<std::size_t> way;
  std::size_t at = folder;
  // The size limit ends the climb if the parents form a loop; the chain is then emptied, and the
  // first open below fails for want of a parent.
  while (at != store::kNoFolder && place_[at] == 0 && !failed_[at] &&
         way.size() <= run_.Folders.size()) {
    way.push_back(at);
    at = run_.Folders[at].Parent;
  }
  if (at != store::kNoFolder && failed_[at]) {
    for (std::size_t f : way)
      failed_[f] = true;
    return -1;
  }
  // With A/B/C on the chain and A/B/D/E wanted, the climb stops at B, whose place is 2, so C is
  // dropped and D and E are opened next.
  PopTo(at == store::kNoFolder ? 0 : place_[at]);
  for (auto f = way.rbegin(); f != way.rend(); ++f) {
    const store::JournalFolder& entry = run_.Folders[*f];
    Descriptor fd;
    if (entry.Parent == store::kNoFolder) {
      fd = OpenFolderPath(entry.Path);
    } else {
      const int parentFd = levels_.empty()                ? -1
                           : levels_.back().Fd.Get() >= 0 ? levels_.back().Fd.Get()
                                                          : Reopen(levels_.size() - 1);
      if (parentFd >= 0)
        fd = OpenBelow(parentFd, entry.Path);
    }
    if (fd.Get() < 0) {
      // Everything below the failed folder is marked too, so later requests there return at once;
      // the levels already opened above it stay.
      for (auto g = f; g != way.rend(); ++g)
        failed_[*g] = true;
      return -1;
    }
    Push(*f, std::move(fd));
  }
  if (levels_.empty() || levels_.back().Folder != folder)
    return -1;
  return levels_.back().Fd.Get() >= 0 ? levels_.back().Fd.Get() : Reopen(levels_.size() - 1);
}

}  // namespace corvane
