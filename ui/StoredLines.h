#pragma once

#include <QRect>
#include <QWidget>
#include <string>
#include <vector>

#include "engine/NamingOptions.h"
#include "ui/PreviewDialog.h"

namespace Ui {
class TMainForm;
}

namespace corvane {

// The one mapping between the settings file's lines and the window: what each line sets at
// start and what is written back at exit.
struct StoredWindow {
  Ui::TMainForm& ui;
  QWidget& window;
  NamingOptions& options;
  QRect designPlace;  // where the window opens without a stored place
  PreviewLayout& preview;
};

// Applies `lines` (line n onto row n); the controls raise their own events as they change.
void ApplyStoredLines(StoredWindow target, const std::vector<std::string>& lines);
// Every line, from the window's state now. The lines after the 11th say only what the window
// cannot tell otherwise (a box checked, a folder that line 2 cannot name, a place or size of
// its own), and those with nothing to say at the end are left out: a window whose additions
// were left alone writes the 11 lines it always did.
std::vector<std::string> StoredLines(StoredWindow source);

}  // namespace corvane
