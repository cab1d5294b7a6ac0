#pragma once

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QTimer>
#include <string>
#include <string_view>
#include <vector>

#include "ui/LogBatch.h"
#include "ui/LogLineStore.h"

class QListView;

namespace corvane {

// The activity log as ProtoListBox shows it: one row per line of a LogLineStore, rows of one
// height. Lines of a run's batches are taken in at once but shown a few times a second: each
// showing lays out the whole list, which at a million lines takes longer than a batch takes
// to come. The list follows its newest line unless the user has scrolled away from the end.
class ActivityLogModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit ActivityLogModel(QListView& view);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  // Appends one line and shows it now, the scroll left as it is.
  void AddLine(std::string_view line);
  // Appends a run's batch; shown within a moment, or at the next ShowAll.
  void AddBatch(const LogBatch& batch);
  enum class Follow { Never, IfAtEnd, Always };
  // Shows every line taken in; scrolls to the newest as `follow` says.
  void ShowAll(Follow follow);
  // Every line (or the newest `newest`), oldest first, as the log file keeps them.
  std::vector<std::string> Lines(std::size_t newest = static_cast<std::size_t>(-1)) const;
  void Replace(const std::vector<std::string>& lines);

 private:
  bool AtEnd() const;
  void ShowPending();

  QListView& view_;
  LogLineStore lines_;
  std::size_t shown_ = 0;  // rows the view knows of
  QTimer later_;
  QElapsedTimer since_;  // since the last showing
  qint64 lastCost_ = 0;  // ms that showing took, laid out
};

}  // namespace corvane
