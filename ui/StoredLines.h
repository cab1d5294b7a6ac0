#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "engine/NamingOptions.h"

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
};

// Applies `lines` (line n onto row n); the controls raise their own events as they change.
void ApplyStoredLines(StoredWindow target, const std::vector<std::string>& lines);
// Every line, from the window's state now.
std::vector<std::string> StoredLines(StoredWindow source);

}  // namespace corvane
