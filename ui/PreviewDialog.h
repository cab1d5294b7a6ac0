#pragma once

#include <QDialog>

#include "ui/RunWorker.h"

namespace corvane {

// The plan of the next run before anything is renamed: a table of every file with its new
// name and expected outcome, the counts, and Process to run exactly this plan.
class PreviewDialog : public QDialog {
  Q_OBJECT

 public:
  PreviewDialog(const SharedPlan& plan, int language, QWidget* parent);

 signals:
  void processRequested();
};

}  // namespace corvane
