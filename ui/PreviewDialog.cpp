/*
 * Shows a plan in a table that can be sorted and filtered, and hands on the plan left after the
 * user's choices. Rows go from PlanTableModel through PlanFilter to the view, so sorting and the
 * problems check box leave the model's own order alone. The caller's PreviewLayout is read in the
 * constructor and written in done(), so it must outlive the dialog; FromLine and Line turn it from
 * and into one line of text.
 */
#include "ui/PreviewDialog.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>
#include <sstream>

#include "store/SettingsFile.h"
#include "ui/PlanTableModel.h"
#include "ui/ScreenText.h"
#include "ui/WindowTexts.h"

namespace corvane {
namespace {

constexpr QSize kDesignSize(840, 480);
// Folder, old name and outcome; the new name takes the room that is left.
constexpr int kSizedColumns[] = {PlanTableModel::FolderColumn, PlanTableModel::OldNameColumn,
                                 PlanTableModel::OutcomeColumn};
// In the order of kSizedColumns; the outcome stays last, since DesignWidths replaces the last
// entry.
const QList<int> kDesignWidths = {180, 200, 160};

// Sorts by the model's sort role and, with the filter on, shows only the problem rows.
class PlanFilter : public QSortFilterProxyModel {
 public:
  PlanFilter(PlanTableModel* model, QObject* parent)
      : QSortFilterProxyModel(parent), model_(model) {
    setSourceModel(model);
    setSortRole(PlanTableModel::kSortRole);
  }
  void SetOnlyProblems(bool only) {
    // Set first: invalidateRowsFilter() runs filterAcceptsRow again, which reads it.
    only_ = only;
    invalidateRowsFilter();
  }

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
    // Both indexes are the source model's, so their rows need no mapping; for a descending sort Qt
    // swaps the two, and this stays an ascending test.
    return model_->SortsBefore(left.row(), right.row(), left.column());
  }
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    return !only_ ||
           sourceModel()->index(row, 0, parent).data(PlanTableModel::kProblemRole).toBool();
  }

 private:
  PlanTableModel* model_;
  bool only_ = false;
};

// The outcome column as designed is wide enough for the longest outcome in either language,
// so a default column cuts none of them.
QList<int> DesignWidths(const QTableView& table) {
  // The design's width is the floor: a text needing 150 leaves it at 160, one needing 171 plus the
  // grid line makes it 172.
  int outcome = kDesignWidths.back();
  QStyleOptionViewItem option;
  option.initFrom(&table);
  option.features = QStyleOptionViewItem::HasDisplay;
  for (const int language : {0, 1}) {
    QStringList texts{WindowCaption(language, WindowText::PatternOutcome)};
    for (std::size_t i = 0; i < kOutcomeCount; ++i)
      texts << ScreenText(language, OutcomeText(i));
    for (const QString& text : texts) {
      option.text = text;
      const int cell =
          table.style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, {}, &table).width();
      outcome = std::max(outcome, cell + (table.showGrid() ? 1 : 0));
    }
  }
  QList<int> widths = kDesignWidths;
  widths.back() = outcome;
  return widths;
}

bool Fits(int value, int least, int most) {
  return value >= least && value <= most;
}

}  // namespace

// Five numbers or the default layout: "900 600 180 200 172" gives 900 by 600 and three widths,
// while an empty line splits into a single field and is refused. One bad or out-of-range field
// rejects the whole line; nothing is clamped.
PreviewLayout PreviewLayout::FromLine(const std::string& line) {
  const QList<QByteArray> fields = QByteArray::fromStdString(line).split(' ');
  if (fields.size() != static_cast<qsizetype>(2 + std::size(kSizedColumns)))
    return {};
  QList<int> v;
  for (const QByteArray& field : fields) {
    const auto value = store::StrToInt(field.toStdString());
    if (!value)
      return {};
    v.push_back(*value);
  }
  PreviewLayout layout{QSize(v[0], v[1]), v.mid(2)};
  if (!Fits(v[0], 200, 20000) || !Fits(v[1], 120, 20000))
    return {};
  for (const int width : layout.Widths) {
    if (!Fits(width, 20, 20000))
      return {};
  }
  return layout;
}

std::string PreviewLayout::Line() const {
  // A default QSize is -1 by -1 and counts as empty, so the default layout becomes an empty line,
  // which FromLine turns back into the default.
  if (Size.isEmpty() || (Size == kDesignSize && Widths == kDesignWidths))
    return "";
  std::ostringstream out;
  out << Size.width() << ' ' << Size.height();
  for (const int width : Widths)
    out << ' ' << width;
  return out.str();
}

