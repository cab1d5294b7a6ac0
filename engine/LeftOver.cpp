/*
 * Turns the whole list into one journal run that is begun and ended in a single step; an empty
 * list writes nothing.
 */
#include "engine/LeftOver.h"

#include "platform/IoError.h"

namespace corvane {

void JournalLeftOver(store::Journal& journal, const std::vector<LeftOverFile>& files) {
  if (files.empty())
    return;
  store::JournalWriter run;
  const std::string* folder = nullptr;
  for (const LeftOverFile& file : files) {
    // The null start makes the first file write its folder; later ones do so only on a change.
    if (!folder || *folder != file.Folder)
      run.Folder(*(folder = &file.Folder));
    run.Pair(file.Old, file.LeftAs, false, file.Id);
  }
  try {
    journal.End(journal.Begin(std::move(run)), store::RunEnd::Finished, files.size(), {});
  } catch (const platform::IoError&) {
  }
}

}  // namespace corvane
