// The preview as a user sees it: names as on disk, folders relative to the run's folder, the
// read failure that ends the run first and named, the filter, the rows left out of the run,
// its size and column widths kept, and the tint of problem rows from the palette.
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>

#include "FolderProbe.h"
#include "SideFiles.h"
#include "engine/RunPlan.h"
#include "ui/PlanTableModel.h"
#include "ui/PreviewDialog.h"

using corvane::PlanTableModel;
using corvane::TMainForm;
using corvane::test::Control;
using corvane::test::FolderFixture;
using corvane::test::Mp3;

class PreviewTest : public QObject {
  Q_OBJECT

 private slots:
  void namesAsOnDisk_data();
  void namesAsOnDisk();
  void readFailureFirstAndNamed_data();
  void readFailureFirstAndNamed();
  void filterAndRowsLeftOut();
  void sizeAndWidthsKept();
  void problemTintFollowsPalette_data();
  void problemTintFollowsPalette();
  void patternThatNamesNothingSaysSo();
  void rowsLeftOutAcrossFolders();
  void rowsFindTheirFilesInManyFolders();
  void sortedAsShown_data();
  void sortedAsShown();
  void outcomeFitsAsDesigned_data();
  void outcomeFitsAsDesigned();
};

namespace {

// Tags in UTF-8 frames only, so the title keeps letters Windows-1251 lacks.
corvane::test::Bytes Utf8Mp3(const std::string& title) {
  using namespace corvane::test;
  return Concat(
      {Id3v2({TextFrame("TIT2", title, 3), TextFrame("TPE1", "Artist", 3)}, 3, 600), Audio(1000)});
}

void Click(QWidget* widget) {
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Opens the preview of the window's folder and returns its table. The start's own work may
// end first, so this waits for the table rather than for an end.
QTableView* OpenPreview(TMainForm& form) {
  Click(Control(form, "PreviewBitBtn"));
  QTableView* table = nullptr;
  const bool shown = QTest::qWaitFor(
      [&] {
        table = form.findChild<QTableView*>(QStringLiteral("PreviewTableView"));
        return table && table->isVisible();
      },
      20000);
  if (!shown)
    qFatal("no preview shown");
  return table;
}

QString Counts(TMainForm& form) {
  return form.findChild<QLabel*>(QStringLiteral("PreviewCountsLabel"))->text();
}

// Each row as "folder | old | new | outcome", in the table's order.
QStringList Rows(const QAbstractItemModel& model) {
  QStringList rows;
  for (int row = 0; row < model.rowCount(); ++row) {
    QStringList cells;
    for (int column = 0; column < PlanTableModel::ColumnCount; ++column)
      cells << model.index(row, column).data().toString();
    rows << cells.join(" | ");
  }
  return rows;
}

// A click on the check box of the row showing `oldName`, as a user leaves the file out.
void ClickCheck(QTableView* table, const QString& oldName) {
  const QAbstractItemModel* model = table->model();
  for (int row = 0; row < model->rowCount(); ++row) {
    if (model->index(row, PlanTableModel::OldNameColumn).data().toString() != oldName)
      continue;
    const QModelIndex cell = model->index(row, PlanTableModel::FolderColumn);
    QStyleOptionViewItem option;
    option.initFrom(table);
    option.rect = table->visualRect(cell);
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    const QRect box =
        table->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, table);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, box.center());
    return;
  }
  qFatal("no row %s", qPrintable(oldName));
}

void Ready(FolderFixture& f, int language, bool recursive) {
  corvane::test::SwitchLanguage(f.form, language);
  Control<QTabWidget>(f.form, "PageControl")->setCurrentWidget(Control(f.form, "SetupTabSheet"));
  f.SetBox("NumCheckBox", false);
  Control<QTabWidget>(f.form, "PageControl")->setCurrentWidget(Control(f.form, "ProcessTabSheet"));
  f.SetBox("RecurseCheckBox", recursive);
  f.SetBox("AllCheckBox", true);
  f.OpenMusic();
}

}  // namespace

