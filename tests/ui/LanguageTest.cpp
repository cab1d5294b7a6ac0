// The language switch: a click switches and sets the 19 captions, a call without a sender
// only sets them, and two clicks come back to the table's Russian texts.
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include "FormProbe.h"

using corvane::test::CaptionOf;
using corvane::test::Control;

// Clicks LangPanel a given number of times on a fresh window, then compares the captions with the
// kSwitched table or measures whether they fit. The data rows count on a new fixture starting in
// Russian, so an even number of clicks ends in Russian (0) and an odd one in English (1). The
// tests that measure geometry show the window first and wait until it is exposed, so that the
// layout is real. Each row builds its own window, and nothing carries over from one to the next.
class LanguageTest : public QObject {
  Q_OBJECT

 private slots:
  void captions_data();
  void captions();
  void callWithoutSenderKeepsLanguage_data();
  void callWithoutSenderKeepsLanguage();
  void setupCaptionsShowWhole_data();
  void setupCaptionsShowWhole();
  void patternRowShowsWhole_data();
  void patternRowShowsWhole();
  void processPageButtonsShowWhole_data();
  void processPageButtonsShowWhole();
  void acceleratorsClashWithNone_data();
  void acceleratorsClashWithNone();
};

namespace {

// One control's object name with its caption in both languages. The texts are UTF-8 and carry the
// "&" that marks the accelerator, so a comparison covers the accelerator as well.
struct Captions {
  const char* control;
  const char* russian;
  const char* english;
};

// The table's texts, as the switch sets them.
const Captions kSwitched[] = {
    {"ProcessBitBtn", "&Обработать", "&Process"},
    {"PreviewBitBtn", "Про&смотр", "Pr&eview"},
    {"UndoBitBtn", "Отм&енить", "&Undo"},
    {"ProcessTabSheet", "Обработка", "Processing"},
    {"AboutTabSheet", "О программе", "About"},
    {"SetupTabSheet", "Настройки", "Setup"},
    {"NumCheckBox", "&нумерация", "&numbered"},
    {"AddAuthorCheckBox", "&добавлять автора", "&add author"},
    {"RecurseCheckBox", "&рекурсивно", "&recurcive"},
    {"ExampleLabel", "Пример", "Example"},
    {"ShotNameCheckBox", "&только короткие", "&shot name only"},
    {"CaseCheckBox", "&исправить буквы", "c&orrect case"},
    {"LangPanel", "Switch to English", "Switch to Russian"},
    {"NameGenGroupBox", "Генерация имени", "Name generation"},
    {"AllCheckBox", "все", "all"},
    {"ClearLogPanel", "Очистить лог", "Clear log"},
    {"ReadmePanel", "Прочти это", "Read this"},
    {"SubDirCheckBox", " = и&мя каталога", " = directory name"},
    {"AbortPanel", "Прервать", "Abort"},
    {"TagLabel", "&порядок просмотра тэгов", "tag &viewing order"},
    {"TagNumCheckBox", "- &брать из тэгов", " - get fro&m tags"},
    {"Id3v24CheckBox", "читать теги ID3v2 целиком (2.2-2.4)", "read whole ID3v2 tags (2.2-2.4)"},
    {"PatternLabel", "&шаблон имени", "name pa&ttern"},
    {"SkipUnreadableCheckBox", "пропускать нечитаемые &файлы", "skip unreadable &files"},
    {"SingleByteLabel", "однобайтовый текст т&эгов", "single-&byte tag text"},
};

// Brings the setup page to the front so that the panel is on show when it is clicked, and leaves
// that page in front. A test that measures another page has to switch to it afterwards. Unlike
// SwitchLanguage, this clicks whatever the current language is.
void ClickLangPanel(corvane::TMainForm& form) {
  Control<QTabWidget>(form, "PageControl")->setCurrentWidget(Control(form, "SetupTabSheet"));
  QTest::mouseClick(Control(form, "LangPanel"), Qt::LeftButton);
}

}  // namespace

// Each click toggles the language: 0 to 1, back to 0, then to 1 again. The third row shows that
// the switch still works after a full round.
void LanguageTest::captions_data() {
  QTest::addColumn<int>("clicks");
  QTest::addColumn<int>("language");
  QTest::newRow("one click: English") << 1 << 1;
  QTest::newRow("two clicks: Russian again") << 2 << 0;
  QTest::newRow("three clicks: English") << 3 << 1;
}

