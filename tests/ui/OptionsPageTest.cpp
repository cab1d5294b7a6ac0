// The options page: the preview for each state of the boxes that shape it, the visibility
// rules (a hidden box keeps its state and still feeds its field) and the tag order.
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include "FormProbe.h"

using corvane::test::Control;

// Drives the real form with mouse clicks and key presses, then compares what the user would see
// with what the program would use: the example name, which boxes are shown or enabled, and the
// fields of Options(). Qt Test calls init() before a test function or data row and cleanup() after
// it, so a case starts from a fresh form and inherits no box state. The setup page is current when
// a test begins; a test that clicks elsewhere has to switch pages first. Expected names come from
// one sample song, so they can be compared across tests.
class OptionsPageTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup() { fixture_.reset(); }
  void preview_data();
  void preview();
  void hiddenAuthorBoxKeepsItsState();
  void hiddenTrackBoxKeepsItsState();
  void tagOrderLeavesPreview();
  void id3v24BoxFeedsOptionsAndLeavesPreview();
  void skipUnreadableBoxFeedsOptions();
  void singleByteBoxFeedsOptions();
  void startUpCallsAreIdempotent();
  void patternExampleFollowsEachKey_data();
  void patternExampleFollowsEachKey();
  void patternRestsTheBoxesItReplaces();
  void patternFieldsMenuInsertsAtTheCursor();

 private:
  corvane::TMainForm& Form() { return fixture_->form; }
  QCheckBox* Box(const char* name) { return Control<QCheckBox>(Form(), name); }
  // Asks for the widget's own hidden flag rather than isVisible(), which would also be false for a
  // box whose page is not current.
  bool Shown(const char* name) { return !Control(Form(), name)->isHidden(); }
  QString Preview() { return Control<QLineEdit>(Form(), "ExampleEdit")->text(); }
  QLineEdit* Pattern() { return Control<QLineEdit>(Form(), "PatternEdit"); }
  // A user's click: the page must be current for the box to take it.
  void Set(const char* name, bool checked) {
    // A click toggles, so it is sent only when the state differs; asking for the present state
    // raises no signal. The point near the left edge aims at the indicator, as a box stretched by
    // its layout may not react at its centre.
    QCheckBox* box = Box(name);
    if (box->isChecked() != checked)
      QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    // A failure here returns from Set() alone: it is recorded, but the calling test runs on.
    QCOMPARE(box->isChecked(), checked);
  }
  std::unique_ptr<corvane::test::FormFixture> fixture_;
};

void OptionsPageTest::init() {
  fixture_ = std::make_unique<corvane::test::FormFixture>();
  Form().show();
  // Clicks and keys need a window that is really on screen, so wait for it before any test sends
  // input.
  QVERIFY(QTest::qWaitForWindowExposed(&Form()));
  auto* pages = Control<QTabWidget>(Form(), "PageControl");
  pages->setCurrentWidget(Control(Form(), "SetupTabSheet"));
  Form().AddAuthorCheckBoxClick();  // what the start-up does once the settings are applied
}

// A row with subDir true and author false would fail: preview() leaves the folder box alone when
// author is off, while still expecting DirAsAuthor to equal subDir.
void OptionsPageTest::preview_data() {
  QTest::addColumn<bool>("num");
  QTest::addColumn<bool>("author");
  QTest::addColumn<bool>("subDir");
  QTest::addColumn<bool>("fixCase");
  QTest::addColumn<QString>("preview");
  QTest::newRow("design time") << true << false << false << false << "01 - Jump in the fire.mp3";
  QTest::newRow("author") << true << true << false << false
                          << "01 - METALLICA - Jump in the fire.mp3";
  QTest::newRow("folder as author")
      << true << true << true << false << "01 - best Metallica - Jump in the fire.mp3";
  QTest::newRow("folder as author, case")
      << true << true << true << true << "01 - Best Metallica - Jump In The Fire.mp3";
  QTest::newRow("author only") << false << true << false << false
                               << "METALLICA - Jump in the fire.mp3";
  QTest::newRow("none") << false << false << false << false << "Jump in the fire.mp3";
}