void PreviewTest::namesAsOnDisk_data() {
  QTest::addColumn<int>("language");
  QTest::addColumn<QString>("renamed");
  QTest::addColumn<QString>("counts");
  QTest::newRow("Russian") << 0 << "будет переименован"
                           << "Файлов: 3, переименуется: 3, не по плану: 0";
  QTest::newRow("English") << 1 << "will be renamed"
                           << "Files: 3, to rename: 3, not as planned: 0";
}

// Two titles that the log's Windows-1251 form would make alike, and a name that is not
// UTF-8: the preview shows what the disk will hold, each folder from the run's folder.
void PreviewTest::namesAsOnDisk() {
  QFETCH(int, language);
  QFETCH(QString, renamed);
  QFETCH(QString, counts);
  FolderFixture f;
  std::filesystem::create_directories(f.music.Path() / "sub" / "\xc3\xbc");
  f.Add("sub/\xc3\xbc/a.mp3", Utf8Mp3("Zo\xc3\xab"));
  f.Add("sub/\xc3\xbc/b.mp3", Utf8Mp3("Zo\xc3\xa9"));
  f.Add("\xff.mp3", Mp3("Alpha", "Artist"));
  Ready(f, language, true);
  QTableView* table = OpenPreview(f.form);

  const QStringList rows = Rows(*table->model());
  QCOMPARE(rows.size(), 3);
  QStringList sub = rows.mid(0, 2);
  sub.sort();  // the file system's order
  QCOMPARE(sub, (QStringList{u"sub/ü | a.mp3 | Zoë.mp3 | "_qs + renamed,
                             u"sub/ü | b.mp3 | Zoé.mp3 | "_qs + renamed}));
  QCOMPARE(rows[2], ". | ?.mp3 | Alpha.mp3 | " + renamed);
  QCOMPARE(Counts(f.form), counts);
  QCOMPARE(table->textElideMode(), Qt::ElideMiddle);  // a long path keeps both its ends
  // The dialog's accelerators clash with none of its others.
  QSet<QChar> keys;
  QWidget* dialog = table->window();
  for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
    if (button->text().isEmpty())
      continue;  // the table's corner
    const qsizetype amp = button->text().indexOf(QRegularExpression("&[^&]"));
    QVERIFY2(amp >= 0, qPrintable(button->objectName()));
    const QChar key = button->text().at(amp + 1).toLower();
    QVERIFY2(!keys.contains(key), qPrintable(button->text()));
    keys.insert(key);
  }
  QCOMPARE(keys.size(), 3);
  // The new name takes the room the dialog has to spare.
  QCOMPARE(table->horizontalHeader()->sectionResizeMode(PlanTableModel::NewNameColumn),
           QHeaderView::Stretch);
}

void PreviewTest::readFailureFirstAndNamed_data() {
  QTest::addColumn<int>("language");
  QTest::addColumn<QString>("counts");
  QTest::newRow("Russian") << 0
                           << "Файлов: 2, переименуется: 1, не по плану: 1; запуск прервётся на "
                              "[sub/y.mp3]";
  QTest::newRow("English") << 1
                           << "Files: 2, to rename: 1, not as planned: 1; the run ends at "
                              "[sub/y.mp3]";
}

