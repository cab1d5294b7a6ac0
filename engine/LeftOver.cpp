/*
 * Writes the files to the journal as one run, begun and ended here, with one folder entry before
 * each stretch of files sharing it.
 */
#include "engine/LeftOver.h"

#include "platform/IoError.h"

namespace corvane {

void JournalLeftOver(store::Journal& journal, const std::vector<LeftOverFile>& files) {
  if (files.empty())
    return;
  try {
    const std::uint64_t id = journal.Begin(files.size(), [&](store::JournalWriter& run) {
      const std::string* folder = nullptr;
      for (const LeftOverFile& file : files) {
        // Only neighbours are compared: folders A, A, B, A give three entries.
        if (!folder || *folder != file.Folder)
          run.Folder(*(folder = &file.Folder));
        run.Pair(file.Old, file.LeftAs, false, file.Id);
      }
    });
    journal.End(id, store::RunEnd::Finished, files.size(), {});
  } catch (const platform::IoError&) {
  }
}

}  // namespace corvane
