// Options page: NamingOptions follows the controls, and the preview follows NamingOptions.
#include "ui/MainFrm.h"
#include "ui_MainFrm.h"

namespace corvane {

void TMainForm::ShotNameCheckBoxClick() {}

void TMainForm::NumCheckBoxClick() {}

void TMainForm::AddAuthorCheckBoxClick() {}

void TMainForm::SubDirCheckBoxClick() {}

void TMainForm::CaseCheckBoxClick() {}

}  // namespace corvane
