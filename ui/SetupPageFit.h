#pragma once

namespace Ui {
class TMainForm;
}

namespace corvane {

// The options page keeps its original places, but its captions must show whole in the
// system font, which is wider than the original one: check boxes and panel-buttons grow to
// their text and what stands to their right moves over. Run again after captions change.
void FitSetupPage(Ui::TMainForm& ui);

}  // namespace corvane
