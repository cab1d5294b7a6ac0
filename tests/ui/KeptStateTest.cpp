// What the window keeps beyond the 11 settings lines: the folder by its exact disk bytes, the
// window's place, size and splitters; and where a first start (no settings file) begins.
#include <QCheckBox>
#include <QDir>
#include <QLocale>
#include <QTemporaryDir>

#include "FormProbe.h"
#include "SideFiles.h"
#include "ui/DirectoryListBox.h"
#include "ui/Splitter.h"

using corvane::DirectoryListBox;
using corvane::TMainForm;
using corvane::test::CaptionOf;
using corvane::test::Control;
using corvane::test::ReadBytes;
using corvane::test::SideFile;
using corvane::test::Start;
using corvane::test::WriteBytes;

// Starts the main window on a temporary side folder and checks which folder, window place,
// splitter sizes and language it comes up with. Two of the tests write the settings file by hand
// between building the form and calling Start, one lets a first window save it and opens a second
// on the same side folder, and the first-start test leaves the file out. The folders the tree may
// open are shared through data_, made once before the tests run. Each form gets a side folder of
// its own, except in the test that reopens one.
class KeptStateTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanup();
  void folderKeptByItsBytes_data();
  void folderKeptByItsBytes();
  void placeSizeAndSplittersKept();
  void unusableWindowLineKeepsTheDesign();
  void firstStart_data();
  void firstStart();

 private:
  QTemporaryDir data_;
};

namespace {

// Ends every entry with CRLF, the last one too, so an empty last entry still counts as a line of
// its own.
QByteArray Lines(const QByteArrayList& lines) {
  return lines.join("\r\n") + "\r\n";
}

DirectoryListBox* Tree(TMainForm& form) {
  return Control<DirectoryListBox>(form, "DirectoryListBox");
}

}  // namespace

// Qt Test runs none of the test functions if a check fails here, so they can rely on both folders
// being there.
void KeptStateTest::initTestCase() {
  QVERIFY(data_.isValid());
  QVERIFY(QDir(data_.path()).mkpath("Music"));
  QVERIFY(QDir(data_.path()).mkpath("Björk"));  // ö is not in Windows-1251: line 2 reads "Bj?rk"
}

// Runs after each data row, passed or failed, so the locale set by firstStart does not leak into
// the next one.
void KeptStateTest::cleanup() {
  QLocale::setDefault(QLocale::system());
}

void KeptStateTest::folderKeptByItsBytes_data() {
  QTest::addColumn<QByteArray>("line2");
  QTest::addColumn<QByteArray>("line13");
  QTest::addColumn<QString>("folder");  // where the tree opens, under the data folder
  // Percent-encoded disk bytes with the slashes kept: the two UTF-8 bytes of ö become %C3%B6.
  const QByteArray bjork = QFile::encodeName(data_.path()).toPercentEncoding("/") + "/Bj%C3%B6rk";
  QTest::newRow("line 13 names line 2's folder") << QByteArray("%1/Bj?rk") << bjork << "Björk";
  QTest::newRow("line 2 edited by hand wins") << QByteArray("%1/Music") << bjork << "Music";
  QTest::newRow("line 13 not clean")
      << QByteArray("%1/Bj?rk") << QByteArray(bjork).replace("/Bj", "/./Bj") << "";
}

void KeptStateTest::folderKeptByItsBytes() {
  QFETCH(QByteArray, line2);
  QFETCH(QByteArray, line13);
  QFETCH(QString, folder);
  QTemporaryDir side;
  TMainForm form(side.path());
  // Read before Start, as the folder to expect when neither line can be used.
  const QString start = Tree(form)->Directory();
  // Needs the form first, since SideFile takes the path from it, and must come before Start. The
  // list has 13 entries: line2 is the second and line13 the last.
  WriteBytes(SideFile(form, ".ini"),
             Lines({"/", line2.replace("%1", QFile::encodeName(data_.path())), "1", "0", "0", "0",
                    "1", "0", "0", "0", "0", "", line13}));
  QVERIFY(Start(form));
  QCOMPARE(Tree(form)->Directory(), folder.isEmpty() ? start : data_.filePath(folder));
}

