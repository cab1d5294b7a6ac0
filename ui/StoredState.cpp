// The settings file (read at the first show, written at destruction) and the log file (read
// at the first activation, written at close).
#include <QDir>
#include <QLocale>
#include <QStandardPaths>
#include <QTimer>
#include <optional>
#include <string>
#include <vector>

#include "platform/IoError.h"
#include "store/LogFile.h"
#include "store/SettingsFile.h"
#include "ui/MainFrm.h"
#include "ui/StoredLines.h"
#include "ui_MainFrm.h"

namespace corvane {
namespace {

// A first start: the language of the user's locale, the folder tree in the music folder.
void FirstStart(Ui::TMainForm& ui, NamingOptions& options) {
  options.Language = QLocale().language() == QLocale::Russian ? 0 : 1;
  const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
  if (music.isEmpty() || !ui.DirectoryListBox->SetDirectory(music))
    ui.DirectoryListBox->SetDirectory(QDir::homePath());
}

}  // namespace

// A settings file that fails while being read applies nothing, but the window still brings
// its derived state up to date before the failure is shown, so it opens consistent.
void TMainForm::FormShow() {
  std::optional<std::vector<std::string>> lines;
  std::optional<std::string> readFailure;
  try {
    lines = store::ReadSettingsFile(files_.SettingsPath, store::kAllSettingsLines);
  } catch (const platform::IoError& failure) {
    readFailure = failure.what();
  }
  if (lines)
    ApplyStoredLines({*ui_, *this, options_, designPlace_, previewLayout_}, *lines);
  else if (!readFailure)
    FirstStart(*ui_, options_);
  if (!startFolder_.isEmpty())
    ui_->DirectoryListBox->SetDiskDirectory(startFolder_);

  if (options_.Language == 1)
    LangPanelClick(false);
  // The tree may stand on another volume than line 1's drive: the box shows the tree's.
  ui_->DriveComboBox->Follow(ui_->DirectoryListBox->Directory());
  DriveComboBoxChange();
  RecurseCheckBoxClick();
  ShotNameCheckBoxClick();
  AddAuthorCheckBoxClick();
  QTimer::singleShot(0, this, &TMainForm::ShareRoom);  // once the first layout has settled
  if (readFailure)
    throw platform::IoError(*readFailure);
}

// The log is in place before an interrupted run is settled, so its line comes after.
void TMainForm::FormActivate() {
  if (auto lines = store::LoadLogFile(files_.LogPath))
    SetLogLines(*lines);
  controller_->Settle(options_.Language);
}

// Nothing here may keep the window from closing: every failure is ignored.
void TMainForm::FormClose() {
  try {
    ui_->ProtoListBox->hide();
    // Only the newest lines are kept: the rest of a long log is never copied.
    std::vector<std::string> lines = LogLines(store::kLogLimit + 1);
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
  const store::SaveResult saved = store::SaveSettingsFile(
      files_.SettingsPath, StoredLines({*ui_, *this, options_, designPlace_, previewLayout_}));
  if (saved.Result == store::SaveResult::Outcome::Failed)
    platform::ThrowIoError(saved.Error);
}

void TMainForm::ClearLogPanelClick() {
  SetLogLines({});
}

}  // namespace corvane