// Numbering sorts the folder's files, so the unreadable y.mp3 comes after c.mp3 in the run.
void PreviewTest::readFailureFirstAndNamed() {
  QFETCH(int, language);
  QFETCH(QString, counts);
  FolderFixture f;
  std::filesystem::create_directory(f.music.Path() / "sub");
  f.Add("sub/c.mp3", Mp3("Gamma", "Artist"));
  f.Add("sub/y.mp3", corvane::test::Audio(50));
  Ready(f, language, true);
  Control<QTabWidget>(f.form, "PageControl")->setCurrentWidget(Control(f.form, "SetupTabSheet"));
  f.SetBox("NumCheckBox", true);
  Control<QTabWidget>(f.form, "PageControl")->setCurrentWidget(Control(f.form, "ProcessTabSheet"));
  QTableView* table = OpenPreview(f.form);
  QAbstractItemModel* model = table->model();

  QCOMPARE(model->rowCount(), 2);
  QCOMPARE(model->index(0, PlanTableModel::OldNameColumn).data().toString(), "y.mp3");
  QCOMPARE(Counts(f.form), counts);
  // The run's end cannot be left out: nothing after it was planned.
  const QModelIndex failure = model->index(0, PlanTableModel::FolderColumn);
  QVERIFY(!failure.data(Qt::CheckStateRole).isValid());
  QVERIFY(!(failure.flags() & Qt::ItemIsUserCheckable));
  QCOMPARE(model->index(1, PlanTableModel::FolderColumn).data(Qt::CheckStateRole).toInt(),
           int(Qt::Checked));
  // Sorted by outcome, the run's end stays before every other problem.
  table->sortByColumn(PlanTableModel::OldNameColumn, Qt::AscendingOrder);
  QCOMPARE(model->index(0, PlanTableModel::OldNameColumn).data().toString(), "c.mp3");
  table->sortByColumn(PlanTableModel::OutcomeColumn, Qt::AscendingOrder);
  QCOMPARE(model->index(0, PlanTableModel::OldNameColumn).data().toString(), "y.mp3");
}

// The filter shows only what will not go as planned; a file whose check box is cleared stays
// out of the run as an unselected file does: not renamed, not logged.
void PreviewTest::filterAndRowsLeftOut() {
  FolderFixture f;
  f.Add("a.mp3", Mp3("Alpha", "Artist"));
  f.Add("b.mp3", Mp3("Taken", "Artist"));
  f.Add("Taken.mp3", Mp3("Taken", "Artist"));
  f.Add("c.mp3", Mp3("Gamma", "Artist"));
  Ready(f, 0, false);
  QTableView* table = OpenPreview(f.form);
  auto* filter = f.form.findChild<QCheckBox*>(QStringLiteral("PreviewProblemsCheckBox"));
  QVERIFY(filter && filter->isVisible());
  QCOMPARE(filter->text(), "только &не по плану");

  Click(filter);
  QStringList problems;
  for (int row = 0; row < table->model()->rowCount(); ++row)
    problems << table->model()->index(row, PlanTableModel::OldNameColumn).data().toString();
  problems.sort();
  QCOMPARE(problems, (QStringList{"Taken.mp3", "b.mp3"}));
  Click(filter);
  QCOMPARE(table->model()->rowCount(), 4);

  ClickCheck(table, "a.mp3");
  QCOMPARE(Counts(f.form), "Файлов: 3, переименуется: 1, не по плану: 2");
  ClickCheck(table, "a.mp3");  // back in, and out again
  QCOMPARE(Counts(f.form), "Файлов: 4, переименуется: 2, не по плану: 2");
  ClickCheck(table, "a.mp3");

  const int logBefore = f.LogLines().size();
  QSignalSpy ended(&f.form, &TMainForm::workEnded);
  Click(f.form.findChild<QWidget*>(QStringLiteral("PreviewProcessBtn")));
  QVERIFY(ended.wait(20000));
  QVERIFY(f.Exists("a.mp3"));
  QVERIFY(f.Exists("Gamma.mp3"));
  const QStringList log = f.LogLines().mid(logBefore);
  QVERIFY2(log.filter("[a.mp3]").isEmpty(), qPrintable(log.join('\n')));
  QCOMPARE(log.filter("c.mp3"), QStringList{"Файл переименован [c.mp3]->[Gamma.mp3]"});
  QCOMPARE(Control<QStatusBar>(f.form, "StatusBar")->currentMessage(),
           "Переименовано 1 из 3, не по плану: 2");
}