void LanguageTest::captions() {
  QFETCH(int, clicks);
  QFETCH(int, language);
  corvane::test::FormFixture fixture;
  fixture.form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&fixture.form));
  for (int i = 0; i < clicks; ++i)
    ClickLangPanel(fixture.form);
  QCOMPARE(fixture.form.Options().Language, language);
  // CaptionOf picks the right text for the kind of control: a button's or label's text, a group's
  // title, a panel's text or a page's tab.
  for (const Captions& row : kSwitched)
    QCOMPARE(CaptionOf(fixture.form, row.control),
             QString::fromUtf8(language == 1 ? row.english : row.russian));
}

void LanguageTest::callWithoutSenderKeepsLanguage_data() {
  QTest::addColumn<int>("language");
  QTest::newRow("stored English") << 1;
  QTest::newRow("Russian") << 0;
}

void LanguageTest::callWithoutSenderKeepsLanguage() {
  QFETCH(int, language);
  corvane::test::FormFixture fixture;
  // Clicks only if the language differs from the one wanted, so the Russian row gets here without
  // a click.
  corvane::test::SwitchLanguage(fixture.form, language);
  // The false stands for a call without a sender: the captions are set again, but the language
  // stays as it is.
  fixture.form.LangPanelClick(false);
  QCOMPARE(fixture.form.Options().Language, language);
  for (const Captions& row : kSwitched)
    QCOMPARE(CaptionOf(fixture.form, row.control),
             QString::fromUtf8(language == 1 ? row.english : row.russian));
}

void LanguageTest::setupCaptionsShowWhole_data() {
  QTest::addColumn<int>("clicks");
  QTest::newRow("Russian") << 0;
  QTest::newRow("English") << 1;
  QTest::newRow("Russian again") << 2;
}

// The system font is wider than the original one: no caption of the options page may be cut
// or covered, in either language.
void LanguageTest::setupCaptionsShowWhole() {
  QFETCH(int, clicks);
  corvane::test::FormFixture fixture;
  fixture.form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&fixture.form));
  // Both boxes are on while the page is measured. The overlap checks below count only controls
  // that are visible.
  Control<QAbstractButton>(fixture.form, "AddAuthorCheckBox")->setChecked(true);
  Control<QAbstractButton>(fixture.form, "SubDirCheckBox")->setChecked(true);
  for (int i = 0; i < clicks; ++i)
    ClickLangPanel(fixture.form);

  QWidget* group = Control(fixture.form, "NameGenGroupBox");
  // Direct children only: their geometry is in the group's own coordinates, so it can be compared
  // with group->rect() and with each other.
  const QList<QWidget*> inside = group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (const QWidget* a : inside) {
    const QByteArray name = a->objectName().toLatin1();
    QVERIFY2(group->rect().contains(a->geometry()), name);
    // Only buttons and labels have a caption that could be cut, so the other children need no more
    // than to lie inside the group.
    if (qobject_cast<const QAbstractButton*>(a) || qobject_cast<const QLabel*>(a))
      QVERIFY2(a->width() >= a->sizeHint().width(), name);
    for (const QWidget* b : inside) {
      // A hidden control may share its place with a visible one, so a pair counts only when both
      // are visible.
      if (a != b && (a->isVisible() && b->isVisible()))
        QVERIFY2(!a->geometry().intersects(b->geometry()),
                 name + " covers " + b->objectName().toLatin1());
    }
  }
  // What stands on the page below the group: whole, on the page, covering nothing.
  QWidget* page = Control(fixture.form, "SetupTabSheet");
  const QList<QWidget*> below = page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (const QWidget* a : below) {
    // The group has been checked above, and the panels have a check of their own below, so neither
    // is measured here. A panel does not count as the first of a pair, but it stays in the inner
    // loop, so a control that overlaps one still fails.
    if (a == group || qobject_cast<const corvane::Panel*>(a))
      continue;
    const QByteArray name = a->objectName().toLatin1();
    QVERIFY2(page->rect().contains(a->geometry()), name);
    QVERIFY2(a->width() >= a->sizeHint().width(), name);
    for (const QWidget* b : below) {
      if (a != b && a->isVisible() && b->isVisible())
        QVERIFY2(!a->geometry().intersects(b->geometry()),
                 name + " covers " + b->objectName().toLatin1());
    }
  }
  for (const char* name : {"LangPanel", "ClearLogPanel"}) {
    auto* panel = Control<corvane::Panel>(fixture.form, name);
    // The panels must start to the right of the group's edge, which also keeps them clear of it.
    QVERIFY2(panel->x() > group->x() + group->width(), name);
    // Measures against contentsRect, which leaves out the panel's frame, because the text has only
    // the space inside it.
    QVERIFY2(panel->contentsRect().width() >= panel->fontMetrics().horizontalAdvance(panel->text()),
             name);
  }
}