// The author box is set before the folder box because the latter is hidden, and cannot be clicked,
// until the author is on.
void OptionsPageTest::preview() {
  QFETCH(bool, num);
  QFETCH(bool, author);
  QFETCH(bool, subDir);
  QFETCH(bool, fixCase);
  QFETCH(QString, preview);
  Set("NumCheckBox", num);
  Set("AddAuthorCheckBox", author);
  if (author)
    Set("SubDirCheckBox", subDir);
  Set("CaseCheckBox", fixCase);
  QCOMPARE(Preview(), preview);
  const corvane::NamingOptions& o = Form().Options();
  QCOMPARE(o.Numbering, num);
  QCOMPARE(o.AddAuthor, author);
  QCOMPARE(o.DirAsAuthor, subDir);
  QCOMPARE(o.FixCase, fixCase);
  // Visibility follows the parent box: the "author" row shows SubDirCheckBox but not
  // DirExStaticText, which needs both marks.
  QCOMPARE(Shown("TagNumCheckBox"), num);
  QCOMPARE(Shown("SubDirCheckBox"), author);
  QCOMPARE(Shown("DirExStaticText"), author && subDir);
}

// The folder box must be checked while it is still shown. Hiding it leaves DirAsAuthor true
// although the name has no author part, so one click on the author box brings "best Metallica"
// back without touching the folder box again.
void OptionsPageTest::hiddenAuthorBoxKeepsItsState() {
  Set("AddAuthorCheckBox", true);
  Set("SubDirCheckBox", true);
  QVERIFY(Shown("DirExStaticText"));
  Set("AddAuthorCheckBox", false);
  QVERIFY(!Shown("SubDirCheckBox"));
  QVERIFY(!Shown("DirExStaticText"));
  QVERIFY(Box("SubDirCheckBox")->isChecked());
  QVERIFY(Form().Options().DirAsAuthor);
  QCOMPARE(Preview(), QStringLiteral("01 - Jump in the fire.mp3"));
  Set("AddAuthorCheckBox", true);
  QCOMPARE(Preview(), QStringLiteral("01 - best Metallica - Jump in the fire.mp3"));
}

void OptionsPageTest::hiddenTrackBoxKeepsItsState() {
  // Checked first, since clearing "NumCheckBox" hides this box and a click could no longer reach
  // it.
  Set("TagNumCheckBox", true);
  QVERIFY(Form().Options().TrackFromTags);
  Set("NumCheckBox", false);
  QVERIFY(!Shown("TagNumCheckBox"));
  QVERIFY(Box("TagNumCheckBox")->isChecked());
  QVERIFY(Form().Options().TrackFromTags);
  QCOMPARE(Preview(), QStringLiteral("Jump in the fire.mp3"));
}

void OptionsPageTest::tagOrderLeavesPreview() {
  auto* tags = Control<QComboBox>(Form(), "TagComboBox");
  const QString before = Preview();
  // The keys go to the focused list. Setting the index from code would not raise `activated`, so
  // the choice is made by keyboard: Down moves from 0 to 1, Up returns to 0, and TagOrder equals
  // the index.
  tags->setFocus();
  QTest::keyClick(tags, Qt::Key_Down);  // a user's choice raises `activated`
  QCOMPARE(tags->currentIndex(), 1);
  QCOMPARE(Form().Options().TagOrder, 1);
  QCOMPARE(Preview(), before);
  QTest::keyClick(tags, Qt::Key_Up);
  QCOMPARE(Form().Options().TagOrder, 0);
}

void OptionsPageTest::id3v24BoxFeedsOptionsAndLeavesPreview() {
  const QString before = Preview();
  // Confirms the option starts off, so the Set() that follows is a real click and a change of the
  // field.
  QVERIFY(!Form().Options().ReadId3v24And22);
  Set("Id3v24CheckBox", true);
  QVERIFY(Form().Options().ReadId3v24And22);
  QCOMPARE(Preview(), before);
  Set("Id3v24CheckBox", false);
  QVERIFY(!Form().Options().ReadId3v24And22);
}

void OptionsPageTest::skipUnreadableBoxFeedsOptions() {
  const QString before = Preview();
  QVERIFY(!Form().Options().SkipUnreadable);
  Set("SkipUnreadableCheckBox", true);
  QVERIFY(Form().Options().SkipUnreadable);
  QCOMPARE(Preview(), before);
  Set("SkipUnreadableCheckBox", false);
  QVERIFY(!Form().Options().SkipUnreadable);
}

