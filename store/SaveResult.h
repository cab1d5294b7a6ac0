#pragma once

#include "platform/AtomicFile.h"

namespace corvane::store {

// How a save of the settings or the log ended: saved, kept because the file may not be
// written, or failed with its reason. The window decides what to show.
using SaveResult = platform::ReplaceResult;

}  // namespace corvane::store
