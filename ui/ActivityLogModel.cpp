#include "ui/ActivityLogModel.h"

#include <QListView>
#include <QScrollBar>
#include <algorithm>

#include "ui/ScreenText.h"

namespace corvane {
namespace {

// The least time between two showings of a run's lines: live enough to watch.
constexpr qint64 kShowEvery = 40;
// Showing (with its layout) takes at most a fifth of the window's time.
constexpr qint64 kCostShare = 4;

}  // namespace

ActivityLogModel::ActivityLogModel(QListView& view) : QAbstractListModel(&view), view_(view) {
  later_.setSingleShot(true);
  connect(&later_, &QTimer::timeout, this, &ActivityLogModel::ShowPending);
}

int ActivityLogModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(shown_);
}

QVariant ActivityLogModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || static_cast<std::size_t>(index.row()) >= shown_)
    return {};
  if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
    return {};
  const auto row = static_cast<std::size_t>(index.row());
  if (const auto screen = lines_.Screen(row))
    return QString::fromUtf8(screen->data(), static_cast<qsizetype>(screen->size()));
  return ScreenText(lines_.Line(row));
}

bool ActivityLogModel::AtEnd() const {
  const QScrollBar* bar = view_.verticalScrollBar();
  return bar->value() >= bar->maximum();
}

void ActivityLogModel::AddLine(std::string_view line) {
  lines_.Add(line);
  ShowAll(Follow::Never);
}

void ActivityLogModel::AddBatch(const LogBatch& batch) {
  for (std::size_t i = 0; i < batch.Size(); ++i) {
    if (batch.HasScreen(i))
      lines_.Add(batch.Line(i), batch.Screen(i));
    else
      lines_.Add(batch.Line(i));
  }
  if (later_.isActive())
    return;
  const qint64 wait =
      since_.isValid()
          ? std::min(std::max(kShowEvery, kCostShare * lastCost_), qint64{1000}) - since_.elapsed()
          : 0;
  if (wait <= 0)
    ShowAll(Follow::IfAtEnd);  // the first lines after a quiet while show as they come
  else
    later_.start(static_cast<int>(wait));
}

void ActivityLogModel::ShowPending() {
  ShowAll(Follow::IfAtEnd);
}

void ActivityLogModel::ShowAll(Follow how) {
  later_.stop();
  const bool pending = shown_ < lines_.Size();
  // The rows the view knows of stand as the user left them: at the end, the list follows.
  const bool follow = how == Follow::Always || (how == Follow::IfAtEnd && pending && AtEnd());
  QElapsedTimer cost;
  cost.start();
  if (pending) {
    beginInsertRows({}, static_cast<int>(shown_), static_cast<int>(lines_.Size() - 1));
    shown_ = lines_.Size();
    endInsertRows();
  }
  if (follow)
    view_.scrollToBottom();  // lays the list out now
  // The pace is a run's: its end (which shows the newest line) lets the next work's first
  // lines show as they come.
  if (how == Follow::Always) {
    since_.invalidate();
  } else if (pending && how == Follow::IfAtEnd) {
    lastCost_ = cost.elapsed();
    since_.start();
  }
}

std::vector<std::string> ActivityLogModel::Lines(std::size_t newest) const {
  const std::size_t count = lines_.Size();
  const std::size_t first = count - std::min(count, newest);
  std::vector<std::string> lines;
  lines.reserve(count - first);
  for (std::size_t i = first; i < count; ++i)
    lines.push_back(lines_.Line(i));
  return lines;
}

void ActivityLogModel::Replace(const std::vector<std::string>& lines) {
  later_.stop();
  beginResetModel();
  lines_.Clear();
  for (const std::string& line : lines)
    lines_.Add(line);
  shown_ = lines_.Size();
  endResetModel();
}

}  // namespace corvane
