// The settings file (read at the first show, written at destruction) and the log file (read
// at the first activation, written at close).
#include "ui/MainFrm.h"
#include "ui_MainFrm.h"

namespace corvane {

void TMainForm::FormShow() {}

void TMainForm::FormActivate() {}

void TMainForm::FormClose() {}

void TMainForm::FormDestroy() {}

void TMainForm::ClearLogPanelClick() {}

}  // namespace corvane
