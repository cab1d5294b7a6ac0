#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/Descriptor.h"
#include "platform/Directory.h"

namespace corvane {

// The folders from a run's folder down to the one in hand, each opened below its parent, so
// no path grows with the depth of the tree. Only the deepest few and one in every few hundred
// levels stay open, so a tree 100,000 folders deep needs a few hundred descriptors, not
// 100,000; a folder let go is opened again below its nearest open ancestor, by name, and must
// still be the folder it was.
class FolderChain {
 public:
  // The first level is the run's folder: `name` is its path, and it stays open.
  void Push(std::string name, platform::NodeId id, platform::Descriptor fd);
  void Pop();
  bool Empty() const { return levels_.empty(); }
  std::size_t Depth() const { return levels_.size(); }
  // The deepest level's descriptor, opened again if it was let go; -1 when it cannot be
  // (gone, or another folder under its name).
  int Fd();

  // Levels kept open besides the deepest ones: every kSpacing-th.
  static constexpr std::size_t kRecent = 32, kSpacing = 512;

 private:
  struct Level {
    std::string Name;
    platform::NodeId Id;
    platform::Descriptor Fd;
  };
  bool Kept(std::size_t level) const;
  std::vector<Level> levels_;
};

// Opens `name` inside the folder `parentFd` as a folder (a link to one counts), O_CLOEXEC.
platform::Descriptor OpenFolderAt(int parentFd, const std::string& name);

}  // namespace corvane
