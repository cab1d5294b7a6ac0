#pragma once

#include <QAbstractTableModel>
#include <cstddef>
#include <utility>
#include <vector>

#include "ui/RunWorker.h"

namespace corvane {

// A run's plan as a table, one row per file in the run's order: folder, old name, new name,
// outcome. Rows that will not go as planned are marked; the sort role puts them first.
class PlanTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { FolderColumn, OldNameColumn, NewNameColumn, OutcomeColumn, ColumnCount };
  static constexpr int kSortRole = Qt::UserRole;
  static constexpr int kProblemRole = Qt::UserRole + 1;

  PlanTableModel(SharedPlan plan, int language, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Whether a file with this outcome keeps its name or ends the run.
  static bool IsProblem(PlannedOutcome outcome) { return outcome != PlannedOutcome::Renamed; }

 private:
  SharedPlan plan_;
  int language_;
  std::vector<std::pair<std::size_t, std::size_t>> rows_;  // folder, file
};

}  // namespace corvane