// The scale multiplies the font's point size: 120 / 96 = 1.25, so an 8 pt font becomes 10 pt.
void LanguageTest::patternRowShowsWhole_data() {
  QTest::addColumn<int>("clicks");
  QTest::addColumn<qreal>("scale");  // of the font: 1.25 is a screen of 120 dpi
  QTest::newRow("Russian") << 0 << 1.0;
  QTest::newRow("English") << 1 << 1.0;
  QTest::newRow("Russian, 120 dpi") << 0 << 1.25;
  QTest::newRow("English, 120 dpi") << 1 << 1.25;
}

// The pattern's row under the name group: on the page, whole, clear of the group, the
// panel-buttons and each other, with room for a typical pattern.
void LanguageTest::patternRowShowsWhole() {
  QFETCH(int, clicks);
  QFETCH(qreal, scale);
  corvane::test::FormFixture fixture;
  // Set before the window is shown, so the first layout already uses the scaled font.
  QFont font = fixture.form.font();
  font.setPointSizeF(font.pointSizeF() * scale);
  fixture.form.setFont(font);
  fixture.form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&fixture.form));
  for (int i = 0; i < clicks; ++i)
    ClickLangPanel(fixture.form);
  // The rows with 0 clicks have had no call of this handler from the test so far, and false keeps
  // the language the clicks have chosen.
  fixture.form.LangPanelClick(false);  // fits the page to the font
  QApplication::processEvents();
  QWidget* page = Control(fixture.form, "SetupTabSheet");
  // What the pattern's row must keep clear of. These controls are not compared with one another
  // here.
  const QList<QWidget*> others{
      Control(fixture.form, "NameGenGroupBox"), Control(fixture.form, "LangPanel"),
      Control(fixture.form, "ClearLogPanel"), Control(fixture.form, "SkipUnreadableCheckBox")};
  // The order matters: row[1] is taken as the edit field at the end of the test.
  const QList<QWidget*> row{Control(fixture.form, "PatternLabel"),
                            Control(fixture.form, "PatternEdit"),
                            Control(fixture.form, "PatternFieldsButton")};
  for (const QWidget* a : row) {
    const QByteArray name = a->objectName().toLatin1();
    QVERIFY2(!a->isHidden() && page->rect().contains(a->geometry()), name);
    // The edit field is let off the width hint because it scrolls its text; the last check sets
    // the width it needs. Labels are let off the height hint in the next check.
    QVERIFY2(a->width() >= a->sizeHint().width() || qobject_cast<const QLineEdit*>(a), name);
    QVERIFY2(a->height() >= a->sizeHint().height() || qobject_cast<const QLabel*>(a), name);
    // Runs through the row as well as the others, so a == b lets a control meet itself.
    for (const QWidget* b : row + others)
      QVERIFY2(a == b || !a->geometry().intersects(b->geometry()),
               name + " covers " + b->objectName().toLatin1());
  }
  // Measured in the field's own font, so the width needed grows with the scale.
  QVERIFY(row[1]->width() >= row[1]->fontMetrics().horizontalAdvance("[%n - ][%a - ]%t"));
}

// The accessible names come without the "&" of the captions: "Про&смотр" is read as "Просмотр".
void LanguageTest::processPageButtonsShowWhole_data() {
  QTest::addColumn<int>("clicks");
  QTest::addColumn<QString>("preview");  // the accessible names, as assistive tools read them
  QTest::addColumn<QString>("undo");
  QTest::newRow("Russian") << 0 << "Просмотр"
                           << "Отменить";
  QTest::newRow("English") << 1 << "Preview"
                           << "Undo";
  QTest::newRow("Russian again") << 2 << "Просмотр"
                                 << "Отменить";
}