// The single-byte text box: its three choices in order, by keyboard from its label's
// accelerator; the third one follows the language.
void OptionsPageTest::singleByteBoxFeedsOptions() {
  // The order of items matters, as the Down keys below step through it: index 0 is Windows1251, 1
  // is Latin1, 2 is Automatic. The third text is not compared because it depends on the language.
  auto* box = Control<QComboBox>(Form(), "SingleByteComboBox");
  QCOMPARE(box->count(), 3);
  QCOMPARE(box->itemText(0), QStringLiteral("Windows-1251"));
  QCOMPARE(box->itemText(1), QStringLiteral("ISO-8859-1"));
  QCOMPARE(Form().Options().SingleByteText, corvane::SingleByteEncoding::Windows1251);
  const QString before = Preview();
  box->setFocus();
  QTest::keyClick(box, Qt::Key_Down);
  QCOMPARE(Form().Options().SingleByteText, corvane::SingleByteEncoding::Latin1);
  QTest::keyClick(box, Qt::Key_Down);
  QCOMPARE(Form().Options().SingleByteText, corvane::SingleByteEncoding::Automatic);
  QCOMPARE(Preview(), before);
  QCOMPARE(Control<QLabel>(Form(), "SingleByteLabel")->buddy(), box);
  // Changed from code this time, which raises no `activated`; the field has to follow the index
  // change itself.
  box->setCurrentIndex(0);
  QCOMPARE(Form().Options().SingleByteText, corvane::SingleByteEncoding::Windows1251);
}

// ShotName belongs to the processing page; the start-up's calls may run in any number.
void OptionsPageTest::startUpCallsAreIdempotent() {
  auto* pages = Control<QTabWidget>(Form(), "PageControl");
  // ShotNameCheckBox can take a click only while its own page is current; the author box then
  // needs the setup page back.
  pages->setCurrentWidget(Control(Form(), "ProcessTabSheet"));
  Set("ShotNameCheckBox", false);
  QVERIFY(!Form().Options().ShortOnly);
  pages->setCurrentWidget(Control(Form(), "SetupTabSheet"));
  Set("AddAuthorCheckBox", true);
  // The second pass repeats the handlers with no box changed in between; the choices made above
  // must survive it.
  for (int i = 0; i < 2; ++i) {
    Form().RecurseCheckBoxClick();
    Form().ShotNameCheckBoxClick();
    Form().AddAuthorCheckBoxClick();
  }
  QVERIFY(!Form().Options().ShortOnly);
  QVERIFY(Form().Options().AddAuthor);
  QCOMPARE(Preview(), QStringLiteral("01 - METALLICA - Jump in the fire.mp3"));
}

void OptionsPageTest::patternExampleFollowsEachKey_data() {
  QTest::addColumn<int>("language");
  QTest::addColumn<bool>("fixCase");
  // After each key of "[%n - ]%a - %t": a '%' before its letter is a plain '%' for a moment.
  QTest::addColumn<QStringList>("examples");
  // One entry for each of the 14 keys. Before %n is complete there is no name, only the message,
  // without ".mp3". An unclosed '[' is shown as plain text: "[%n -" gives "[01 -.mp3". The ']'
  // turns it into a group and the bracket disappears. A space at the end is dropped before the
  // extension but returns with the next character, as in "01 -.mp3" followed by "01 - %.mp3".
  const auto examples = [](const QString& nothing, const QString& artist, const QString& title) {
    return QStringList{nothing,
                       nothing,
                       "[01.mp3",
                       "[01.mp3",
                       "[01 -.mp3",
                       "[01 -.mp3",
                       "01 -.mp3",
                       "01 - %.mp3",
                       "01 - " + artist + ".mp3",
                       "01 - " + artist + ".mp3",
                       "01 - " + artist + " -.mp3",
                       "01 - " + artist + " -.mp3",
                       "01 - " + artist + " - %.mp3",
                       "01 - " + artist + " - " + title + ".mp3"};
  };
  QTest::newRow("Russian") << 0 << false
                           << examples(QString::fromUtf8("(шаблон ничего не называет)"),
                                       "METALLICA", "Jump in the fire");
  QTest::newRow("English, correct case")
      << 1 << true << examples("(the pattern names nothing)", "Metallica", "Jump In The Fire");
}

// Typed key by key, the example shows the pattern's name for the sample song each time.
void OptionsPageTest::patternExampleFollowsEachKey() {
  QFETCH(int, language);
  QFETCH(bool, fixCase);
  QFETCH(QStringList, examples);
  corvane::test::SwitchLanguage(Form(), language);
  Set("CaseCheckBox", fixCase);
  const QString keys = "[%n - ]%a - %t";
  // Guards examples[i] below: a list of another length ends the test here instead of being read
  // past its end.
  QCOMPARE(examples.size(), keys.size());
  Pattern()->setFocus();
  for (qsizetype i = 0; i < keys.size(); ++i) {
    QTest::keyClicks(Pattern(), keys.mid(i, 1));
    QCOMPARE(Preview(), examples[i]);
  }
  QCOMPARE(Form().Options().Pattern, keys.toStdString());
  // Every field of the sample, and the folder's name from the sample folder.
  Pattern()->setText("%y %b CD%c %d");
  QCOMPARE(Preview(), fixCase ? "1983 Greatest Hits CD1 Best Metallica.mp3"
                              : "1983 Greatest Hits CD1 best Metallica.mp3");
  // Deleted key by key down to nothing, the classic name is back.
  while (!Pattern()->text().isEmpty())
    QTest::keyClick(Pattern(), Qt::Key_Backspace);
  // An empty pattern hands the name back to the boxes: numbered, no author, and still under the
  // case option.
  QCOMPARE(Preview(), fixCase ? "01 - Jump In The Fire.mp3" : "01 - Jump in the fire.mp3");
  QVERIFY(Form().Options().Pattern.empty());
}