// The dialog opens as the user left it, also after a restart (settings line 18); a line that
// does not hold a fitting layout opens it as designed.
void PreviewTest::sizeAndWidthsKept() {
  corvane::test::TempDir music;
  corvane::test::WriteFile(music.Path() / "a.mp3", Mp3("Alpha", "Artist"));
  QTemporaryDir side;
  const auto open = [&](TMainForm& form) {
    if (!corvane::test::Start(form))
      qFatal("window not shown");
    Control<QCheckBox>(form, "AllCheckBox")->setChecked(true);
    Control<corvane::DirectoryListBox>(form, "DirectoryListBox")
        ->SetDirectory(QString::fromStdString(music.Path().string()));
    return OpenPreview(form);
  };
  QString ini;
  {
    TMainForm form(side.path());
    QTableView* table = open(form);
    QCOMPARE(table->window()->size(), QSize(840, 480));
    table->window()->resize(900, 520);
    table->setColumnWidth(PlanTableModel::FolderColumn, 150);
    table->setColumnWidth(PlanTableModel::OutcomeColumn, 230);
    Click(form.findChild<QWidget*>(QStringLiteral("PreviewCloseBtn")));
    QTRY_VERIFY(!form.findChild<QTableView*>(QStringLiteral("PreviewTableView")));
    table = OpenPreview(form);  // the same window: kept in memory
    QCOMPARE(table->window()->size(), QSize(900, 520));
    table->window()->close();
    ini = corvane::test::SideFile(form, ".ini");
    form.close();
  }
  QList<QByteArray> lines = corvane::test::ReadBytes(ini).split('\n');
  for (QByteArray& line : lines)
    line = line.trimmed();
  QVERIFY(lines.size() >= 18);
  QCOMPARE(lines[17], "900 520 150 200 230");
  {
    TMainForm again(side.path());
    QTableView* table = open(again);
    QCOMPARE(table->window()->size(), QSize(900, 520));
    QCOMPARE(table->columnWidth(PlanTableModel::FolderColumn), 150);
    QCOMPARE(table->columnWidth(PlanTableModel::OutcomeColumn), 230);
    table->window()->close();
    again.close();
  }
  for (const QByteArray& bad : {QByteArray("900 520 150 200"), QByteArray("9 5 150 200 230"),
                                QByteArray("900 520 150 x 230")}) {
    lines[17] = bad;
    corvane::test::WriteBytes(ini, lines.join("\r\n"));
    TMainForm form(side.path());
    QTableView* table = open(form);
    QVERIFY2(table->window()->size() == QSize(840, 480), bad.constData());
    table->window()->close();
    form.close();
  }
}

void PreviewTest::problemTintFollowsPalette_data() {
  QTest::addColumn<QColor>("base");
  QTest::newRow("light") << QColor(Qt::white);
  QTest::newRow("dark") << QColor(40, 40, 40);
}

// A problem row is red of the base's lightness, so its text stays readable in either theme.
void PreviewTest::problemTintFollowsPalette() {
  QFETCH(QColor, base);
  corvane::test::TempDir music;
  corvane::test::WriteFile(music.Path() / "a.mp3", corvane::test::Audio(300));  // no tag
  corvane::test::WriteFile(music.Path() / "b.mp3", Mp3("Beta", "Artist"));
  const auto plan = std::make_shared<const corvane::RunPlan>(
      corvane::PlanRun(music.Folder(), false, nullptr, corvane::NamingOptions{}));
  corvane::PreviewLayout layout;
  QWidget parent;
  corvane::PreviewDialog dialog(plan, 0, layout, &parent);
  QPalette palette = dialog.palette();
  palette.setColor(QPalette::Base, base);
  dialog.setPalette(palette);
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  auto* table = dialog.findChild<QTableView*>(QStringLiteral("PreviewTableView"));
  const QAbstractItemModel* model = table->model();
  QColor problem;
  int problemRow = -1;
  for (int row = 0; row < model->rowCount(); ++row) {
    const QModelIndex cell = model->index(row, 0);
    if (cell.data(PlanTableModel::kProblemRole).toBool()) {
      problem = cell.data(Qt::BackgroundRole).value<QBrush>().color();
      problemRow = row;
    } else {
      QVERIFY(!cell.data(Qt::BackgroundRole).isValid());  // the view's own base
    }
  }
  QVERIFY(problemRow >= 0);
  QCOMPARE(problem.hslHue(), 0);
  QVERIFY2(std::abs(problem.lightness() - base.lightness()) <= 40,
           qPrintable(problem.name() + " on " + base.name()));
  QVERIFY(problem != base);
  // As painted: the blank end of the row's outcome cell.
  const QRect cell = table->visualRect(model->index(problemRow, PlanTableModel::OutcomeColumn));
  const QImage shot = table->viewport()->grab().toImage();
  QCOMPARE(QColor(shot.pixel(cell.right() - 3, cell.center().y())).name(), problem.name());
}

