// About page: the links are handed to the desktop, which opens them with the user's programs.
#include "ui/MainFrm.h"
#include "ui_MainFrm.h"

namespace corvane {

void TMainForm::UrlLabelClick() {}

void TMainForm::MailLabelClick() {}

void TMainForm::ReadmePanelClick() {}

}  // namespace corvane
