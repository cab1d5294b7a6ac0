#pragma once

#include <string>
#include <vector>

#include "engine/NamingOptions.h"

namespace corvane {

// What the settings file says about a run, as the window takes it at start: the naming
// options its controls make and its recursion box. What the lines leave out keeps the
// window's design-time state.
struct StoredRun {
  NamingOptions Options;
  bool Recursive = false;
};

// `lines` as store::ReadSettingsFile reads them. The window applies the same lines to its
// controls (ui/StoredLines.cpp); a window test holds both to the same options, so a line
// added there must be added here too.
StoredRun StoredRunOf(const std::vector<std::string>& lines);

}  // namespace corvane
