#pragma once

#include <QDialog>
#include <QList>
#include <QSize>
#include <string>

#include "ui/RunTypes.h"

class QTableView;

namespace corvane {

class PlanTableModel;

// The preview's size and its columns' widths as the user left them; empty: as designed.
struct PreviewLayout {
  QSize Size;
  QList<int> Widths;  // folder, old name, outcome

  bool operator==(const PreviewLayout&) const = default;
  // "width height folder old outcome"; anything else is the design's layout.
  static PreviewLayout FromLine(const std::string& line);
  std::string Line() const;  // empty for the design's layout
};

// The plan of the next run before anything is renamed: a table of every file with its new
// name and expected outcome, the counts, and Process to run this plan without the files
// whose check box was cleared.
class PreviewDialog : public QDialog {
  Q_OBJECT

 public:
  // `layout` is applied now and gets the dialog's layout back when it closes.
  PreviewDialog(const SharedPlan& plan, int language, PreviewLayout& layout, QWidget* parent);

  void done(int result) override;

 signals:
  void processRequested(const corvane::SharedPlan& plan);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  PreviewLayout& layout_;
  QList<int> designWidths_;
  PlanTableModel* model_;
  QTableView* table_;
};

}  // namespace corvane
