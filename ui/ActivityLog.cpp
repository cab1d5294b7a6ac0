// The activity log: the lines of ProtoListBox. Each item keeps the line's Windows-1251 bytes
// beside its screen text, so the log file gets back exactly what the run wrote; a line made
// since the window opened shows its names as on disk, one loaded from the log file as stored.
#include <QScrollBar>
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

// The list follows its newest line unless the user has scrolled away from the end.
void TMainForm::AppendLogLines(const LogBatch& lines) {
  QListWidget* list = ui_->ProtoListBox;
  const QScrollBar* bar = list->verticalScrollBar();
  const bool atEnd = bar->value() >= bar->maximum();
  const int first = list->count();
  QStringList texts;
  texts.reserve(static_cast<qsizetype>(lines.Size()));
  for (std::size_t i = 0; i < lines.Size(); ++i) {
    if (lines.HasScreen(i)) {
      const std::string_view screen = lines.Screen(i);
      texts.append(QString::fromUtf8(screen.data(), static_cast<qsizetype>(screen.size())));
    } else {
      texts.append(ScreenText(lines.Line(i)));
    }
  }
  list->addItems(texts);
  // The bytes are no text the list shows, so no view needs to hear of them.
  const QSignalBlocker quiet(list->model());
  for (std::size_t i = 0; i < lines.Size(); ++i) {
    const std::string_view line = lines.Line(i);
    list->item(first + static_cast<int>(i))
        ->setData(kLineRole, QByteArray(line.data(), static_cast<qsizetype>(line.size())));
  }
  if (atEnd)
    list->scrollToBottom();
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
