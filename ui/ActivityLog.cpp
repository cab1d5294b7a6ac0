// The activity log: the lines of ProtoListBox. Each line keeps its Windows-1251 bytes, so the
// log file gets back exactly what the run wrote; a line made since the window opened shows
// its names as on disk, one loaded from the log file as stored.
#include "ui/ActivityLogModel.h"
#include "ui/MainFrm.h"
#include "ui_MainFrm.h"

namespace corvane {

void TMainForm::LogLine(const std::string& line) {
  log_->AddLine(line);
}

void TMainForm::AppendLogLines(const LogBatch& lines) {
  log_->AddBatch(lines);
}

std::vector<std::string> TMainForm::LogLines(std::size_t newest) const {
  return log_->Lines(newest);
}

void TMainForm::SetLogLines(const std::vector<std::string>& lines) {
  log_->Replace(lines);
  ShowNewestLogLine();
}

void TMainForm::ShowNewestLogLine() {
  log_->ShowAll(ActivityLogModel::Follow::Always);
}

}  // namespace corvane