// The run's buttons keep their captions whole beside the boxes of their rows, in either
// language, and assistive tools read their captions.
void LanguageTest::processPageButtonsShowWhole() {
  QFETCH(int, clicks);
  QFETCH(QString, preview);
  QFETCH(QString, undo);
  corvane::test::FormFixture fixture;
  fixture.form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&fixture.form));
  for (int i = 0; i < clicks; ++i)
    ClickLangPanel(fixture.form);
  // The clicks leave the setup page in front, so the processing page is brought back and its
  // pending layout run before anything is measured.
  Control<QTabWidget>(fixture.form, "PageControl")
      ->setCurrentWidget(Control(fixture.form, "ProcessTabSheet"));
  QApplication::processEvents();
  // Each button with a neighbour it must not touch. PreviewBitBtn comes twice, as it has one on
  // either count: a check box and another button.
  const struct {
    const char* button;
    const char* beside;
  } rows[] = {{"PreviewBitBtn", "ShotNameCheckBox"},
              {"PreviewBitBtn", "ProcessBitBtn"},
              {"UndoBitBtn", "AllCheckBox"}};
  for (const auto& row : rows) {
    QWidget* button = Control(fixture.form, row.button);
    QWidget* beside = Control(fixture.form, row.beside);
    // The "&" only marks the accelerator and is not drawn, so it is taken out before measuring:
    // "Pr&eview" counts as "Preview".
    const int caption =
        button->fontMetrics().horizontalAdvance(CaptionOf(fixture.form, row.button).remove(u'&'));
    // Asks for 8 pixels beyond the bare text, so that a caption does not run right up to the
    // button's edges.
    QVERIFY2(button->width() >= caption + 8, row.button);
    // A check box must show its own caption whole too. ProcessBitBtn is not one, so for that pair
    // only the overlap counts.
    if (qobject_cast<QCheckBox*>(beside))
      QVERIFY2(beside->width() >= beside->sizeHint().width(), row.beside);
    QVERIFY2(button->parentWidget()->rect().contains(button->geometry()), row.button);
    // Both rectangles are relative to their parents, so a pair in the table has to share one
    // parent.
    QVERIFY2(!button->geometry().intersects(beside->geometry()), row.beside);
  }
  QCOMPARE(QAccessible::queryAccessibleInterface(Control(fixture.form, "PreviewBitBtn"))
               ->text(QAccessible::Name),
           preview);
  QCOMPARE(QAccessible::queryAccessibleInterface(Control(fixture.form, "UndoBitBtn"))
               ->text(QAccessible::Name),
           undo);
}

void LanguageTest::acceleratorsClashWithNone_data() {
  QTest::addColumn<int>("clicks");
  QTest::newRow("Russian") << 0;
  QTest::newRow("English") << 1;
}

// Every caption's accelerator, on every page, is one no other caption uses.
void LanguageTest::acceleratorsClashWithNone() {
  QFETCH(int, clicks);
  corvane::test::FormFixture fixture;
  fixture.form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&fixture.form));
  for (int i = 0; i < clicks; ++i)
    ClickLangPanel(fixture.form);
  // Maps each accelerator, in lower case, to the control that has it, so that a clash can name
  // both.
  QMap<QChar, QString> owners;
  // Searches the whole tree below the form, so controls on pages that are not in front count as
  // well.
  for (QWidget* control : fixture.form.findChildren<QWidget*>()) {
    QString text;
    if (auto* button = qobject_cast<QAbstractButton*>(control))
      text = button->text();
    else if (auto* label = qobject_cast<QLabel*>(control))
      text = label->text();
    // Needs a character after the "&", so reading amp + 1 stays inside the text. "c&orrect case"
    // gives amp = 1 and the key "o". A control that is neither button nor label has an empty text
    // here and is passed over.
    const qsizetype amp = text.indexOf(QRegularExpression("&[^&]"));
    if (amp < 0)
      continue;
    // Accelerators ignore case, so "P" and "p" would clash.
    const QChar key = text.at(amp + 1).toLower();
    QVERIFY2(!owners.contains(key),
             qPrintable(control->objectName() + " and " + owners.value(key)));
    owners.insert(key, control->objectName());
  }
  // Guards against passing on nothing: with no captions or no "&" found, the loop would report no
  // clash either.
  QVERIFY(owners.size() >= 10);
}

QTEST_MAIN(LanguageTest)
#include "LanguageTest.moc"
