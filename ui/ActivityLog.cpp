// The activity log: the lines of ProtoListBox. Each item keeps the line's Windows-1251 bytes
// beside its screen text, so the log file gets back exactly what the run wrote.
#include <QSignalBlocker>

#include "ui/MainFrm.h"
#include "ui/ScreenText.h"
#include "ui_MainFrm.h"

namespace corvane {
namespace {

constexpr int kLineRole = Qt::UserRole;

QListWidgetItem* LineItem(const std::string& line) {
  auto* item = new QListWidgetItem(ScreenText(line));
  item->setData(kLineRole, QByteArray::fromStdString(line));
  return item;
}

}  // namespace

void TMainForm::LogLine(const std::string& line) {
  ui_->ProtoListBox->addItem(LineItem(line));
}

void TMainForm::AppendLogLines(const LogBatch& lines) {
  QListWidget* list = ui_->ProtoListBox;
  const int first = list->count();
  QStringList texts;
  texts.reserve(static_cast<qsizetype>(lines.Size()));
  for (std::size_t i = 0; i < lines.Size(); ++i)
    texts.append(ScreenText(lines.Line(i)));
  list->addItems(texts);
  // The bytes are no text the list shows, so no view needs to hear of them.
  const QSignalBlocker quiet(list->model());
  for (std::size_t i = 0; i < lines.Size(); ++i) {
    const std::string_view line = lines.Line(i);
    list->item(first + static_cast<int>(i))
        ->setData(kLineRole, QByteArray(line.data(), static_cast<qsizetype>(line.size())));
  }
}

LogSink TMainForm::Log() {
  return [this](const std::string& line) { LogLine(line); };
}

std::vector<std::string> TMainForm::LogLines() const {
  const QListWidget* list = ui_->ProtoListBox;
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(list->count()));
  for (int row = 0; row < list->count(); ++row)
    lines.push_back(list->item(row)->data(kLineRole).toByteArray().toStdString());
  return lines;
}

void TMainForm::SetLogLines(const std::vector<std::string>& lines) {
  QListWidget* list = ui_->ProtoListBox;
  list->setUpdatesEnabled(false);
  list->clear();
  for (const std::string& line : lines)
    list->addItem(LineItem(line));
  list->setUpdatesEnabled(true);
  ShowNewestLogLine();
}

void TMainForm::ShowNewestLogLine() {
  ui_->ProtoListBox->scrollToBottom();
}

}  // namespace corvane
