/*
 * Lists a shared plan's files as rows that hold only a folder and a file index, plus whether the
 * file is kept in the run. The constructor fixes the rows and their order once; data() looks the
 * file up in the plan through FileOf() at each call, so the indices hold only while the plan is
 * unchanged. A check box reaches setData(), which changes Kept and leftOut_ together. CountsText()
 * and ChosenPlan() then read the choice, and leaving files out changes a copy, not the shared
 * plan.
 */
#include "ui/PlanTableModel.h"

#include <QColor>
#include <QGuiApplication>
#include <algorithm>

#include "platform/CodePage.h"
#include "ui/ScreenText.h"
#include "ui/WindowTexts.h"

namespace corvane {
namespace {

QString DiskText(std::string_view bytes) {
  return QString::fromStdString(platform::ValidUtf8(bytes));
}

// A folder below the run's folder by its path from there; the run's folder itself is ".".
// Made when asked for, so a deep tree's plan holds no path per folder.
QString RelativeFolder(const RunPlan& plan, std::size_t folder) {
  // Climbs to the folder without a parent, whose own name is not collected, then joins the names
  // in reverse: for c inside b inside the run's folder, up holds c, b and the result is b/c.
  std::vector<std::size_t> up;
  for (std::size_t i = folder; plan.Folders[i].Parent != kNoFolder; i = plan.Folders[i].Parent)
    up.push_back(i);
  std::string below;
  for (auto i = up.rbegin(); i != up.rend(); ++i)
    (below += i == up.rbegin() ? "" : "/") += plan.Folders[*i].Name;
  return below.empty() ? QStringLiteral(".") : DiskText(below);
}

}  // namespace

PlanTableModel::PlanTableModel(SharedPlan plan, int language, QObject* parent)
    : QAbstractTableModel(parent), plan_(std::move(plan)), language_(language) {
  rows_.reserve(plan_->FileCount);
  for (const std::size_t folder : FileOrder(*plan_)) {
    for (std::size_t file = 0; file < plan_->Folders[folder].Files.size(); ++file)
      rows_.push_back({folder, file});
  }
  // The file the run would end at is the one to see first.
  const auto failure = std::find_if(rows_.begin(), rows_.end(), [this](const Row& row) {
    return FileOf(row).Outcome() == PlannedOutcome::ReadFailure;
  });
  // Moves the failure to the front and the rows before it down by one, in their order: A, B, F, C
  // becomes F, A, B, C. Without a failure the middle is the end, which changes nothing and avoids
  // stepping past it.
  std::rotate(rows_.begin(), failure, failure == rows_.end() ? failure : failure + 1);
  SetPalette(QGuiApplication::palette());
}

int PlanTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int PlanTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant PlanTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()))
    return {};
  const Row& row = rows_[static_cast<std::size_t>(index.row())];
  const PlannedFile& file = FileOf(row);
  const PlannedOutcome outcome = file.Outcome();
  const bool problem = IsProblem(outcome);
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case kSortRole:
      switch (index.column()) {
        case FolderColumn:
          return RelativeFolder(*plan_, row.Folder);
        case OldNameColumn:
          return DiskText(file.DiskName());
        case NewNameColumn:
          return DiskText(file.NewDiskName());
        // Only Renamed is no problem, so it alone gets 1000 plus its enum value. The problems
        // other than the read failure sort by their bare value, which puts them ahead while it
        // stays under 1000.
        case OutcomeColumn:
          // The run's end first, then the other problems, each kind together, then the rest.
          if (role == kSortRole)
            return outcome == PlannedOutcome::ReadFailure ? -1
                                                          : (problem ? 0 : 1000) + int(outcome);
          // A tag with a title or an artist that the pattern still names nothing from.
          if (outcome == PlannedOutcome::NothingToName &&
              !(file.Title().empty() && file.Artist().empty()))
            return WindowCaption(language_, WindowText::PatternOutcome);
          return ScreenText(language_, OutcomeText(static_cast<std::size_t>(outcome)));
        default:
          return {};
      }
    case Qt::CheckStateRole:
      if (index.column() != FolderColumn || outcome == PlannedOutcome::ReadFailure)
        return {};
      return row.Kept ? Qt::Checked : Qt::Unchecked;
    case kProblemRole:
      return problem;
    case Qt::BackgroundRole:
      return problem ? QVariant(problemBrush_) : QVariant();
    default:
      return {};
  }
}

