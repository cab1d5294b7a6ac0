// Runs through the window on its worker thread: Preview shows the plan and Process from it
// runs that plan; Undo takes a run back byte for byte, also after a restart and after an
// interrupted run; Abort and a close stop a run after the file in hand.
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <map>

#include "FolderProbe.h"
#include "SideFiles.h"
#include "store/Journal.h"
#include "store/JournalFormat.h"
#include "ui/FailureDisplay.h"
#include "ui/PlanTableModel.h"
#include "ui/RunWorker.h"

using corvane::TMainForm;
using corvane::test::Bytes;
using corvane::test::Control;
using corvane::test::Mp3;
using corvane::test::TempDir;

class RunWorkTest : public QObject {
  Q_OBJECT

 private slots:
  void previewShowsThePlanAndProcessRunsIt();
  void unreadableFilesSkippedOnRequest();
  void undoRestoresEveryNameAfterARestart();
  void patternTypedNamesTheRunAndUndoTakesItBack();
  void abortStopsAfterTheFileInHand();
  void closeDuringRunStopsItThenCloses();
  void interruptedRunSettledAtStart();
  void journalThatCannotBeWrittenIsNamed();
  void stopEndsPlanningWithoutAPlan();
};

namespace {

using Contents = std::map<std::string, Bytes>;  // name -> bytes, of the folder's files

Contents Files(const std::filesystem::path& folder) {
  Contents files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file())
      files[entry.path().filename().string()] = corvane::test::ReadFile(entry.path());
  }
  return files;
}

// Waits for the next end of the worker's work, after `start` began it.
void AwaitWork(TMainForm& form, const std::function<void()>& start) {
  QSignalSpy ended(&form, &TMainForm::workEnded);
  start();
  if (!ended.wait(20000))
    qFatal("the work did not end");
}

void Click(QWidget* widget) {
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Opens a shown window on `music` in folder mode, once its start-up work has ended.
void Ready(TMainForm& form, const std::filesystem::path& music) {
  AwaitWork(form, [&] {
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
  });
  Control<QCheckBox>(form, "AllCheckBox")->setChecked(true);
  Control<corvane::DirectoryListBox>(form, "DirectoryListBox")
      ->SetDirectory(QString::fromStdString(music.string()));
}

// Many files, so that a run is still going when the window hears of its start.
void AddMany(const std::filesystem::path& music, int count) {
  for (int i = 0; i < count; ++i)
    corvane::test::WriteFile(music / ("t" + std::to_string(i) + ".mp3"),
                             Mp3("Song " + std::to_string(i), "Artist"));
}

// Runs `act` once, as soon as the progress bar shows that the run has done a file; it gets
// the progress text beside the bar.
void AtFirstProgress(TMainForm& form, std::function<void(const QString& progress)> act) {
  auto* bar = Control<QProgressBar>(form, "ProgressBar");
  auto* label = Control<QLabel>(form, "ProgressLabel");
  auto done = std::make_shared<bool>(false);
  QObject::connect(bar, &QProgressBar::valueChanged, bar, [=](int value) {
    if (value > 0 && !std::exchange(*done, true))
      act(label->text());
  });
}

}  // namespace

