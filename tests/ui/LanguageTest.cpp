// The language switch: a click switches and sets the 19 captions, a call without a sender
// only sets them, and two clicks come back to the table's Russian texts.
#include "FormProbe.h"

using corvane::test::CaptionOf;
using corvane::test::Control;

class LanguageTest : public QObject {
  Q_OBJECT

 private slots:
  void captions_data();
  void captions();
  void callWithoutSenderKeepsLanguage_data();
  void callWithoutSenderKeepsLanguage();
};

namespace {

struct Captions {
  const char* control;
  const char* russian;
  const char* english;
};

// The table's texts, as the switch sets them.
const Captions kSwitched[] = {
    {"ProcessBitBtn", "&Обработать", "&Process"},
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
};

void ClickLangPanel(corvane::TMainForm& form) {
  Control<QTabWidget>(form, "PageControl")->setCurrentWidget(Control(form, "SetupTabSheet"));
  QTest::mouseClick(Control(form, "LangPanel"), Qt::LeftButton);
}

}  // namespace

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
  fixture.form.Options().Language = language;
  fixture.form.LangPanelClick(false);
  QCOMPARE(fixture.form.Options().Language, language);
  for (const Captions& row : kSwitched)
    QCOMPARE(CaptionOf(fixture.form, row.control),
             QString::fromUtf8(language == 1 ? row.english : row.russian));
}

QTEST_MAIN(LanguageTest)
#include "LanguageTest.moc"
