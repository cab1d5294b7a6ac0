#pragma once

#include <QAbstractTableModel>
#include <QBrush>
#include <QPalette>
#include <QString>
#include <cstddef>
#include <cstdint>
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

  // Whether row `left` comes before row `right` sorted by `column`: the order of their
  // kSortRole data, without making a text or a QVariant for each comparison.
  bool SortsBefore(int left, int right, int column) const;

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
  // A file by the folder's index in the plan and its own in the folder.
  struct Place {
    std::size_t Folder, File;
  };
  // The run's order of the file a row shows: the read failure first, then the rest in order.
  std::size_t OrderOf(int row) const;
  Place PlaceOf(std::size_t order) const;
  const PlannedFile& FileAt(Place place) const {
    return plan_->Folders[place.Folder].Files[place.File];
  }

  SharedPlan plan_;
  int language_;
  // The folders holding files, in the run's order, each with the order of its first file:
  // a row finds its file by a binary search.
  struct FolderStart {
    std::size_t First, Folder;
  };
  std::vector<FolderStart> folderStarts_;
  // For every kBucketRows rows, the first of folderStarts_ that holds one of them.
  static constexpr std::size_t kBucketRows = 128;
  std::vector<std::uint32_t> buckets_;
  std::size_t files_ = 0, renamed_ = 0;
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t failure_ = kNone;  // the read failure's order
  // Each file's outcome by order, a byte a row: the filter, the check boxes and a sort by
  // outcome read it without touching the plan's files.
  std::vector<PlannedOutcome> outcomes_;
  mutable std::vector<std::size_t> folderRanks_;  // by folder, once sorted by folder
  // By order: each name's place among those of the name column sorted last.
  void RankNames(int column) const;
  mutable int rankedColumn_ = -1;
  mutable std::vector<std::uint32_t> nameRanks_;
  std::vector<bool> leftOut_;  // by order
  std::size_t leftOutCount_ = 0, leftOutRenamed_ = 0;
  QBrush problemBrush_;
};

}  // namespace corvane