// Every kind of outcome in one folder; numbering is off, so names do not depend on the order.
void RunWorkTest::previewShowsThePlanAndProcessRunsIt() {
  corvane::test::FolderFixture f;
  f.Add("a.mp3", Mp3("Alpha", "Artist"));
  f.Add("b.mp3", Mp3("Taken", "Artist"));
  f.Add("Taken.mp3", Mp3("Taken", "Artist"));
  f.Add("c.mp3", Mp3("Twin", "Artist"));
  f.Add("d.mp3", Mp3("Twin", "Artist"));
  f.Add("e.mp3", corvane::test::Audio(300));
  Control<QTabWidget>(f.form, "PageControl")->setCurrentWidget(Control(f.form, "SetupTabSheet"));
  f.SetBox("NumCheckBox", false);
  Control<QTabWidget>(f.form, "PageControl")->setCurrentWidget(Control(f.form, "ProcessTabSheet"));
  f.SetBox("AllCheckBox", true);
  f.OpenMusic();
  AwaitWork(f.form, [&] { Click(Control(f.form, "PreviewBitBtn")); });

  auto* table = f.form.findChild<QTableView*>(QStringLiteral("PreviewTableView"));
  QVERIFY(table && table->isVisible());
  QAbstractItemModel* model = table->model();
  QStringList rows;
  for (int row = 0; row < model->rowCount(); ++row) {
    QStringList cells;
    for (int column = corvane::PlanTableModel::OldNameColumn; column < 4; ++column)
      cells << model->index(row, column).data().toString();
    if (model->index(row, 0).data(corvane::PlanTableModel::kProblemRole).toBool())
      cells << "!";
    rows << cells.join(" | ");
  }
  rows.sort();
  // Which of the twins comes first is the file system's order.
  const QString twin = rows.filter("Twin").join(" / ");
  QVERIFY2(
      twin.contains("| будет переименован / ") && twin.contains("| то же имя у другого файла | !"),
      qPrintable(twin));
  QCOMPARE(rows.filter(QRegularExpression("^[abe]|^Taken")),
           (QStringList{"Taken.mp3 | Taken.mp3 | имя не меняется | !",
                        "a.mp3 | Alpha.mp3 | будет переименован",
                        "b.mp3 | Taken.mp3 | имя занято | !", "e.mp3 |  | нет тэга | !"}));
  QCOMPARE(f.form.findChild<QLabel*>(QStringLiteral("PreviewCountsLabel"))->text(),
           QStringLiteral("Файлов: 6, переименуется: 2, не по плану: 4"));
  // Sorting by outcome puts what will not go as planned first.
  table->sortByColumn(corvane::PlanTableModel::OutcomeColumn, Qt::AscendingOrder);
  for (int row = 0; row < 4; ++row)
    QVERIFY(model->index(row, 0).data(corvane::PlanTableModel::kProblemRole).toBool());

  // A file that came after the preview is not in its plan.
  f.Add("late.mp3", Mp3("Late", "Artist"));
  AwaitWork(f.form,
            [&] { Click(f.form.findChild<QWidget*>(QStringLiteral("PreviewProcessBtn"))); });
  for (const char* name : {"Alpha.mp3", "b.mp3", "Taken.mp3", "Twin.mp3", "e.mp3", "late.mp3"})
    QVERIFY2(f.Exists(name), name);
  QVERIFY(!f.Exists("a.mp3"));
}

// With "skip unreadable files" the preview marks a broken download and the run logs it and
// goes on.
void RunWorkTest::unreadableFilesSkippedOnRequest() {
  corvane::test::FolderFixture f;
  f.Add("a.mp3", Mp3("Alpha", "Artist"));
  f.Add("b.mp3", {});
  f.Add("c.mp3", Mp3("Gamma", "Artist"));
  Control<QTabWidget>(f.form, "PageControl")->setCurrentWidget(Control(f.form, "SetupTabSheet"));
  f.SetBox("NumCheckBox", false);
  f.SetBox("SkipUnreadableCheckBox", true);
  Control<QTabWidget>(f.form, "PageControl")->setCurrentWidget(Control(f.form, "ProcessTabSheet"));
  f.SetBox("AllCheckBox", true);
  f.OpenMusic();
  AwaitWork(f.form, [&] { Click(Control(f.form, "PreviewBitBtn")); });
  auto* table = f.form.findChild<QTableView*>(QStringLiteral("PreviewTableView"));
  QVERIFY(table && table->isVisible());
  QAbstractItemModel* model = table->model();
  QStringList rows;
  for (int row = 0; row < model->rowCount(); ++row) {
    if (model->index(row, 0).data(corvane::PlanTableModel::kProblemRole).toBool())
      rows << model->index(row, corvane::PlanTableModel::OldNameColumn).data().toString() + " | " +
                  model->index(row, corvane::PlanTableModel::OutcomeColumn).data().toString();
  }
  QCOMPARE(rows, QStringList{"b.mp3 | не читается: пропускается"});

  AwaitWork(f.form,
            [&] { Click(f.form.findChild<QWidget*>(QStringLiteral("PreviewProcessBtn"))); });
  for (const char* name : {"Alpha.mp3", "b.mp3", "Gamma.mp3"})
    QVERIFY2(f.Exists(name), name);
  QVERIFY(corvane::test::LogPaneLines(f.form).contains(
      QStringLiteral("Не удалось прочитать [b.mp3]: I/O error 131")));
}

void RunWorkTest::undoRestoresEveryNameAfterARestart() {
  TempDir music;
  corvane::test::WriteFile(music.Path() / "a.mp3", Mp3("Alpha", "Artist"));
  corvane::test::WriteFile(music.Path() / "b.mp3", Mp3("Beta", "Artist"));
  corvane::test::WriteFile(music.Path() / "keep.mp3", corvane::test::Audio(300));
  const Contents before = Files(music.Path());
  QTemporaryDir side;
  {
    TMainForm form(side.path());
    Ready(form, music.Path());
    QVERIFY(!Control(form, "UndoBitBtn")->isEnabled());
    AwaitWork(form, [&] { Click(Control(form, "ProcessBitBtn")); });
    QVERIFY(Files(music.Path()) != before);
    QVERIFY(Control(form, "UndoBitBtn")->isEnabled());
    form.close();
  }
  TMainForm again(side.path());
  Ready(again, music.Path());
  QVERIFY(Control(again, "UndoBitBtn")->isEnabled());
  AwaitWork(again, [&] { Click(Control(again, "UndoBitBtn")); });
  QVERIFY(Files(music.Path()) == before);
  QVERIFY(!Control(again, "UndoBitBtn")->isEnabled());
  QVERIFY(corvane::test::NewestLogLineShown(again));
}

