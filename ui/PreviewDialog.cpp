#include "ui/PreviewDialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include "ui/PlanTableModel.h"
#include "ui/ScreenText.h"

namespace corvane {

PreviewDialog::PreviewDialog(const SharedPlan& plan, int language, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("PreviewDialog"));
  setWindowTitle(ScreenText(language, TxtPreviewTitle));
  setWindowModality(Qt::WindowModal);

  const std::size_t renamed = plan->Count(PlannedOutcome::Renamed);
  auto* counts = new QLabel(ScreenText(language, TxtPreviewCounts)
                                .arg(plan->FileCount)
                                .arg(renamed)
                                .arg(plan->FileCount - renamed),
                            this);
  counts->setObjectName(QStringLiteral("PreviewCountsLabel"));

  auto* model = new PlanTableModel(plan, language, this);
  auto* sorted = new QSortFilterProxyModel(this);
  sorted->setSourceModel(model);
  sorted->setSortRole(PlanTableModel::kSortRole);
  auto* table = new QTableView(this);
  table->setObjectName(QStringLiteral("PreviewTableView"));
  table->setModel(sorted);
  table->setSortingEnabled(true);
  table->sortByColumn(-1, Qt::AscendingOrder);  // the run's order until a header is clicked
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setWordWrap(false);
  table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 4);
  table->horizontalHeader()->setStretchLastSection(true);
  table->setColumnWidth(PlanTableModel::FolderColumn, 180);
  table->setColumnWidth(PlanTableModel::OldNameColumn, 200);
  table->setColumnWidth(PlanTableModel::NewNameColumn, 240);

  auto* process = new QPushButton(ScreenText(language, TxtProcess), this);
  process->setObjectName(QStringLiteral("PreviewProcessBtn"));
  auto* close = new QPushButton(ScreenText(language, TxtClose), this);
  close->setObjectName(QStringLiteral("PreviewCloseBtn"));
  connect(process, &QPushButton::clicked, this, [this] {
    accept();
    emit processRequested();
  });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(counts, 1);
  buttons->addWidget(process);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table, 1);
  layout->addLayout(buttons);
  resize(840, 480);
}

}  // namespace corvane