// A file the pattern names nothing for is told from a tag without title and artist.
void PreviewTest::patternThatNamesNothingSaysSo() {
  corvane::test::TempDir music;
  corvane::test::WriteFile(music.Path() / "a.mp3", Mp3("Alpha", "Artist"));  // no album
  corvane::test::WriteFile(music.Path() / "b.mp3", Mp3("", ""));
  corvane::NamingOptions options;
  options.Pattern = "[%b]";
  for (int language : {0, 1}) {
    PlanTableModel model(std::make_shared<const corvane::RunPlan>(
                             corvane::PlanRun(music.Folder(), false, nullptr, options)),
                         language);
    QMap<QString, QString> outcomes;
    for (int row = 0; row < model.rowCount(); ++row)
      outcomes[model.index(row, PlanTableModel::OldNameColumn).data().toString()] =
          model.index(row, PlanTableModel::OutcomeColumn).data().toString();
    QCOMPARE(outcomes,
             (QMap<QString, QString>{
                 {"a.mp3", language == 1 ? "the pattern names nothing"
                                         : QString::fromUtf8("шаблон ничего не называет")},
                 {"b.mp3", language == 1 ? "no title and artist"
                                         : QString::fromUtf8("нет названия и автора")}}));
  }
}

// Rows find their files across folders with the run's end moved first: each row's check box
// leaves out its own file, in the counts and in the plan the run gets.
void PreviewTest::rowsLeftOutAcrossFolders() {
  corvane::test::TempDir music;
  std::filesystem::create_directory(music.Path() / "sub");
  corvane::test::WriteFile(music.Path() / "sub" / "c.mp3", Mp3("Gamma", "Artist"));
  corvane::test::WriteFile(music.Path() / "sub" / "d.mp3", Mp3("Delta", "Artist"));
  corvane::test::WriteFile(music.Path() / "a.mp3", Mp3("Alpha", "Artist"));
  corvane::test::WriteFile(music.Path() / "y.mp3", corvane::test::Audio(50));
  PlanTableModel model(std::make_shared<const corvane::RunPlan>(corvane::PlanRun(
                           music.Folder(), true, nullptr, corvane::NamingOptions{})),
                       1);
  const auto cell = [&](int row, int column) { return model.index(row, column); };
  QCOMPARE(Rows(model), (QStringList{". | y.mp3 |  | read failure: the run ends here",
                                     "sub | c.mp3 | 01 - Gamma.mp3 | will be renamed",
                                     "sub | d.mp3 | 02 - Delta.mp3 | will be renamed",
                                     ". | a.mp3 | 01 - Alpha.mp3 | will be renamed"}));
  for (const int row : {2, 3})
    QVERIFY(
        model.setData(cell(row, PlanTableModel::FolderColumn), Qt::Unchecked, Qt::CheckStateRole));
  QCOMPARE(model.CountsText(),
           "Files: 2, to rename: 1, not as planned: 1; the run ends at [y.mp3]");
  QCOMPARE(cell(1, PlanTableModel::FolderColumn).data(Qt::CheckStateRole).toInt(),
           int(Qt::Checked));
  QCOMPARE(cell(3, PlanTableModel::FolderColumn).data(Qt::CheckStateRole).toInt(),
           int(Qt::Unchecked));
  const corvane::SharedPlan chosen = model.ChosenPlan();
  QStringList kept;
  for (const std::size_t folder : corvane::FileOrder(*chosen)) {
    for (const corvane::PlannedFile& file : chosen->Folders[folder].Files)
      kept << QString::fromStdString(std::string(file.DiskName()));
  }
  QCOMPARE(kept, (QStringList{"c.mp3", "y.mp3"}));
  QCOMPARE(chosen->FileCount, 2u);
  QCOMPARE(chosen->Count(corvane::PlannedOutcome::Renamed), 1u);
}