// A pattern typed into the options page names the next run's files, numbered in sorted order
// and with every tag's fields; Undo puts every name back.
void RunWorkTest::patternTypedNamesTheRunAndUndoTakesItBack() {
  using namespace corvane::test;
  TempDir music;
  WriteFile(music.Path() / "a.mp3",
            Concat({Audio(300), Id3v1("Song", "Band", "Best: Of", "1999")}));
  WriteFile(music.Path() / "b.mp3",
            Concat({Id3v2({TextFrame("TIT2", "Beta"), TextFrame("TPE1", "Band"),
                           TextFrame("TALB", "Live"), TextFrame("TDRC", "2004-05-06")},
                          3, 600),
                    Audio(300)}));
  WriteFile(music.Path() / "c.mp3", Concat({Audio(300), Id3v1("Gamma", "")}));
  WriteFile(music.Path() / "keep.mp3", Audio(300));
  const Contents before = Files(music.Path());
  QTemporaryDir side;
  TMainForm form(side.path());
  Ready(form, music.Path());
  auto* pages = Control<QTabWidget>(form, "PageControl");
  pages->setCurrentWidget(Control(form, "SetupTabSheet"));
  QWidget* pattern = Control(form, "PatternEdit");
  pattern->setFocus();
  QTest::keyClicks(pattern, "[%y - ][%b - ]%n. [%a - ]%t");
  pages->setCurrentWidget(Control(form, "ProcessTabSheet"));
  AwaitWork(form, [&] { Click(Control(form, "ProcessBitBtn")); });
  const Contents after = Files(music.Path());
  const std::map<std::string, std::string> renamed = {
      {"a.mp3", "1999 - Best_ Of - 01. Band - Song.mp3"},
      {"b.mp3", "2004 - Live - 02. Band - Beta.mp3"},
      {"c.mp3", "03. Gamma.mp3"},
      {"keep.mp3", "keep.mp3"}};
  Contents expected;
  for (const auto& [from, to] : renamed)
    expected[to] = before.at(from);
  QVERIFY(after == expected);
  QVERIFY(corvane::test::LogPaneLines(form).contains(
      QString::fromUtf8("Файл переименован [c.mp3]->[03. Gamma.mp3]")));
  AwaitWork(form, [&] { Click(Control(form, "UndoBitBtn")); });
  QVERIFY(Files(music.Path()) == before);
}

void RunWorkTest::abortStopsAfterTheFileInHand() {
  TempDir music;
  AddMany(music.Path(), 3000);
  const Contents before = Files(music.Path());
  QTemporaryDir side;
  TMainForm form(side.path());
  Ready(form, music.Path());
  QWidget* abort = Control(form, "AbortPanel");
  QMap<QString, bool> enabledInRun;
  QString progress;
  AtFirstProgress(form, [&](const QString& message) {
    progress = message;
    for (const char* name :
         {"DirectoryListBox", "AllCheckBox", "ProcessBitBtn", "PreviewBitBtn", "UndoBitBtn"})
      enabledInRun[name] = Control(form, name)->isEnabled();
    QVERIFY(abort->isVisible());
    Click(abort);
  });
  AwaitWork(form, [&] { Click(Control(form, "ProcessBitBtn")); });
  QVERIFY2(QRegularExpression("^Файлов: [1-9][0-9]* из 3000$").match(progress).hasMatch(),
           qPrintable(progress));
  const QString summary = Control<QStatusBar>(form, "StatusBar")->currentMessage();
  QVERIFY2(QRegularExpression("^Остановлено после [1-9][0-9]* из 3000$").match(summary).hasMatch(),
           qPrintable(summary));
  QVERIFY(!Control(form, "ProgressBar")->isVisible());  // run over
  QCOMPARE(enabledInRun, (QMap<QString, bool>{{"DirectoryListBox", false},
                                              {"AllCheckBox", false},
                                              {"ProcessBitBtn", false},
                                              {"PreviewBitBtn", false},
                                              {"UndoBitBtn", false}}));
  const std::size_t kept = std::count_if(before.begin(), before.end(), [&](const auto& file) {
    return std::filesystem::exists(music.Path() / file.first);
  });
  QVERIFY2(kept > 0 && kept < before.size(), qPrintable(QString::number(kept)));
  QVERIFY(Control(form, "ProcessBitBtn")->isEnabled());
  // The journal holds what was done, so Undo takes back exactly that.
  AwaitWork(form, [&] { Click(Control(form, "UndoBitBtn")); });
  QVERIFY(Files(music.Path()) == before);
}

