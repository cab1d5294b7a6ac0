// The settings file through the real window: each stored line reaches its control at the first
// show, the file written at destruction holds the controls' state, and a restart brings back
// the options, the language, the folder and the log.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <memory>

#include "FormProbe.h"
#include "SideFiles.h"
#include "ui/DirectoryListBox.h"

using corvane::DirectoryListBox;
using corvane::TMainForm;
using corvane::test::CaptionOf;
using corvane::test::Control;
using corvane::test::ReadBytes;
using corvane::test::SideFile;
using corvane::test::Start;
using corvane::test::WriteBytes;

class StoredSettingsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init() { failures_.clear(); }
  void cleanupTestCase() { corvane::SetFailurePresenter({}); }
  void appliedAtShow_data();
  void appliedAtShow();
  void unselectedTagWrittenAsMinusOne();
  void id3v24Line_data();
  void id3v24Line();
  void singleByteTextLine_data();
  void singleByteTextLine();
  void patternLine();
  void skipUnreadableLine_data();
  void skipUnreadableLine();
  void restartKeepsStateAndLog();
  void readOnlyFileKeptSilently();
  void readFailureShownAndWindowStillOpens();

 private:
  QTemporaryDir data_;  // start/ is the current folder; Music/ a folder to store
  QString startFolder_;
  QStringList failures_;
};

namespace {

// The flags in the file's order: Num, AddAuthor, Case, Recurse, ShotName, SubDir, TagNum.
const char* const kFlagBoxes[] = {"NumCheckBox",     "AddAuthorCheckBox", "CaseCheckBox",
                                  "RecurseCheckBox", "ShotNameCheckBox",  "SubDirCheckBox",
                                  "TagNumCheckBox"};

// The window's stored state in one line, so a row's mismatch shows every control at once.
QString State(TMainForm& form, const QString& root, const QString& start) {
  QString folder = Control<DirectoryListBox>(form, "DirectoryListBox")->Directory();
  folder = folder == start ? QStringLiteral("<start>") : folder.replace(root, "<data>");
  QString flags;
  for (const char* box : kFlagBoxes)
    flags += Control<QCheckBox>(form, box)->isChecked() ? u'1' : u'0';
  return QStringList{
      "folder=" + folder,
      "flags=" + flags,
      "lang=" + QString::number(form.Options().Language),
      "tag=" + QString::number(Control<QComboBox>(form, "TagComboBox")->currentIndex()),
      "order=" + QString::number(form.Options().TagOrder),
      "LangPanel=" + CaptionOf(form, "LangPanel")}
      .join(u' ');
}

QByteArray Lines(const QByteArrayList& lines) {
  return lines.join("\r\n") + "\r\n";
}

}  // namespace

void StoredSettingsTest::initTestCase() {
  QVERIFY(data_.isValid());
  QVERIFY(QDir(data_.path()).mkpath("start") && QDir(data_.path()).mkpath("Music"));
  startFolder_ = data_.filePath("start");
  QVERIFY(QDir::setCurrent(startFolder_));
  qputenv("HOME", QFile::encodeName(startFolder_));  // a first start opens home: start/
  corvane::SetFailurePresenter(
      [this](QWidget*, const QString& text, const QString&) { failures_ << text; });
}

