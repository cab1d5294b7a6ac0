// The activity log's lines as kept and shown: the log file's bytes exactly, the screen form
// only where it says more, lines of any length, and a run's batches in the pane.
#include <QListView>
#include <QScrollBar>
#include <QTest>

#include "FormProbe.h"
#include "ui/LogBatch.h"
#include "ui/LogLineStore.h"

using corvane::LogBatch;
using corvane::LogLineStore;
using corvane::TMainForm;
using corvane::test::Control;

class ActivityLogTest : public QObject {
  Q_OBJECT

 private slots:
  void linesKeptExactly_data();
  void linesKeptExactly();
  void longLinesAndManyBlocks();
  void batchesShownAndSavedAsGiven();
};

void ActivityLogTest::linesKeptExactly_data() {
  QTest::addColumn<QByteArray>("line");    // Windows-1251
  QTest::addColumn<QByteArray>("screen");  // UTF-8
  QTest::addColumn<bool>("kept");          // the screen form is kept beside the line
  QTest::newRow("ascii") << QByteArray("File is renamed [a.mp3]->[01 - A.mp3]")
                         << QByteArray("File is renamed [a.mp3]->[01 - A.mp3]") << false;
  QTest::newRow("cyrillic") << QByteArray("\xCF\xE5\xF1\xED\xFF") << QByteArray("Песня") << false;
  QTest::newRow("outside Windows-1251")
      << QByteArray("[Caf? ?.mp3]") << QByteArray("[Café ★.mp3]") << true;
  QTest::newRow("name not UTF-8 on disk")
      << QByteArray("[\xE0.mp3]") << QByteArray("[?.mp3]") << true;
  QTest::newRow("screen longer") << QByteArray("ab") << QByteArray("abc") << true;
  QTest::newRow("screen shorter") << QByteArray("\xE0\xE1") << QByteArray("а") << true;
  QTest::newRow("empty") << QByteArray() << QByteArray() << false;
}

void ActivityLogTest::linesKeptExactly() {
  QFETCH(QByteArray, line);
  QFETCH(QByteArray, screen);
  QFETCH(bool, kept);
  LogLineStore store;
  store.Add("before");
  store.Add(line.toStdString(), screen.toStdString());
  store.Add("after", "after");
  QCOMPARE(store.Size(), std::size_t{3});
  QCOMPARE(QByteArray::fromStdString(store.Line(1)), line);
  QCOMPARE(store.Screen(1).has_value(), kept);
  if (kept)
    QCOMPARE(QByteArray::fromStdString(*store.Screen(1)), screen);
  QVERIFY(!store.Screen(0) && !store.Screen(2));
  QCOMPARE(store.Line(2), std::string("after"));
}

// Full blocks are kept compressed and opened again when asked, in any order; a line larger
// than a block has one of its own; the lines around it keep their bytes.
void ActivityLogTest::longLinesAndManyBlocks() {
  LogLineStore store;
  const std::string huge(3u << 20, 'x');
  std::vector<std::string> given;
  std::size_t bytes = 0;
  for (int i = 0; i < 200000; ++i) {
    given.push_back(i == 30000 ? huge
                               : "File is renamed [track" + std::to_string(i) + ".mp3]->[" +
                                     std::to_string(i % 100) + " - Artist - Song.mp3]");
    if (i % 1000 == 7)
      store.Add(given.back(), "★");
    else
      store.Add(given.back());
    bytes += given.back().size();
  }
  QCOMPARE(store.Size(), given.size());
  QVERIFY2(store.StoredBytes() < bytes / 2, qPrintable(QString::number(store.StoredBytes())));
  for (std::size_t i = 0; i < given.size(); ++i)
    QVERIFY2(store.Line(i) == given[i], qPrintable(QString::number(i)));
  for (std::size_t step = 0, i = 0; step < 3000; ++step, i = (i + 7919) % given.size()) {
    QVERIFY2(store.Line(i) == given[i], qPrintable(QString::number(i)));
    QCOMPARE(store.Screen(i).value_or(""), std::string(i % 1000 == 7 ? "★" : ""));
  }
  store.Clear();
  QCOMPARE(store.Size(), std::size_t{0});
  store.Add("again");
  QCOMPARE(store.Line(0), std::string("again"));
}

// A run's batches reach the pane in order, each line as the screen shows it, and the log
// keeps the lines' own bytes; while the user looks back the pane stays where they put it.
void ActivityLogTest::batchesShownAndSavedAsGiven() {
  corvane::test::FormFixture fixture;
  TMainForm& form = fixture.form;
  form.resize(640, 480);
  form.show();
  auto* pane = Control<QListView>(form, "ProtoListBox");
  LogBatch batch;
  std::vector<std::string> expected;
  for (int i = 0; i < 3000; ++i) {
    const std::string line = "[" + std::to_string(i) + " ?.mp3]";
    batch.Add(line, "[" + std::to_string(i) + " ★.mp3]");
    expected.push_back(line);
  }
  form.AppendLogLines(batch);
  form.AppendLogLines(batch);
  const std::vector<std::string> once = expected;
  expected.insert(expected.end(), once.begin(), once.end());
  form.ShowNewestLogLine();
  QVERIFY(corvane::test::NewestLogLineShown(form));
  const QStringList shown = corvane::test::LogPaneLines(form);
  QCOMPARE(shown.size(), 6000);
  QCOMPARE(shown[2999], QString::fromUtf8("[2999 ★.mp3]"));
  QCOMPARE(shown[3000], QString::fromUtf8("[0 ★.mp3]"));
  QVERIFY(form.LogLines() == expected);
  QVERIFY(form.LogLines(2) == std::vector<std::string>(expected.end() - 2, expected.end()));

  pane->verticalScrollBar()->setValue(10);
  form.AppendLogLines(batch);
  QTRY_COMPARE(pane->model()->rowCount(), 9000);
  QCOMPARE(pane->verticalScrollBar()->value(), 10);
}

QTEST_MAIN(ActivityLogTest)
#include "ActivityLogTest.moc"