// Folders of one file, of more than a hundred, an empty one: each row shows the file the
// run's order puts there.
void PreviewTest::rowsFindTheirFilesInManyFolders() {
  corvane::test::TempDir music;
  const std::pair<const char*, int> folders[] = {{"", 2},   {"a/", 1}, {"b/", 130},
                                                 {"c/", 0}, {"d/", 3}, {"e/", 140}};
  for (const auto& [folder, count] : folders) {
    std::filesystem::create_directories(music.Path() / folder);
    for (int i = 0; i < count; ++i)
      corvane::test::WriteFile(music.Path() / (folder + std::to_string(i) + ".mp3"),
                               Mp3("T" + std::to_string(i), "Artist"));
  }
  const auto plan = std::make_shared<const corvane::RunPlan>(
      corvane::PlanRun(music.Folder(), true, nullptr, corvane::NamingOptions{}));
  QStringList expected;
  for (const std::size_t folder : corvane::FileOrder(*plan)) {
    for (const corvane::PlannedFile& file : plan->Folders[folder].Files)
      expected << (folder == 0 ? QString(".")
                               : QString::fromStdString(plan->Folders[folder].Name)) +
                      " | " + QString::fromStdString(std::string(file.DiskName()));
  }
  QCOMPARE(expected.size(), 276);
  PlanTableModel model(plan, 1);
  QStringList shown;
  for (int row = 0; row < model.rowCount(); ++row)
    shown << model.index(row, PlanTableModel::FolderColumn).data().toString() + " | " +
                 model.index(row, PlanTableModel::OldNameColumn).data().toString();
  QCOMPARE(shown, expected);
}

void PreviewTest::sortedAsShown_data() {
  QTest::addColumn<int>("column");
  QTest::addColumn<Qt::SortOrder>("order");
  for (const int column : {PlanTableModel::FolderColumn, PlanTableModel::OldNameColumn,
                           PlanTableModel::NewNameColumn, PlanTableModel::OutcomeColumn}) {
    for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder})
      QTest::addRow("%d %s", column, order == Qt::AscendingOrder ? "up" : "down")
          << column << order;
  }
}