void StoredSettingsTest::appliedAtShow_data() {
  QTest::addColumn<QByteArray>("file");  // null: no file; %1: the data folder
  QTest::addColumn<QString>("state");
  const QString designTime =
      "folder=<start> flags=1000100 lang=0 tag=0 order=0 LangPanel=Switch to English";
  QTest::newRow("no file: design-time state") << QByteArray() << designTime;
  QTest::newRow("every line")
      << Lines({"/", "%1/Music", "0", "1", "1", "1", "0", "1", "1", "1", "1"})
      << "folder=<data>/Music flags=0111011 lang=1 tag=1 order=1 LangPanel=Switch to Russian";
  QTest::newRow("language 7: Russian")
      << Lines({"/", "%1/Music", "1", "0", "0", "0", "1", "0", "7", "0", "0"})
      << "folder=<data>/Music flags=1000100 lang=0 tag=0 order=0 LangPanel=Switch to English";
  QTest::newRow("language 'one': Russian")
      << Lines({"/", "%1/Music", "1", "0", "0", "0", "1", "0", "one", "0", "0"})
      << "folder=<data>/Music flags=1000100 lang=0 tag=0 order=0 LangPanel=Switch to English";
  QTest::newRow("missing folder: tree stays, the rest applies")
      << Lines({"/", "%1/Gone", "0", "1", "0", "0", "0", "0", "1", "0", "1"})
      << "folder=<start> flags=0100000 lang=1 tag=1 order=1 LangPanel=Switch to Russian";
  QTest::newRow("three lines: drive, folder, numbering")
      << Lines({"/", "%1/Music", "0"})
      << "folder=<data>/Music flags=0000100 lang=0 tag=0 order=0 LangPanel=Switch to English";
  QTest::newRow("flag '10' checked, '01' unchecked")
      << Lines({"/", "%1/Music", "01", "10", "", "0", "10", "0", "0", "0", "0"})
      << "folder=<data>/Music flags=0100100 lang=0 tag=0 order=0 LangPanel=Switch to English";
  QTest::newRow("tag index 5: none selected")
      << Lines({"/", "%1/Music", "1", "0", "0", "0", "1", "0", "0", "0", "5"})
      << "folder=<data>/Music flags=1000100 lang=0 tag=-1 order=-1 LangPanel=Switch to English";
  QTest::newRow("lines ended by CR alone, Ctrl-Z ends the file")
      << QByteArray("/\r%1/Music\r0\r1\x1a\r1\r")
      << "folder=<data>/Music flags=0100100 lang=0 tag=0 order=0 LangPanel=Switch to English";
}

void StoredSettingsTest::appliedAtShow() {
  QFETCH(QByteArray, file);
  QFETCH(QString, state);
  QTemporaryDir side;
  TMainForm form(side.path());
  if (!file.isNull())
    WriteBytes(SideFile(form, ".ini"), file.replace("%1", QFile::encodeName(data_.path())));
  QVERIFY(Start(form));
  QCOMPARE(State(form, data_.path(), startFolder_), state);
  QCOMPARE(failures_, QStringList());
}

void StoredSettingsTest::unselectedTagWrittenAsMinusOne() {
  QTemporaryDir side;
  QString path;
  {
    TMainForm form(side.path());
    path = SideFile(form, ".ini");
    WriteBytes(path, Lines({"/", "%1", "1", "0", "0", "1", "1", "0", "0", "0", "5"})
                         .replace("%1", QFile::encodeName(data_.path())));
    QVERIFY(Start(form));
  }
  QCOMPARE(ReadBytes(path).split('\n').value(10), QByteArray("-1\r"));
}

void StoredSettingsTest::id3v24Line_data() {
  QTest::addColumn<QByteArray>("line12");  // null: the file has 11 lines
  QTest::addColumn<bool>("checked");
  QTest::newRow("absent") << QByteArray() << false;
  QTest::newRow("1") << QByteArray("1") << true;
  QTest::newRow("10") << QByteArray("10") << false;
  QTest::newRow("0") << QByteArray("0") << false;
  QTest::newRow("empty") << QByteArray("") << false;
}

// Line 12 is written only when the box is checked, so that otherwise the file is the one a
// reader of 11 lines expects.
void StoredSettingsTest::id3v24Line() {
  QFETCH(QByteArray, line12);
  QFETCH(bool, checked);
  QTemporaryDir side;
  QString path;
  QByteArrayList lines{"/", QFile::encodeName(data_.path()), "1", "0", "0", "1", "1", "0", "0", "0",
                       "0"};
  {
    TMainForm form(side.path());
    path = SideFile(form, ".ini");
    WriteBytes(path, Lines(line12.isNull() ? lines : lines + QByteArrayList{line12}));
    QVERIFY(Start(form));
    QCOMPARE(Control<QCheckBox>(form, "Id3v24CheckBox")->isChecked(), checked);
    QCOMPARE(form.Options().ReadId3v24And22, checked);
  }
  QCOMPARE(ReadBytes(path), Lines(checked ? lines + QByteArrayList{"1"} : lines));
}