// "numbered", "add author" and "= directory name" rest under a pattern, keeping their marks;
// "get from tags" serves %n and shows even with "numbered" unchecked.
void OptionsPageTest::patternRestsTheBoxesItReplaces() {
  // The order counts: the folder box appears once the author is on, and clearing "NumCheckBox"
  // last hides "TagNumCheckBox", so its return under the pattern can be seen.
  Set("AddAuthorCheckBox", true);
  Set("SubDirCheckBox", true);
  Set("NumCheckBox", false);
  QVERIFY(!Shown("TagNumCheckBox"));
  Pattern()->setFocus();
  QTest::keyClicks(Pattern(), "%n %t");
  for (const char* name : {"NumCheckBox", "AddAuthorCheckBox", "SubDirCheckBox"})
    QVERIFY2(!Box(name)->isEnabled(), name);
  for (const char* name : {"CaseCheckBox", "TagNumCheckBox", "Id3v24CheckBox", "TagComboBox"})
    QVERIFY2(Control(Form(), name)->isEnabled(), name);
  QVERIFY(Shown("TagNumCheckBox"));
  // The number comes from %n although numbering is off, and no author is added although its box is
  // checked.
  QCOMPARE(Preview(), "01 Jump in the fire.mp3");
  const corvane::NamingOptions& o = Form().Options();
  QVERIFY(!o.Numbering && o.AddAuthor && o.DirAsAuthor);
  Pattern()->clear();
  for (const char* name : {"NumCheckBox", "AddAuthorCheckBox", "SubDirCheckBox"})
    QVERIFY2(Box(name)->isEnabled(), name);
  QVERIFY(!Box("NumCheckBox")->isChecked() && Box("SubDirCheckBox")->isChecked());
  QVERIFY(!Shown("TagNumCheckBox"));
  // With the pattern gone the kept marks apply again: no number, and the folder's name as author.
  QCOMPARE(Preview(), "best Metallica - Jump in the fire.mp3");
}

// The fields button lists the fields in the window's language; a chosen one goes in where the
// cursor stands. The edit is the label's buddy, so its accelerator reaches it.
void OptionsPageTest::patternFieldsMenuInsertsAtTheCursor() {
  auto* button = Control<QToolButton>(Form(), "PatternFieldsButton");
  QTest::mouseClick(button, Qt::LeftButton);
  auto* menu = Control<QMenu>(Form(), "PatternFieldsMenu");
  // The menu may open after the click has returned, so poll for it; it is then hidden so that the
  // open popup does not hold the input.
  QTRY_VERIFY(menu->isVisible());
  menu->hide();
  QStringList texts;
  for (const QAction* a : menu->actions())
    texts << a->text();
  // The order is part of the check, and the actions are picked by index below.
  QCOMPARE(texts, (QStringList{"%n номер", "%a автор", "%t название", "%b альбом", "%y год",
                               "%c диск", "%d имя каталога", "%% знак процента"}));
  QCOMPARE(Control<QLabel>(Form(), "PatternLabel")->buddy(), Pattern());
  QVERIFY(Pattern()->toolTip().contains(QString::fromUtf8("%b альбом")));
  Pattern()->setText("[ - ]%t");
  // setText() leaves the cursor at the end, so it is moved between '[' and the space. The chosen
  // action inserts "%n" without its description: "[ - ]%t" becomes "[%n - ]%t".
  Pattern()->setCursorPosition(1);
  menu->actions()[0]->trigger();
  QCOMPARE(Pattern()->text(), "[%n - ]%t");
  QCOMPARE(Preview(), "01 - Jump in the fire.mp3");
  corvane::test::SwitchLanguage(Form(), 1);
  // The menu found before the switch is used again, so its actions must be retitled in place.
  QCOMPARE(menu->actions()[1]->text(), "%a artist");
  QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name),
           "pattern fields");
}

// Supplies main() with an application object and runs the private slots. The class is declared in
// this source file, so its moc output has to be included after it.
QTEST_MAIN(OptionsPageTest)
#include "OptionsPageTest.moc"
