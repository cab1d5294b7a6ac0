// Options page: NamingOptions follows the controls, and the preview follows NamingOptions.
// A hidden box keeps its state and still feeds its field.
#include <QAccessible>
#include <QMenu>
#include <QToolButton>

#include "engine/NameBuilder.h"
#include "engine/NamePattern.h"
#include "ui/MainFrm.h"
#include "ui/WindowTexts.h"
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

// "get from tags" also serves a pattern's %n, so a pattern shows it whatever "numbered" says.
void TMainForm::NumCheckBoxClick() {
  ui_->TagNumCheckBox->setVisible(ui_->NumCheckBox->isChecked() ||
                                  !ui_->PatternEdit->text().isEmpty());
  CaseCheckBoxClick();
}

// With a pattern, "numbered", "add author" and "= directory name" rest: the pattern says what
// they said. They show disabled and keep their state for when the pattern is cleared.
void TMainForm::PatternEditChange() {
  const bool classic = ui_->PatternEdit->text().isEmpty();
  for (QCheckBox* box : {ui_->NumCheckBox, ui_->AddAuthorCheckBox, ui_->SubDirCheckBox})
    box->setEnabled(classic);
  NumCheckBoxClick();
}

// A plain button that opens the menu, so that assistive technology can press it.
QMenu* TMainForm::PatternFieldsMenu() {
  auto* menu = ui_->PatternFieldsButton->findChild<QMenu*>("PatternFieldsMenu");
  if (!menu) {
    menu = new QMenu(ui_->PatternFieldsButton);
    menu->setObjectName("PatternFieldsMenu");
  }
  return menu;
}

void TMainForm::PatternFieldsButtonClick() {
  QToolButton* button = ui_->PatternFieldsButton;
  PatternFieldsMenu()->popup(button->mapToGlobal(QPoint(0, button->height())));
}

// The fields button's menu, the edit's tooltip and what assistive technology reads, in the
// window's language. A field chosen from the menu goes in where the cursor stands.
void TMainForm::ShowPatternFields() {
  const int language = options_.Language;
  ui_->PatternLabel->setText(WindowCaption(language, WindowText::PatternCaption));
  QMenu* menu = PatternFieldsMenu();
  menu->clear();
  QStringList lines;
  for (int id = static_cast<int>(WindowText::PatternNumber);
       id <= static_cast<int>(WindowText::PatternPercent); ++id) {
    const QString text = WindowCaption(language, static_cast<WindowText>(id));
    lines << text;
    const QString code = text.section(u' ', 0, 0);
    menu->addAction(text, this, [this, code] {
      ui_->PatternEdit->insert(code);
      ui_->PatternEdit->setFocus();
    });
  }
  lines << WindowCaption(language, WindowText::PatternOptional);
  const QString fields = lines.join(u'\n');
  const QString name = WindowCaption(language, WindowText::PatternFields);
  ui_->PatternEdit->setToolTip(fields);
  ui_->PatternEdit->setAccessibleDescription(fields);
  ui_->PatternFieldsButton->setToolTip(name + u'\n' + fields);
  ui_->PatternFieldsButton->setAccessibleName(name);
  ui_->PatternFieldsButton->setAccessibleDescription(fields);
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
  options_.Pattern = ui_->PatternEdit->text().toStdString();

  const std::string folder = ui_->DirExStaticText->text().toStdString();
  if (!options_.Pattern.empty()) {
    TagInfo sample;
    sample.Title = "Jump in the fire";
    sample.Artist = "METALLICA";
    sample.Album = "Greatest Hits";
    sample.Year = "1983";
    sample.Disc = "1";
    const std::string name =
        BuildName(NamePattern(options_.Pattern), sample, folder, "1", 1, options_);
    ui_->ExampleEdit->setText(
        name.empty() ? WindowCaption(options_.Language, WindowText::PatternNamesNothing)
                     : QString::fromStdString(name));
    return;
  }
  const std::string artist = ui_->DirExStaticText->isHidden() ? "METALLICA" : "";
  ui_->ExampleEdit->setText(
      QString::fromStdString(BuildName("Jump in the fire", artist, folder, "1", 1, options_)));
}

}  // namespace corvane