void StoredSettingsTest::singleByteTextLine_data() {
  QTest::addColumn<QByteArray>("line15");
  QTest::addColumn<int>("index");
  QTest::newRow("1") << QByteArray("1") << 1;
  QTest::newRow("2") << QByteArray("2") << 2;
  QTest::newRow("3") << QByteArray("3") << 0;
  QTest::newRow("0") << QByteArray("0") << 0;
  QTest::newRow("empty") << QByteArray("") << 0;
}

// Line 15 is written only for a choice other than Windows-1251.
void StoredSettingsTest::singleByteTextLine() {
  QFETCH(QByteArray, line15);
  QFETCH(int, index);
  QTemporaryDir side;
  QString path;
  const QByteArrayList lines{
      "/", QFile::encodeName(data_.path()), "1", "0", "0", "1", "1", "0", "0", "0", "0"};
  const QByteArrayList between{"", "", ""};  // lines 12 to 14 say nothing
  {
    TMainForm form(side.path());
    path = SideFile(form, ".ini");
    WriteBytes(path, Lines(lines + between + QByteArrayList{line15}));
    QVERIFY(Start(form));
    QCOMPARE(Control<QComboBox>(form, "SingleByteComboBox")->currentIndex(), index);
    QCOMPARE(static_cast<int>(form.Options().SingleByteText), index);
  }
  QCOMPARE(ReadBytes(path),
           Lines(index ? lines + between + QByteArrayList{QByteArray::number(index)} : lines));
}

// Line 16 holds the pattern percent-encoded, and is written only when there is one; the
// lines between stay empty. With it the boxes the pattern replaces show disabled.
void StoredSettingsTest::patternLine() {
  QTemporaryDir side;
  QString path;
  const QByteArrayList lines{
      "/", QFile::encodeName(data_.path()), "1", "1", "0", "1", "1", "0", "0", "0", "0"};
  const QByteArray stored = "%5B%25n%20-%20%5D%25t%20%D0%AF%F0%9F%98%80";
  {
    TMainForm form(side.path());
    path = SideFile(form, ".ini");
    WriteBytes(path, Lines(lines + QByteArrayList{"", "", "", "", stored}));
    QVERIFY(Start(form));
    QCOMPARE(Control<QLineEdit>(form, "PatternEdit")->text(), QString::fromUtf8("[%n - ]%t Я😀"));
    QCOMPARE(form.Options().Pattern, "[%n - ]%t Я😀");
    QVERIFY(!Control(form, "NumCheckBox")->isEnabled());
    QVERIFY(Control<QCheckBox>(form, "NumCheckBox")->isChecked());
  }
  QCOMPARE(ReadBytes(path), Lines(lines + QByteArrayList{"", "", "", "", stored}));
  {
    TMainForm form(side.path());
    QVERIFY(Start(form));
    Control<QLineEdit>(form, "PatternEdit")->clear();
    QVERIFY(Control(form, "NumCheckBox")->isEnabled());
  }
  QCOMPARE(ReadBytes(path), Lines(lines));
}

void StoredSettingsTest::skipUnreadableLine_data() {
  QTest::addColumn<QByteArray>("line17");
  QTest::addColumn<bool>("checked");
  QTest::newRow("1") << QByteArray("1") << true;
  QTest::newRow("11") << QByteArray("11") << false;
  QTest::newRow("empty") << QByteArray("") << false;
}

// Line 17 is written only when the box is checked; the lines between stay empty then.
void StoredSettingsTest::skipUnreadableLine() {
  QFETCH(QByteArray, line17);
  QFETCH(bool, checked);
  QTemporaryDir side;
  QString path;
  const QByteArrayList lines{
      "/", QFile::encodeName(data_.path()), "1", "0", "0", "1", "1", "0", "0", "0", "0"};
  const QByteArrayList between{"", "", "", "", ""};  // lines 12 to 16 say nothing
  {
    TMainForm form(side.path());
    path = SideFile(form, ".ini");
    WriteBytes(path, Lines(lines + between + QByteArrayList{line17}));
    QVERIFY(Start(form));
    QCOMPARE(Control<QCheckBox>(form, "SkipUnreadableCheckBox")->isChecked(), checked);
    QCOMPARE(form.Options().SkipUnreadable, checked);
  }
  QCOMPARE(ReadBytes(path), Lines(checked ? lines + between + QByteArrayList{"1"} : lines));
}

