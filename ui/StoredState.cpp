// The settings file (read at the first show, written at destruction) and the log file (read
// at the first activation, written at close).
#include <optional>
#include <string>
#include <vector>

#include "platform/IoError.h"
#include "store/LogFile.h"
#include "store/SettingsFile.h"
#include "ui/MainFrm.h"
#include "ui/ScreenText.h"
#include "ui_MainFrm.h"

namespace corvane {
namespace {

QCheckBox* FlagBox(Ui::TMainForm& ui, int line) {
  switch (line) {
    case store::kNumberingLine:
      return ui.NumCheckBox;
    case store::kAddAuthorLine:
      return ui.AddAuthorCheckBox;
    case store::kFixCaseLine:
      return ui.CaseCheckBox;
    case store::kRecurseLine:
      return ui.RecurseCheckBox;
    case store::kShortOnlyLine:
      return ui.ShotNameCheckBox;
    case store::kDirAsAuthorLine:
      return ui.SubDirCheckBox;
    case store::kTrackFromTagsLine:
      return ui.TagNumCheckBox;
    default:
      return nullptr;
  }
}

// One stored line onto its control. The controls raise their own events as they change; a
// drive or folder that cannot be chosen leaves the control as it was.
void ApplySettingsLine(Ui::TMainForm& ui, NamingOptions& options, int index,
                       const std::string& line) {
  if (QCheckBox* box = FlagBox(ui, index)) {
    box->setChecked(store::SettingsFlag(line));
    return;
  }
  switch (index) {
    case store::kDriveLine:
      if (!line.empty())
        ui.DriveComboBox->SetDrive(ScreenText(line.substr(0, 1)).front());
      break;
    case store::kFolderLine:
      ui.DirectoryListBox->SetDirectory(ScreenText(line));
      break;
    case store::kLanguageLine:
      options.Language = store::SettingsLanguage(line);
      break;
    case store::kTagIndexLine:
      // An index past the items leaves none selected, and currentIndex() then reads -1.
      ui.TagComboBox->setCurrentIndex(store::SettingsTagIndex(line));
      break;
    case store::kId3v24Line:
      ui.Id3v24CheckBox->setChecked(store::SettingsId3v24(line));
      break;
    default:
      break;
  }
}

store::StoredSettings CurrentSettings(const Ui::TMainForm& ui, const NamingOptions& options) {
  store::StoredSettings s;
  const std::string drive = AnsiText(ui.DriveComboBox->Drive());
  s.Drive = drive.empty() ? '\0' : drive.front();
  s.Folder = AnsiText(ui.DirectoryListBox->Directory());
  s.Numbering = ui.NumCheckBox->isChecked();
  s.AddAuthor = ui.AddAuthorCheckBox->isChecked();
  s.FixCase = ui.CaseCheckBox->isChecked();
  s.Recurse = ui.RecurseCheckBox->isChecked();
  s.ShortOnly = ui.ShotNameCheckBox->isChecked();
  s.DirAsAuthor = ui.SubDirCheckBox->isChecked();
  s.Language = options.Language;
  s.TrackFromTags = ui.TagNumCheckBox->isChecked();
  s.TagIndex = ui.TagComboBox->currentIndex();
  s.ReadId3v24And22 = ui.Id3v24CheckBox->isChecked();
  return s;
}

}  // namespace

// A settings file that fails while being read applies nothing, but the window still brings
// its derived state up to date before the failure is shown, so it opens consistent.
void TMainForm::FormShow() {
  std::optional<std::vector<std::string>> lines;
  std::optional<std::string> readFailure;
  try {
    lines = store::ReadSettingsFile(files_.SettingsPath);
  } catch (const platform::IoError& failure) {
    readFailure = failure.what();
  }
  if (lines) {
    for (std::size_t i = 0; i < lines->size(); ++i)
      ApplySettingsLine(*ui_, options_, static_cast<int>(i), (*lines)[i]);
  }

  if (options_.Language == 1)
    LangPanelClick(false);
  DriveComboBoxChange();
  RecurseCheckBoxClick();
  ShotNameCheckBoxClick();
  AddAuthorCheckBoxClick();
  if (readFailure)
    throw platform::IoError(*readFailure);
}

void TMainForm::FormActivate() {
  if (auto lines = store::LoadLogFile(files_.LogPath))
    SetLogLines(*lines);
}

// Nothing here may keep the window from closing: every failure is ignored.
void TMainForm::FormClose() {
  try {
    ui_->ProtoListBox->hide();
    std::vector<std::string> lines = LogLines();
    if (lines.size() > store::kLogLimit) {
      store::TrimLog(lines);
      SetLogLines(lines);
    }
    store::SaveLogFile(files_.LogPath, lines);  // a log that cannot be saved is let go
  } catch (...) {
  }
}

// A file that may not be written is kept silently; a failure while writing it is shown.
void TMainForm::FormDestroy() {
  const store::SaveResult saved =
      store::SaveSettingsFile(files_.SettingsPath, CurrentSettings(*ui_, options_));
  if (saved.Result == store::SaveResult::Outcome::Failed)
    platform::ThrowIoError(saved.Error);
}

void TMainForm::ClearLogPanelClick() {
  SetLogLines({});
}

}  // namespace corvane
