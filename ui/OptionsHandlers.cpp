// Options page: NamingOptions follows the controls, and the preview follows NamingOptions.
// A hidden box keeps its state and still feeds its field.
#include "engine/NameBuilder.h"
#include "ui/MainFrm.h"
#include "ui_MainFrm.h"

namespace corvane {

void TMainForm::ShotNameCheckBoxClick() {
  options_.ShortOnly = ui_->ShotNameCheckBox->isChecked();
}

void TMainForm::SkipUnreadableCheckBoxClick() {
  options_.SkipUnreadable = ui_->SkipUnreadableCheckBox->isChecked();
}

// Answers the program's choice too (the stored line at start), unlike the tag order box.
void TMainForm::SingleByteComboBoxChange() {
  const int index = ui_->SingleByteComboBox->currentIndex();
  options_.SingleByteText = index == 1   ? SingleByteEncoding::Latin1
                            : index == 2 ? SingleByteEncoding::Automatic
                                         : SingleByteEncoding::Windows1251;
}

void TMainForm::NumCheckBoxClick() {
  ui_->TagNumCheckBox->setVisible(ui_->NumCheckBox->isChecked());
  CaseCheckBoxClick();
}

void TMainForm::AddAuthorCheckBoxClick() {
  ui_->SubDirCheckBox->setVisible(ui_->AddAuthorCheckBox->isChecked());
  SubDirCheckBoxClick();
}

void TMainForm::SubDirCheckBoxClick() {
  ui_->DirExStaticText->setVisible(!ui_->SubDirCheckBox->isHidden() &&
                                   ui_->SubDirCheckBox->isChecked());
  CaseCheckBoxClick();
}

// The preview names a fixed sample song; with the folder as author it has no artist.
void TMainForm::CaseCheckBoxClick() {
  options_.AddAuthor = ui_->AddAuthorCheckBox->isChecked();
  options_.Numbering = ui_->NumCheckBox->isChecked();
  options_.FixCase = ui_->CaseCheckBox->isChecked();
  options_.DirAsAuthor = ui_->SubDirCheckBox->isChecked();
  options_.TrackFromTags = ui_->TagNumCheckBox->isChecked();
  options_.TagOrder = ui_->TagComboBox->currentIndex();
  options_.ReadId3v24And22 = ui_->Id3v24CheckBox->isChecked();

  const std::string artist = ui_->DirExStaticText->isHidden() ? "METALLICA" : "";
  const std::string folder = ui_->DirExStaticText->text().toStdString();
  ui_->ExampleEdit->setText(
      QString::fromStdString(BuildName("Jump in the fire", artist, folder, "1", 1, options_)));
}

}  // namespace corvane
