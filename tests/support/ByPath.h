#pragma once

// Whole-path entry points for tests and benchmarks. The program itself opens and renames files
// through the open folder they are in.
#include <memory>
#include <string>

#include "platform/File.h"
#include "platform/Rename.h"

namespace corvane::test {

// `path` (disk bytes) opened through its folder; null when InFile::OpenAt refuses it.
std::unique_ptr<platform::InFile> OpenFile(const std::string& path);

// RenameInFolderAt in `folder`, opened for the call.
platform::RenameResult RenameInFolder(
    const std::string& folder, const std::string& from, const std::string& to,
    const platform::RenameCalls& calls = platform::SystemRenameCalls());

}  // namespace corvane::test
