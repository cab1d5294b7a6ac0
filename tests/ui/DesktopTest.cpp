// The window among the desktop's pieces: the settings read as the command line reads them,
// the folder a file manager opens it at or drops on it, and the mounted volumes.
#include <QCheckBox>
#include <QDir>
#include <QTemporaryDir>

#include "FormProbe.h"
#include "SideFiles.h"
#include "engine/StoredRun.h"
#include "store/SettingsFile.h"
#include "ui/DirectoryListBox.h"

using corvane::DirectoryListBox;
using corvane::TMainForm;
using corvane::test::Control;
using corvane::test::SideFile;
using corvane::test::Start;
using corvane::test::WriteBytes;

class DesktopTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void commandLineReadsSettingsAsTheWindow_data();
  void commandLineReadsSettingsAsTheWindow();
  void startFolderWinsOverTheStoredOne();

 private:
  QTemporaryDir data_;
};

void DesktopTest::initTestCase() {
  QVERIFY(data_.isValid());
  QVERIFY(QDir(data_.path()).mkpath("Music/Album"));
  corvane::SetFailurePresenter([](QWidget*, const QString& text, const QString&) {
    QFAIL(qPrintable("failure shown: " + text));
  });
}

void DesktopTest::commandLineReadsSettingsAsTheWindow_data() {
  QTest::addColumn<QByteArray>("file");
  QTest::newRow("every flag set") << QByteArray(
      "/\r\n/\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n");
  QTest::newRow("every flag clear")
      << QByteArray("/\r\n/\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n");
  QTest::newRow("odd values") << QByteArray(
      "/\r\n/\r\n10\r\n01\r\n\r\n1x\r\n \r\n1\r\n7\r\n1\r\n$1\r\n11\r\n");
  QTest::newRow("tag index past the items")
      << QByteArray("/\r\n/\r\n1\r\n0\r\n0\r\n0\r\n1\r\n0\r\n1\r\n0\r\n5\r\n");
  QTest::newRow("tag index below them")
      << QByteArray("/\r\n/\r\n1\r\n0\r\n0\r\n0\r\n1\r\n0\r\n1\r\n0\r\n-1\r\n");
  QTest::newRow("three lines") << QByteArray("/\r\n/\r\n0\r\n");
  QTest::newRow("CR alone, Ctrl-Z ends the file") << QByteArray("/\r/\r0\r1\r1\r1\x1a\r1\r");
}

// The command line takes the options the window's controls make of the same file, so a
// line the window learns to read must be taught to StoredRunOf too.
void DesktopTest::commandLineReadsSettingsAsTheWindow() {
  QFETCH(QByteArray, file);
  QTemporaryDir side;
  TMainForm form(side.path());
  const QString path = SideFile(form, ".ini");
  WriteBytes(path, file);
  QVERIFY(Start(form));
  const auto lines = corvane::store::ReadSettingsFile(QFile::encodeName(path).toStdString(),
                                                      corvane::store::kAllSettingsLines);
  QVERIFY(lines);
  const corvane::StoredRun stored = corvane::StoredRunOf(*lines);
  QVERIFY(stored.Options == form.Options());
  QCOMPARE(stored.Recursive, Control<QCheckBox>(form, "RecurseCheckBox")->isChecked());
}

// A file manager's "Open with" names the folder; the stored one is only where it was before.
void DesktopTest::startFolderWinsOverTheStoredOne() {
  QTemporaryDir side;
  TMainForm form(side.path());
  WriteBytes(SideFile(form, ".ini"),
             "/\r\n" + QFile::encodeName(data_.path()) + "/Music\r\n1\r\n0\r\n0\r\n1\r\n");
  const QByteArray album = QFile::encodeName(data_.filePath("Music/Album"));
  form.SetStartFolder(album);
  QVERIFY(Start(form));
  QCOMPARE(Control<DirectoryListBox>(form, "DirectoryListBox")->DiskDirectory(), album);
  QCOMPARE(Control(form, "PathPanel")->property("text").toString(),
           QFile::decodeName(album) + u'/');
}

QTEST_MAIN(DesktopTest)
#include "DesktopTest.moc"