// A folder whose name Windows-1251 lacks comes back at the next start, with line 2 as ever.
void KeptStateTest::placeSizeAndSplittersKept() {
  QTemporaryDir side;
  QString ini;
  QList<int> page, tree;
  QRect place;
  {
    TMainForm form(side.path());
    ini = SideFile(form, ".ini");
    QVERIFY(Start(form));
    QVERIFY(Tree(form)->SetDirectory(data_.filePath("Björk")));
    Control<QCheckBox>(form, "AllCheckBox")->setChecked(true);
    form.resize(760, 520);
    form.move(40, 30);
    // Lets the pending resize and layout events run before the splitters are set, so that they
    // divide the final size.
    QTest::qWait(0);
    Control<corvane::Splitter>(form, "ProtoSplitter")->setSizes({300, 180});
    Control<corvane::Splitter>(form, "FileSplitter")->setSizes({200, 540});
    // Reads the sizes back instead of trusting the numbers asked for, as a splitter fits them to
    // the room it has.
    page = Control<corvane::Splitter>(form, "ProtoSplitter")->sizes();
    tree = Control<corvane::Splitter>(form, "FileSplitter")->sizes();
    place = QRect(form.pos(), form.size());
    form.close();
  }
  // Splitting at the line feed leaves the carriage return on each line, hence the '\r' in the
  // comparison below.
  const QByteArrayList lines = ReadBytes(ini).split('\n');
  QCOMPARE(lines.value(1), QFile::encodeName(data_.filePath("Bj?rk")) + '\r');

  TMainForm again(side.path());
  QVERIFY(Start(again));
  QCOMPARE(Tree(again)->Directory(), data_.filePath("Björk"));
  QCOMPARE(QRect(again.pos(), again.size()), place);
  QCOMPARE(Control<corvane::Splitter>(again, "ProtoSplitter")->sizes(), page);
  QCOMPARE(Control<corvane::Splitter>(again, "FileSplitter")->sizes(), tree);
}

void KeptStateTest::unusableWindowLineKeepsTheDesign() {
  // The bad lines in turn: seven numbers instead of eight, a stray word at the end, a height of
  // 20, a place off the screen, and two sums that overflow. In the first of those, 2147483000 +
  // 2000 = 2147485000, above the largest int, 2147483647.
  for (const QByteArray& line :
       {QByteArray("10 10 800 600 300 100 200"), QByteArray("10 10 800 600 300 100 200 x"),
        QByteArray("10 10 800 20 300 100 200 500"),
        QByteArray("-9000 -9000 800 600 300 100 200 500"),
        // Edges past the largest int: a place far off every screen, whatever it wraps to.
        QByteArray("2147483000 10 2000 600 300 100 200 500"),
        QByteArray("10 2147483000 800 2000 300 100 200 500")}) {
    QTemporaryDir side;
    TMainForm form(side.path());
    WriteBytes(SideFile(form, ".ini"),
               Lines({"/", "", "1", "0", "0", "0", "1", "0", "0", "0", "0", "", "", line}));
    QVERIFY(Start(form));
    // The size the form has when the line is refused as a whole.
    QCOMPARE(form.size(), QSize(535, 364));
  }
}

void KeptStateTest::firstStart_data() {
  QTest::addColumn<QString>("locale");
  QTest::addColumn<bool>("musicFolder");
  QTest::addColumn<QString>("switchCaption");  // LangPanel names the other language
  QTest::addColumn<QString>("folder");         // under the home folder
  QTest::newRow("English, music folder") << "en_GB" << true << "Switch to Russian"
                                         << "Music";
  QTest::newRow("German: English") << "de_DE" << false << "Switch to Russian"
                                   << "";
  QTest::newRow("Russian, no music folder") << "ru_RU" << false << "Switch to English"
                                            << "";
}

void KeptStateTest::firstStart() {
  QFETCH(QString, locale);
  QFETCH(bool, musicFolder);
  QFETCH(QString, switchCaption);
  QFETCH(QString, folder);
  QTemporaryDir home, side;
  if (musicFolder)
    QVERIFY(QDir(home.path()).mkpath("Music"));
  const QByteArray oldHome = qgetenv("HOME");
  qputenv("HOME", QFile::encodeName(home.path()));
  QLocale::setDefault(QLocale(locale));
  TMainForm form(side.path());
  // Held in a variable because QVERIFY returns from the test when it fails, which would leave HOME
  // pointing at the temporary folder.
  const bool started = Start(form);
  qputenv("HOME", oldHome);
  QVERIFY(started);
  QCOMPARE(CaptionOf(form, "LangPanel"), switchCaption);
  QCOMPARE(Tree(form)->Directory(), folder.isEmpty() ? home.path() : home.filePath(folder));
}

QTEST_MAIN(KeptStateTest)
#include "KeptStateTest.moc"
