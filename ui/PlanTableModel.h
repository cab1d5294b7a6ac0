#pragma once

#include <QAbstractTableModel>
#include <QBrush>
#include <QPalette>
#include <QString>
#include <cstddef>
#include <vector>

#include "ui/RunTypes.h"

namespace corvane {

// A run's plan as a table, one row per file in the run's order: folder, old name, new name,
// outcome, with the names as on disk. Rows that will not go as planned are marked; the
// read failure that would end the run comes first. Each row's check box keeps its file in
// the run; a file left out is one the run does not touch.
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
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Whether a file with this outcome keeps its name or ends the run.
  static bool IsProblem(PlannedOutcome outcome) { return outcome != PlannedOutcome::Renamed; }

  // The counts line: files kept in the run, how many of them will be renamed, and the file
  // the run would end at.
  QString CountsText() const;
  // The plan without the files left out; the plan itself when none is.
  SharedPlan ChosenPlan() const;
  // Problem rows take a tint of the palette's base, so they read in any theme.
  void SetPalette(const QPalette& palette);

 signals:
  void choiceChanged();

 private:
  struct Row {
    std::size_t Folder, File;
    bool Kept = true;
  };
  const PlannedFile& FileOf(const Row& row) const {
    return plan_->Folders[row.Folder].Files[row.File];
  }

  SharedPlan plan_;
  int language_;
  std::vector<Row> rows_;
  std::size_t leftOut_ = 0;
  QBrush problemBrush_;
};

}  // namespace corvane
