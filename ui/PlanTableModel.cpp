#include "ui/PlanTableModel.h"

#include <QBrush>
#include <QColor>

#include "ui/ScreenText.h"

namespace corvane {

PlanTableModel::PlanTableModel(SharedPlan plan, int language, QObject* parent)
    : QAbstractTableModel(parent), plan_(std::move(plan)), language_(language) {
  rows_.reserve(plan_->FileCount);
  for (const std::size_t folder : FileOrder(*plan_)) {
    for (std::size_t file = 0; file < plan_->Folders[folder].Files.size(); ++file)
      rows_.emplace_back(folder, file);
  }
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
  const auto [folderIndex, fileIndex] = rows_[static_cast<std::size_t>(index.row())];
  const PlannedFolder& folder = plan_->Folders[folderIndex];
  const PlannedFile& file = folder.Files[fileIndex];
  const PlannedOutcome outcome = file.Outcome();
  const bool problem = IsProblem(outcome);
  switch (role) {
    case Qt::DisplayRole:
    case kSortRole:
      switch (index.column()) {
        case FolderColumn:
          return ScreenText(folder.Text);
        case OldNameColumn:
          return ScreenText(file.Text());
        case NewNameColumn:
          return ScreenText(file.NewName());
        case OutcomeColumn:
          if (role == kSortRole)  // the problems first, each kind together, then the run's order
            return (problem ? 0 : 1000) + static_cast<int>(outcome);
          return ScreenText(language_, OutcomeText(static_cast<std::size_t>(outcome)));
        default:
          return {};
      }
    case kProblemRole:
      return problem;
    case Qt::BackgroundRole:
      return problem ? QVariant(QBrush(QColor(255, 224, 224))) : QVariant();
    default:
      return {};
  }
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

}  // namespace corvane
