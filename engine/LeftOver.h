#pragma once

#include <string>
#include <vector>

#include "store/Journal.h"

namespace corvane {

// A file that a rename could take neither to its new name nor back to its old one, left
// under a numbered name made from the old one.
struct LeftOverFile {
  std::string Folder;  // disk bytes, ending in '/'
  std::string Old, LeftAs;
  store::FileIdentity Id;
};

// Records the files as a run of their own that renamed them there, folder by folder, so that
// Undo takes them back to their old names and no start settles them again. Begun after the
// end of the run that left them, so that run is never open without its lock. A journal that
// cannot take it loses only this record: the log line still says where each file is.
void JournalLeftOver(store::Journal& journal, const std::vector<LeftOverFile>& files);

}  // namespace corvane
