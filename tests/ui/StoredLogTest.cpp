// The log file through the real window: loaded at the first activation, bounded to the newest
// 500 lines and saved at close, emptied by the clear button, and left alone when read-only.
#include <QListWidget>
#include <QTemporaryDir>

#include "FormProbe.h"
#include "SideFiles.h"

using corvane::TMainForm;
using corvane::test::Control;
using corvane::test::ReadBytes;
using corvane::test::SideFile;
using corvane::test::Start;
using corvane::test::WriteBytes;

// Each test builds its own window over a fresh temporary folder, writes the log file there, shows
// the window with Start, and compares the list or the bytes on disk with what the stored and newly
// logged lines should give. The file has to be written after the window is constructed, because
// SideFile asks the window for its folder, and before Start, during which it is loaded. The tests
// share only the current folder and the failure texts, which init() empties before every test and
// data row.
class StoredLogTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init() { failures_.clear(); }
  // The presenter set in initTestCase captures this object, so it is taken back before the object
  // goes away.
  void cleanupTestCase() { corvane::SetFailurePresenter({}); }
  void loadedAtActivation_data();
  void loadedAtActivation();
  void savedAsNewest500();
  void newestLineShownAtStart();
  void clearedLogSavedEmpty();
  void readOnlyLogKept();

 private:
  QTemporaryDir start_;  // the current folder, so the window's first scan finds nothing
  QStringList failures_;
};

namespace {

using Lines = std::vector<std::string>;

// Both ends are included: from 21 to 300 gives 280 lines.
Lines Numbered(const char* prefix, int from, int to) {
  Lines lines;
  for (int i = from; i <= to; ++i)
    lines.push_back(prefix + std::to_string(i));
  return lines;
}

// The last line gets its CR LF too, as the byte comparisons with the saved file require.
QByteArray FileOf(const Lines& lines) {
  QByteArray bytes("");
  for (const std::string& line : lines)
    bytes += QByteArray::fromStdString(line) + "\r\n";
  return bytes;
}

}  // namespace

void StoredLogTest::initTestCase() {
  QVERIFY(start_.isValid());
  QVERIFY(QDir::setCurrent(start_.path()));
  corvane::SetFailurePresenter(
      [this](QWidget*, const QString& text, const QString&) { failures_ << text; });
}

void StoredLogTest::loadedAtActivation_data() {
  QTest::addColumn<QByteArray>("file");  // null: no file
  QTest::addColumn<QStringList>("list");
  QTest::newRow("no file: the list stays") << QByteArray() << QStringList{"before"};
  // CR LF, LF and CR each end one line, and the text from the NUL on is dropped, so "d\0e" is
  // listed as "d". The length is given because a plain C string would end at that NUL.
  QTest::newRow("file: replaces the list")
      << QByteArray("a\r\nb\nc\rd\0e", 11) << QStringList{"a", "b", "c", "d"};
  QTest::newRow("Windows-1251") << QByteArray("\xCB\xEE\xE3\r\n") << QStringList{"Лог"};
}

void StoredLogTest::loadedAtActivation() {
  QFETCH(QByteArray, file);
  QFETCH(QStringList, list);
  QTemporaryDir side;
  TMainForm form(side.path());
  if (!file.isNull())
    WriteBytes(SideFile(form, ".log"), file);
  // Logged before the first activation: it stays when there is no file and gives way to the lines
  // of a stored one.
  form.LogLine("before");
  QVERIFY(Start(form));
  QCOMPARE(corvane::test::LogPaneLines(form), list);
  QCOMPARE(failures_, QStringList());
}

// 300 stored lines and 220 new ones: the 20 oldest go, from the file and from the list.
void StoredLogTest::savedAsNewest500() {
  QTemporaryDir side;
  TMainForm form(side.path());
  WriteBytes(SideFile(form, ".log"), FileOf(Numbered("old ", 1, 300)));
  QVERIFY(Start(form));
  for (const std::string& line : Numbered("new ", 1, 220))
    form.LogLine(line);
  form.close();

  // 280 old lines and 220 new ones make exactly 500.
  Lines kept = Numbered("old ", 21, 300);
  const Lines added = Numbered("new ", 1, 220);
  kept.insert(kept.end(), added.begin(), added.end());
  QCOMPARE(ReadBytes(SideFile(form, ".log")), FileOf(kept));
  QVERIFY(form.LogLines() == kept);
  // isHidden() tells whether the list itself was hidden; isVisible() would be false for any child
  // of a closed window.
  QVERIFY(Control(form, "ProtoListBox")->isHidden());
}

void StoredLogTest::newestLineShownAtStart() {
  QTemporaryDir side;
  TMainForm form(side.path());
  WriteBytes(SideFile(form, ".log"), FileOf(Numbered("old ", 1, 300)));
  QVERIFY(Start(form));
  QVERIFY(corvane::test::NewestLogLineShown(form));
}

void StoredLogTest::clearedLogSavedEmpty() {
  QTemporaryDir side;
  TMainForm form(side.path());
  WriteBytes(SideFile(form, ".log"), "old\r\n");
  QVERIFY(Start(form));
  form.LogLine("new");
  Control<QTabWidget>(form, "PageControl")->setCurrentWidget(Control(form, "SetupTabSheet"));
  QTest::mouseClick(Control(form, "ClearLogPanel"), Qt::LeftButton);
  // The list empties at once, both the loaded line and the new one.
  QCOMPARE(Control<QListView>(form, "ProtoListBox")->model()->rowCount(), 0);
  QCOMPARE(ReadBytes(SideFile(form, ".log")), QByteArray("old\r\n"));  // untouched until close
  form.close();
  QCOMPARE(ReadBytes(SideFile(form, ".log")), QByteArray(""));
}

void StoredLogTest::readOnlyLogKept() {
  QTemporaryDir side;
  TMainForm form(side.path());
  const QString path = SideFile(form, ".log");
  WriteBytes(path, "old\r\n");
  // Set only after the file is written, since WriteBytes aborts the test when it cannot open the
  // file for writing.
  QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
  QVERIFY(Start(form));
  form.LogLine("new");
  form.close();
  QCOMPARE(ReadBytes(path), QByteArray("old\r\n"));
  QCOMPARE(failures_, QStringList());
}

QTEST_MAIN(StoredLogTest)
#include "StoredLogTest.moc"