// The first use changes options, language and folder (a Cyrillic name, stored in
// Windows-1251) and logs a line; the second use starts where the first one ended.
void StoredSettingsTest::restartKeepsStateAndLog() {
  QTemporaryDir side;
  QVERIFY(QDir(data_.path()).mkpath("Музыка"));
  const QString folder = data_.filePath("Музыка");
  QString iniPath;
  QString firstState;
  {
    TMainForm form(side.path());
    iniPath = SideFile(form, ".ini");
    QVERIFY(Start(form));
    QVERIFY(Control<DirectoryListBox>(form, "DirectoryListBox")->SetDirectory(folder));
    Control<QCheckBox>(form, "NumCheckBox")->setChecked(false);
    Control<QCheckBox>(form, "AddAuthorCheckBox")->setChecked(true);
    Control<QCheckBox>(form, "SubDirCheckBox")->setChecked(true);
    Control<QCheckBox>(form, "CaseCheckBox")->setChecked(true);
    Control<QComboBox>(form, "TagComboBox")->setCurrentIndex(1);
    form.CaseCheckBoxClick();  // as the user's choice in the combo box would
    Control<QTabWidget>(form, "PageControl")->setCurrentWidget(Control(form, "SetupTabSheet"));
    QTest::mouseClick(Control(form, "LangPanel"), Qt::LeftButton);
    form.LogLine("first use");
    firstState = State(form, data_.path(), startFolder_);
    form.close();
  }
  QCOMPARE(firstState, QStringLiteral("folder=<data>/Музыка flags=0110110 lang=1 tag=1 order=1 "
                                      "LangPanel=Switch to Russian"));
  QCOMPARE(ReadBytes(iniPath),
           Lines({"/", QFile::encodeName(data_.path()) + "/\xCC\xF3\xE7\xFB\xEA\xE0",  // Музыка
                  "0", "1", "1", "0", "1", "1", "1", "0", "1"}));

  TMainForm again(side.path());
  QVERIFY(Start(again));
  QCOMPARE(State(again, data_.path(), startFolder_), firstState);
  QCOMPARE(Control<QLineEdit>(again, "ExampleEdit")->text(),
           QStringLiteral("Best Metallica - Jump In The Fire.mp3"));
  again.LogLine("second use");
  QCOMPARE(again.LogLines(), (std::vector<std::string>{"first use", "second use"}));
  QCOMPARE(failures_, QStringList());
}

// A file that cannot be replaced is left as it was, and nothing is reported.
void StoredSettingsTest::readOnlyFileKeptSilently() {
  QTemporaryDir side;
  const QByteArray stored = Lines({"/", "%1", "0"});
  QString path;
  {
    TMainForm form(side.path());
    path = SideFile(form, ".ini");
    WriteBytes(path, stored);
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QVERIFY(Start(form));
    Control<QCheckBox>(form, "CaseCheckBox")->setChecked(true);
  }
  QCOMPARE(ReadBytes(path), stored);
  QCOMPARE(failures_, QStringList());
}

// /proc/self/mem opens as a regular file and fails at the first read (EIO at address 0).
void StoredSettingsTest::readFailureShownAndWindowStillOpens() {
  QTemporaryDir side;
  TMainForm form(side.path());
  QVERIFY(QFile::link("/proc/self/mem", SideFile(form, ".ini")));
  QVERIFY(Start(form));
  QVERIFY(QFile::remove(SideFile(form, ".ini")));
  QCOMPARE(failures_, QStringList{"I/O error 5."});
  QVERIFY(form.isVisible());
  QCOMPARE(State(form, data_.path(), startFolder_),
           QStringLiteral("folder=<start> flags=1000100 lang=0 tag=0 order=0 "
                          "LangPanel=Switch to English"));
  // The derived state was still brought up to date.
  QCOMPARE(Control<QLineEdit>(form, "ExampleEdit")->text(),
           QStringLiteral("01 - Jump in the fire.mp3"));
}

QTEST_MAIN(StoredSettingsTest)
#include "StoredSettingsTest.moc"