PreviewDialog::PreviewDialog(const SharedPlan& plan, int language, PreviewLayout& layout,
                             QWidget* parent)
    : QDialog(parent), layout_(layout) {
  setObjectName(QStringLiteral("PreviewDialog"));
  setWindowTitle(ScreenText(language, TxtPreviewTitle));
  setWindowModality(Qt::WindowModal);

  model_ = new PlanTableModel(plan, language, this);
  model_->SetPalette(palette());
  auto* counts = new QLabel(model_->CountsText(), this);
  counts->setObjectName(QStringLiteral("PreviewCountsLabel"));
  connect(model_, &PlanTableModel::choiceChanged, counts,
          [this, counts] { counts->setText(model_->CountsText()); });

  auto* filtered = new PlanFilter(model_, this);
  table_ = new QTableView(this);
  table_->setObjectName(QStringLiteral("PreviewTableView"));
  // Before the model: set later, each of a million rows would be resized one by one.
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
  table_->setModel(filtered);
  // The run's order until a header is clicked; the indicator is cleared first, or enabling
  // sorting would sort every row by the first column before it is undone.
  table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  table_->setSortingEnabled(true);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setWordWrap(false);
  table_->setTextElideMode(Qt::ElideMiddle);  // a long path's both ends tell it apart
  QHeaderView* header = table_->horizontalHeader();
  header->setStretchLastSection(false);
  header->setSectionResizeMode(PlanTableModel::NewNameColumn, QHeaderView::Stretch);

  auto* onlyProblems = new QCheckBox(WindowCaption(language, WindowText::OnlyProblems), this);
  onlyProblems->setObjectName(QStringLiteral("PreviewProblemsCheckBox"));
  connect(onlyProblems, &QCheckBox::toggled, filtered,
          [filtered](bool only) { filtered->SetOnlyProblems(only); });

  auto* process = new QPushButton(ScreenText(language, TxtProcess), this);
  process->setObjectName(QStringLiteral("PreviewProcessBtn"));
  auto* close = new QPushButton(ScreenText(language, TxtClose), this);
  close->setObjectName(QStringLiteral("PreviewCloseBtn"));
  connect(process, &QPushButton::clicked, this, [this] {
    // The plan is taken before closing. accept() goes through done(), so the layout is stored
    // before the signal goes out; a dialog that deletes itself on close is deleted later, from the
    // event loop, so it can still emit here.
    const SharedPlan chosen = model_->ChosenPlan();
    accept();
    emit processRequested(chosen);
  });
  // Escape and the title bar's close button end in reject() too, so they also reach done() and
  // store the layout.
  connect(close, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(onlyProblems);
  buttons->addWidget(counts, 1);
  buttons->addWidget(process);
  buttons->addWidget(close);
  auto* box = new QVBoxLayout(this);
  box->addWidget(table_, 1);
  box->addLayout(buttons);

  // Measured once the table is set up, and remembered so that done() can recognise untouched
  // columns.
  designWidths_ = DesignWidths(*table_);
  // The count of widths also keeps the loop below inside the list: a layout with other than three
  // widths gives way to the design's.
  const bool kept = !layout_.Size.isEmpty() && layout_.Widths.size() == kDesignWidths.size();
  const QList<int>& widths = kept ? layout_.Widths : designWidths_;
  for (std::size_t i = 0; i < std::size(kSizedColumns); ++i)
    table_->setColumnWidth(kSizedColumns[i], widths[static_cast<qsizetype>(i)]);
  resize(kept ? layout_.Size : kDesignSize);
}

// Compares with the measured widths, not kDesignWidths: if the outcome column was measured at 172,
// an untouched dialog holds 180, 200 and 172 and is stored as the default layout. The base class
// comes last, as it emits finished(), whose listeners then find the layout stored.
void PreviewDialog::done(int result) {
  PreviewLayout now{size(), {}};
  for (const int column : kSizedColumns)
    now.Widths.push_back(table_->columnWidth(column));
  // Left as designed: kept as the design, which follows the font and the texts.
  layout_ = now.Size == kDesignSize && now.Widths == designWidths_ ? PreviewLayout{} : now;
  QDialog::done(result);
}

// The model is handed its palette, so a change of colours while the dialog is open has to be
// passed on here.
void PreviewDialog::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange)
    model_->SetPalette(palette());
  QDialog::changeEvent(event);
}

}  // namespace corvane