// The read failure has no check box: the plan ends at it, and nothing after it was planned.
Qt::ItemFlags PlanTableModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  if (index.isValid() && index.column() == FolderColumn &&
      FileOf(rows_[static_cast<std::size_t>(index.row())]).Outcome() != PlannedOutcome::ReadFailure)
    flags |= Qt::ItemIsUserCheckable;
  return flags;
}

bool PlanTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // flags() does the checking: it gives the checkable flag only to a valid index in the folder
  // column that is not the read failure, so the row lookup below needs no test of its own.
  if (role != Qt::CheckStateRole || !(flags(index) & Qt::ItemIsUserCheckable))
    return false;
  Row& row = rows_[static_cast<std::size_t>(index.row())];
  const bool kept = value.value<Qt::CheckState>() == Qt::Checked;
  // An unchanged choice is accepted but must stop here, or leftOut_ would count the same row
  // twice.
  if (kept == row.Kept)
    return true;
  row.Kept = kept;
  // Adding -1 to the unsigned count wraps round to one less. It can't pass zero, since a row being
  // put back was counted when it was left out.
  leftOut_ += kept ? -1 : 1;
  emit dataChanged(index, index, {Qt::CheckStateRole});
  emit choiceChanged();
  return true;
}

QVariant PlanTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole)
    return {};
  if (orientation == Qt::Vertical)
    return section + 1;
  static constexpr TextId kHeaders[] = {TxtFolderColumn, TxtOldNameColumn, TxtNewNameColumn,
                                        TxtOutcomeColumn};
  return section >= 0 && section < ColumnCount ? ScreenText(language_, kHeaders[section])
                                               : QVariant();
}

QString PlanTableModel::CountsText() const {
  std::size_t files = 0, renamed = 0;
  const Row* failure = nullptr;
  for (const Row& row : rows_) {
    const PlannedOutcome outcome = FileOf(row).Outcome();
    if (outcome == PlannedOutcome::ReadFailure)
      failure = &row;
    // The failure can't be left out, so it counts as a file that is not renamed. With three
    // Renamed rows, one of them cleared, and the failure, the line gets 3 files, 2 renamed and 1
    // not.
    if (!row.Kept)
      continue;
    ++files;
    renamed += outcome == PlannedOutcome::Renamed;
  }
  QString text =
      ScreenText(language_, TxtPreviewCounts).arg(files).arg(renamed).arg(files - renamed);
  if (failure) {
    const QString folder = RelativeFolder(*plan_, failure->Folder);
    const QString name = DiskText(FileOf(*failure).DiskName());
    text += WindowCaption(language_, WindowText::RunEndsAt)
                .arg(folder == QLatin1String(".") ? name : folder + QLatin1Char('/') + name);
  }
  return text;
}

SharedPlan PlanTableModel::ChosenPlan() const {
  if (leftOut_ == 0)
    return plan_;
  auto chosen = std::make_shared<RunPlan>(*plan_);
  std::vector<std::vector<bool>> keep(chosen->Folders.size());
  for (std::size_t folder = 0; folder < keep.size(); ++folder)
    keep[folder].assign(chosen->Folders[folder].Files.size(), true);
  for (const Row& row : rows_) {
    if (!row.Kept)
      keep[row.Folder][row.File] = false;
  }
  // A folder stays in place even when it loses its last file, because Parent refers to folders by
  // index.
  for (std::size_t folder = 0; folder < keep.size(); ++folder) {
    std::vector<PlannedFile>& files = chosen->Folders[folder].Files;
    std::vector<PlannedFile> kept;
    kept.reserve(files.size());
    for (std::size_t file = 0; file < files.size(); ++file) {
      if (keep[folder][file]) {
        kept.push_back(std::move(files[file]));
      } else {
        // A left-out file was not moved from, so its outcome can still be read to lower the
        // matching count.
        --chosen->Counts[static_cast<std::size_t>(files[file].Outcome())];
        --chosen->FileCount;
      }
    }
    files = std::move(kept);
  }
  return chosen;
}

void PlanTableModel::SetPalette(const QPalette& palette) {
  // Red of the base's own lightness: light pink on a light theme, dark red on a dark one.
  const QColor base = palette.color(QPalette::Base);
  const int lightness = base.lightness();
  // White, lightness 255, gives 231; a dark base of 30 gives 62. Shifting towards the middle keeps
  // the result within 0 to 255 for any base.
  problemBrush_ =
      QBrush(QColor::fromHsl(0, 160, lightness > 128 ? lightness - 24 : lightness + 32));
  if (!rows_.empty())
    emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1), {Qt::BackgroundRole});
}

}  // namespace corvane
