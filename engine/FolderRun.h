#pragma once

#include <string>
#include <vector>

#include "engine/LogSink.h"
#include "engine/NamingOptions.h"

namespace corvane {

// One item of the window's file list: the file's exact name on disk and its check mark.
struct SelectionItem {
  std::string DiskName;
  bool Checked = false;
};
using SelectionList = std::vector<SelectionItem>;

// Renames the MP3 files of `folder` (disk bytes, ending in '/') after their tags; with
// `recursive`, those of every folder below it first. With a selection, only its checked
// items are processed and no subfolder is visited. Throws IoError when a tag read fails.
void ProcessFolder(const std::string& folder, bool recursive, const SelectionList* selection,
                   const NamingOptions& options, const LogSink& log);

}  // namespace corvane