// A header click sorts the rows by what the column shows, as the screen's texts compare:
// case, letters past ASCII, U+FF21 against U+1F3B5 (UTF-16 puts the latter first), long
// names alike in their first bytes, a name that is not UTF-8; the outcome by its kind.
void PreviewTest::sortedAsShown() {
  QFETCH(int, column);
  QFETCH(Qt::SortOrder, order);
  corvane::test::TempDir music;
  const std::pair<const char*, const char*> files[] = {
      {"b.mp3", "beta"},
      {"B.mp3", "Beta"},
      {"a.mp3", "\xef\xbc\xa1"},
      {"\xc3\xa9.mp3", "\xf0\x9f\x8e\xb5"},
      {"\xef\xbc\xa1.mp3", "Zo\xc3\xab"},
      {"\xf0\x9f\x8e\xb5.mp3", "\xc3\xa9"},
      {"\xff.mp3", "alpha"},
      {"Taken.mp3", "Taken"},
      {"t.mp3", "Taken"},
      // Long alike names, told apart past their first 8 or 16 bytes or by a character that
      // straddles them.
      {"0123456789abcdef\xc3\xa9.mp3", "0123456789abcdef\xf0\x9f\x8e\xb5"},
      {"0123456789abcdefz.mp3", "0123456789abcdef\xef\xbc\xa1"},
      {"0123456789abcdef\xef\xbc\xa1.mp3", "0123456789abcdefz"},
      {"0123456789abcdef\xf0\x9f\x8e\xb5.mp3", "0123456789abcde\xc3\xa9"},
      {"0123456\xf0\x9f\x8e\xb5.mp3", "0123456\xef\xbc\xa1"},
      {"0123456\xef\xbc\xa1.mp3", "0123456\xf0\x9f\x8e\xb5"},
  };
  for (const char* folder : {"", "sub/", "Sub/", "\xc3\xa9/"}) {
    std::filesystem::create_directories(music.Path() / folder);
    for (const auto& [name, title] : files)
      corvane::test::WriteFile(music.Path() / (std::string(folder) + name), Utf8Mp3(title));
  }
  corvane::test::WriteFile(music.Path() / "sub" / "none.mp3", corvane::test::Audio(300));
  corvane::NamingOptions options;
  options.Numbering = false;
  const auto plan = std::make_shared<const corvane::RunPlan>(
      corvane::PlanRun(music.Folder(), true, nullptr, options));
  corvane::PreviewLayout layout;
  QWidget parent;
  corvane::PreviewDialog dialog(plan, 1, layout, &parent);
  auto* table = dialog.findChild<QTableView*>(QStringLiteral("PreviewTableView"));
  table->sortByColumn(column, order);

  const QAbstractItemModel* model = table->model();
  QCOMPARE(model->rowCount(), 61);
  const int role =
      column == PlanTableModel::OutcomeColumn ? PlanTableModel::kSortRole : Qt::DisplayRole;
  for (int row = 1; row < model->rowCount(); ++row) {
    const QVariant above = model->index(row - 1, column).data(role);
    const QVariant below = model->index(row, column).data(role);
    const bool inOrder =
        role == PlanTableModel::kSortRole
            ? (order == Qt::AscendingOrder ? above.toInt() <= below.toInt()
                                           : above.toInt() >= below.toInt())
            : (order == Qt::AscendingOrder ? !(below.toString() < above.toString())
                                           : !(above.toString() < below.toString()));
    QVERIFY2(inOrder, qPrintable(above.toString() + " before " + below.toString()));
  }
}

void PreviewTest::outcomeFitsAsDesigned_data() {
  QTest::addColumn<int>("language");
  QTest::newRow("Russian") << 0;
  QTest::newRow("English") << 1;
}

// The longest outcome, an unreadable file passed over, shows whole in the column as designed;
// a layout left as designed is stored as the design.
void PreviewTest::outcomeFitsAsDesigned() {
  QFETCH(int, language);
  corvane::test::TempDir music;
  corvane::test::WriteFile(music.Path() / "a.mp3", corvane::test::Audio(50));
  corvane::test::WriteFile(music.Path() / "b.mp3", Mp3("Beta", "Artist"));
  corvane::NamingOptions options;
  options.SkipUnreadable = true;
  const auto plan = std::make_shared<const corvane::RunPlan>(
      corvane::PlanRun(music.Folder(), false, nullptr, options));
  QCOMPARE(plan->Count(corvane::PlannedOutcome::Unreadable), 1u);
  corvane::PreviewLayout layout;
  QWidget parent;
  auto* dialog = new corvane::PreviewDialog(plan, language, layout, &parent);
  dialog->show();
  QVERIFY(QTest::qWaitForWindowExposed(dialog));
  auto* table = dialog->findChild<QTableView*>(QStringLiteral("PreviewTableView"));
  const int needed = static_cast<QAbstractItemView*>(table)->sizeHintForColumn(
      PlanTableModel::OutcomeColumn);  // the widest outcome shown, with its margins
  QVERIFY2(table->columnWidth(PlanTableModel::OutcomeColumn) >= needed,
           qPrintable(QString::number(needed)));
  dialog->reject();
  QCOMPARE(layout.Line(), "");
}

QTEST_MAIN(PreviewTest)
#include "PreviewTest.moc"
