// Processing page: the folder, the mode, the file list and the Process button.
#include "ui/MainFrm.h"
#include "ui_MainFrm.h"

namespace corvane {

void TMainForm::RecurseCheckBoxClick() {}

void TMainForm::AllCheckBoxClick() {}

void TMainForm::CheckListBoxClick() {}

void TMainForm::CheckListBoxClickCheck() {}

void TMainForm::AbortPanelClick() {}

void TMainForm::ProcessBitBtnClick() {}

void TMainForm::ShowFieldText(const QString& text) {
  ui_->FieldPanel->setText(text);
}

bool TMainForm::ScanFolder(const QString&) {
  return false;
}

}  // namespace corvane
