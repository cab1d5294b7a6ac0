/*
 * Puts the window's texts into the language held in options_.Language, after flipping it when
 * asked. Captions are set first, then the layout is fitted to them, and last a summary of ended
 * work is told again.
 */
#include "ui/MainFrm.h"
#include "ui/ScreenText.h"
#include "ui/SetupPageFit.h"
#include "ui/WindowTexts.h"
#include "ui_MainFrm.h"

namespace corvane {

void TMainForm::LangPanelClick(bool fromUser) {
  // Any value but 0 flips to 0. This precedes the first Caption call, which reads
  // options_.Language.
  if (fromUser)
    options_.Language = options_.Language == 0 ? 1 : 0;

  QTabWidget* pages = ui_->PageControl;
  ui_->ProcessBitBtn->setText(Caption(TxtProcess));
  ui_->PreviewBitBtn->setText(Caption(TxtPreview));
  ui_->UndoBitBtn->setText(Caption(TxtUndo));
  progressBar_->setAccessibleName(WindowCaption(options_.Language, WindowText::Progress));
  pages->setTabText(pages->indexOf(ui_->ProcessTabSheet), Caption(TxtProcessTab));
  pages->setTabText(pages->indexOf(ui_->AboutTabSheet), Caption(TxtAboutTab));
  pages->setTabText(pages->indexOf(ui_->SetupTabSheet), Caption(TxtSetupTab));
  ui_->NumCheckBox->setText(Caption(TxtNumbered));
  ui_->AddAuthorCheckBox->setText(Caption(TxtAddAuthor));
  ui_->RecurseCheckBox->setText(Caption(TxtRecursive));
  ui_->ExampleLabel->setText(Caption(TxtExample));
  ui_->ShotNameCheckBox->setText(Caption(TxtShortOnly));
  ui_->CaseCheckBox->setText(Caption(TxtFixCase));
  ui_->LangPanel->setText(Caption(TxtSwitchLanguage));
  ui_->NameGenGroupBox->setTitle(Caption(TxtNameGeneration));
  ui_->AllCheckBox->setText(Caption(TxtAll));
  ui_->ClearLogPanel->setText(Caption(TxtClearLog));
  ui_->ReadmePanel->setText(Caption(TxtReadThis));
  ui_->SubDirCheckBox->setText(Caption(TxtDirAsAuthor));
  ui_->AbortPanel->setText(Caption(TxtAbort));
  ui_->TagLabel->setText(Caption(TxtTagOrder));
  ui_->TagNumCheckBox->setText(Caption(TxtTrackFromTags));
  ui_->Id3v24CheckBox->setText(Caption(TxtReadId3v24And22));
  ui_->SkipUnreadableCheckBox->setText(Caption(TxtSkipUnreadable));
  ui_->SingleByteLabel->setText(Caption(TxtSingleByteText));
  // Entry 2 is the one SingleByteComboBoxChange maps to Automatic.
  ui_->SingleByteComboBox->setItemText(2, Caption(TxtAutomatic));

  ShowPatternFields();
  if (!ui_->PatternEdit->text().isEmpty())
    CaseCheckBoxClick();  // the example's word for a pattern that names nothing

  ui_->ExampleLabel->adjustSize();
  FitSetupPage(*ui_);
  // Measures the captions, so it follows their setText: a 70-pixel Preview caption makes its
  // button 82 wide, a 50-pixel one leaves it at 66.
  FitRunButtons();
  // Passing a copy keeps the argument intact even if summaryOf_ is reassigned during the call.
  if (summaryOf_)
    ShowSummary(WorkEnd(*summaryOf_));
}

}  // namespace corvane
