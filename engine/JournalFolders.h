#pragma once

#include <cstddef>
#include <vector>

#include "platform/Descriptor.h"
#include "store/Journal.h"

namespace corvane {

// Opens the folders of a journaled run one after another, each below its parent's
// descriptor, so that a chain of any depth needs neither a long path nor recursion nor a
// descriptor per level: the folders on the way to the last one opened are kept, the deepest
// few of them open. Visiting the folders in a tree's order costs a step per folder.
class JournalFolders {
 public:
  explicit JournalFolders(const store::JournalRun& run);

  // The folder's descriptor, valid until the next call; -1 when it cannot be opened.
  int Open(std::size_t folder);

 private:
  struct Level {
    std::size_t Folder;
    platform::Descriptor Fd;
  };
  int Reopen(std::size_t level);
  void Push(std::size_t folder, platform::Descriptor fd);
  void PopTo(std::size_t levels);

  const store::JournalRun& run_;
  std::vector<Level> levels_;
  std::vector<std::size_t> place_;  // folder -> its level + 1; 0 when not on the way
  std::vector<bool> failed_;
};

}  // namespace corvane
