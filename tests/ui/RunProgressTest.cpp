// A run as it goes on a slow disk (a pause after each file): the log pane follows its newest
// line unless the user scrolled away, the progress bar moves through reading tags and
// renaming, Abort stops the reading of tags at once, and a summary stays when the work ends.
#include <QAccessible>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <chrono>

#include "FolderProbe.h"

using corvane::TMainForm;
using corvane::test::Control;
using corvane::test::FolderFixture;
using corvane::test::Mp3;
using namespace std::chrono_literals;

class RunProgressTest : public QObject {
  Q_OBJECT

 private slots:
  void slowRunFollowedToTheEnd_data();
  void slowRunFollowedToTheEnd();
  void abortWhileReadingTags_data();
  void abortWhileReadingTags();
  void closeWhileReadingTags();
};

namespace {

void Click(QWidget* widget) {
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

void AddMany(FolderFixture& f, int count) {
  for (int i = 0; i < count; ++i)
    f.Add("t" + std::to_string(i) + ".mp3", Mp3("Song " + std::to_string(i), "Artist"));
}

QString Summary(TMainForm& form) {
  return Control<QStatusBar>(form, "StatusBar")->currentMessage();
}

// What the window shows at one moment of a run.
struct Moment {
  int Lines = 0;
  bool AtEnd = false;  // the newest line is on screen
  int Value = 0;
  QString Progress;
};

Moment Now(TMainForm& form) {
  auto* log = Control<QListView>(form, "ProtoListBox");
  Moment m;
  m.Lines = log->model()->rowCount();
  m.AtEnd = corvane::test::NewestLogLineShown(form);
  m.Value = Control<QProgressBar>(form, "ProgressBar")->value();
  m.Progress = Control<QLabel>(form, "ProgressLabel")->text();
  return m;
}

}  // namespace

void RunProgressTest::slowRunFollowedToTheEnd_data() {
  QTest::addColumn<int>("language");
  QTest::addColumn<QString>("progress");
  QTest::addColumn<QString>("summary");
  QTest::addColumn<QString>("undone");
  QTest::addColumn<QString>("barName");
  QTest::addColumn<QString>("undoneSwitched");  // the same summary once the language switches
  QTest::newRow("Russian") << 0 << "^Файлов: (\\d+) из 80$"
                           << "Переименовано 80 из 80, не по плану: 0"
                           << "Возвращено имён: 80 из 80"
                           << "Ход работы"
                           << "Names taken back: 80 of 80";
  QTest::newRow("English") << 1 << "^Files: (\\d+) of 80$"
                           << "Renamed 80 of 80 files, 0 not as planned"
                           << "Names taken back: 80 of 80"
                           << "Progress"
                           << "Возвращено имён: 80 из 80";
}

// While lines come the pane shows the newest of them; once the user scrolls up it stays
// where they put it.
void RunProgressTest::slowRunFollowedToTheEnd() {
  QFETCH(int, language);
  QFETCH(QString, progress);
  QFETCH(QString, summary);
  QFETCH(QString, undone);
  QFETCH(QString, barName);
  QFETCH(QString, undoneSwitched);
  FolderFixture f;
  AddMany(f, 80);
  corvane::test::SwitchLanguage(f.form, language);
  f.SetBox("AllCheckBox", true);
  f.OpenMusic();
  f.form.SetPausePerFile(15ms);
  auto* log = Control<QListView>(f.form, "ProtoListBox");
  auto* bar = Control<QProgressBar>(f.form, "ProgressBar");
  QVERIFY(!bar->isVisible());
  QCOMPARE(QAccessible::queryAccessibleInterface(bar)->text(QAccessible::Name), barName);

  QSignalSpy ended(&f.form, &TMainForm::workEnded);
  Click(f.Process());
  QList<Moment> followed;
  const QRegularExpression files(progress);
  while (ended.isEmpty() && followed.size() < 12) {
    QTest::qWait(50);
    const Moment m = Now(f.form);
    if (files.match(m.Progress).hasMatch() && m.Value > 0 && m.Lines > 8)
      followed << m;
  }
  QVERIFY2(followed.size() >= 3, "the run ended before it could be watched");
  for (const Moment& m : followed) {
    QVERIFY2(m.AtEnd, qPrintable(m.Progress));
    QCOMPARE(files.match(m.Progress).captured(1).toInt(), m.Value);
    QVERIFY(bar->isVisible());
  }
  QVERIFY(followed.last().Value > followed.first().Value);
  QVERIFY(followed.last().Lines > followed.first().Lines);

  log->verticalScrollBar()->setValue(0);  // the user looks back
  const int linesThen = log->model()->rowCount();
  QTest::qWait(200);
  QVERIFY2(ended.isEmpty(), "the run ended too soon to scroll away");
  QVERIFY(log->model()->rowCount() > linesThen);
  QCOMPARE(log->verticalScrollBar()->value(), 0);

  QVERIFY(ended.wait(20000));
  QVERIFY(corvane::test::NewestLogLineShown(f.form));  // the run's end shows it again
  QVERIFY(!bar->isVisible());
  QCOMPARE(Summary(f.form), summary);

  f.form.SetPausePerFile(0ms);
  Click(Control(f.form, "UndoBitBtn"));
  QVERIFY(ended.wait(20000));
  QCOMPARE(Summary(f.form), undone);
  corvane::test::SwitchLanguage(f.form, 1 - language);
  QCOMPARE(Summary(f.form), undoneSwitched);
}

void RunProgressTest::abortWhileReadingTags_data() {
  QTest::addColumn<int>("language");
  QTest::addColumn<QString>("reading");
  QTest::addColumn<QString>("stopped");
  QTest::newRow("Russian") << 0 << "^Чтение тэгов: \\d+$"
                           << "^Остановлено после 0 из \\d+$";
  QTest::newRow("English") << 1 << "^Reading tags: \\d+$"
                           << "^Stopped after 0 of \\d+ files$";
}

// Reading 400 tags takes seconds here; Abort ends it after the file in hand, and nothing is
// renamed.
void RunProgressTest::abortWhileReadingTags() {
  QFETCH(int, language);
  QFETCH(QString, reading);
  QFETCH(QString, stopped);
  FolderFixture f;
  AddMany(f, 400);
  corvane::test::SwitchLanguage(f.form, language);
  f.SetBox("AllCheckBox", true);
  f.OpenMusic();
  f.form.SetPausePerFile(10ms);
  auto* bar = Control<QProgressBar>(f.form, "ProgressBar");

  QSignalSpy ended(&f.form, &TMainForm::workEnded);
  Click(f.Process());
  QTRY_VERIFY(Control<QLabel>(f.form, "ProgressLabel")->text() != "" &&
              !Control<QLabel>(f.form, "ProgressLabel")->text().endsWith(": 0"));
  const QString shown = Control<QLabel>(f.form, "ProgressLabel")->text();
  QVERIFY2(QRegularExpression(reading).match(shown).hasMatch(), qPrintable(shown));
  QCOMPARE(bar->maximum(), 0);  // busy: the number of files is not known yet
  QElapsedTimer sinceAbort;
  sinceAbort.start();
  Click(Control(f.form, "AbortPanel"));
  QVERIFY(ended.wait(20000));
  // The whole reading would take four seconds; a stop waits for the reads in hand.
  QVERIFY2(sinceAbort.elapsed() < 1000, qPrintable(QString::number(sinceAbort.elapsed())));
  QVERIFY(f.Exists("t0.mp3") && f.Exists("t399.mp3"));
  QVERIFY(!bar->isVisible());
  QVERIFY2(QRegularExpression(stopped).match(Summary(f.form)).hasMatch(),
           qPrintable(Summary(f.form)));
}

// A close while tags are read stops the reading and closes once the work has ended.
void RunProgressTest::closeWhileReadingTags() {
  FolderFixture f;
  AddMany(f, 400);
  f.SetBox("AllCheckBox", true);
  f.OpenMusic();
  f.form.SetPausePerFile(10ms);
  auto* label = Control<QLabel>(f.form, "ProgressLabel");
  Click(f.Process());
  QTRY_VERIFY(label->text().startsWith("Чтение тэгов: ") && !label->text().endsWith(": 0"));
  QElapsedTimer sinceClose;
  sinceClose.start();
  f.form.close();
  QVERIFY(f.form.isVisible());  // held until the work ends
  QTRY_VERIFY_WITH_TIMEOUT(!f.form.isVisible(), 20000);
  QVERIFY2(sinceClose.elapsed() < 1000, qPrintable(QString::number(sinceClose.elapsed())));
  QVERIFY(f.Exists("t0.mp3") && f.Exists("t399.mp3"));
}

QTEST_MAIN(RunProgressTest)
#include "RunProgressTest.moc"