void RunWorkTest::closeDuringRunStopsItThenCloses() {
  TempDir music;
  AddMany(music.Path(), 3000);
  QTemporaryDir side;
  TMainForm form(side.path());
  Ready(form, music.Path());
  bool openAfterClose = false;
  AtFirstProgress(form, [&](const QString&) {
    form.close();
    openAfterClose = form.isVisible();
  });
  AwaitWork(form, [&] { Click(Control(form, "ProcessBitBtn")); });
  QVERIFY(openAfterClose);
  QTRY_VERIFY(!form.isVisible());
  QVERIFY(std::filesystem::exists(music.Path() / "t2999.mp3"));  // stopped before the end
}

// The journal holds a run without its end, as after a kill: the start settles it, says so in
// the log, and Undo takes its renamed file back.
void RunWorkTest::interruptedRunSettledAtStart() {
  TempDir music;
  corvane::test::WriteFile(music.Path() / "01 - Alpha.mp3", Mp3("Alpha", "Artist"));
  QTemporaryDir side;
  TMainForm form(side.path());
  {
    corvane::store::Journal journal = corvane::store::Journal::Open(
        QFile::encodeName(corvane::test::SideFile(form, ".journal")).toStdString());
    corvane::store::JournalRun run;
    run.Folders.push_back({music.Folder(), {{"a.mp3", "01 - Alpha.mp3"}, {"b.mp3", "02 - B.mp3"}}});
    journal.Begin(run);
  }
  Ready(form, music.Path());
  const QStringList log = corvane::test::FolderFixture::LinesOf(form);
  QVERIFY(!log.isEmpty());
  QCOMPARE(log.last(), QStringLiteral("Прерванный запуск, переименовано файлов [1]"));
  QVERIFY(Control(form, "UndoBitBtn")->isEnabled());
  AwaitWork(form, [&] { Click(Control(form, "UndoBitBtn")); });
  QVERIFY(std::filesystem::exists(music.Path() / "a.mp3"));
  QVERIFY(!std::filesystem::exists(music.Path() / "01 - Alpha.mp3"));
}

// A journal that cannot take the run stops it before any rename, and the box names the
// journal on its second line, as it names the file of a read failure.
void RunWorkTest::journalThatCannotBeWrittenIsNamed() {
  QStringList shown, files;
  corvane::SetFailurePresenter([&](QWidget*, const QString& text, const QString& file) {
    shown << text;
    files << file;
  });
  TempDir music;
  corvane::test::WriteFile(music.Path() / "a.mp3", Mp3("Alpha", "Artist"));
  QTemporaryDir side;
  TMainForm form(side.path());
  const QString journal = corvane::test::SideFile(form, ".journal");
  QFile file(journal);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(QByteArray::fromStdString(corvane::store::journal_format::HeaderLine()));
  file.close();
  QFile::setPermissions(journal, QFile::ReadOwner);
  Ready(form, music.Path());
  AwaitWork(form, [&] { Click(Control(form, "ProcessBitBtn")); });
  corvane::SetFailurePresenter({});
  QCOMPARE(shown, QStringList{"I/O error 13."});
  QCOMPARE(files, QStringList{journal});
  QVERIFY(std::filesystem::exists(music.Path() / "a.mp3"));
}

// The worker's stop flag reaches planning: a stopped Preview shows no plan, and a stopped
// Process renames nothing.
void RunWorkTest::stopEndsPlanningWithoutAPlan() {
  TempDir music;
  AddMany(music.Path(), 50);
  const Contents before = Files(music.Path());
  QTemporaryDir side;
  std::atomic<bool> stop{true};
  corvane::RunWorker worker((side.path() + "/corvane.journal").toStdString(), &stop);
  QSignalSpy planned(&worker, &corvane::RunWorker::planned);
  QSignalSpy ended(&worker, &corvane::RunWorker::ended);
  corvane::RunRequest request;
  request.Folder = music.Folder();
  worker.Plan(request);
  worker.Run(request);
  QCOMPARE(ended.count(), 2);
  for (const QList<QVariant>& end : ended)
    QVERIFY(!end.at(0).value<corvane::WorkEnd>().Failure);
  QCOMPARE(planned.count(), 0);
  QVERIFY(Files(music.Path()) == before);
}

QTEST_MAIN(RunWorkTest)
#include "RunWorkTest.moc"
