// The window's control tree as the form description builds it: names, kinds, places in the
// tree, design-time captions, visibility, enabled and checked states.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>

#include "FormProbe.h"

using corvane::test::CaptionOf;
using corvane::test::Control;

// Builds the form and compares its controls with expected values. Qt Test pairs controls() with
// controls_data() by the _data suffix and runs it once per table row, the row's tag naming the
// control to look up. The properties that fit no column are checked in designTimeProperties().
// Each run makes its own FormFixture, so the tests share no state and can run in any order.
class ControlTreeTest : public QObject {
  Q_OBJECT

 private slots:
  void controls_data();
  void controls();
  void designTimeProperties();
};

namespace {

// Held in an int column. NoMark belongs to rows that are not check boxes and makes controls() skip
// the state comparison.
enum Check { NoMark = -1, Unchecked = 0, Checked = 1 };
// Means that the caption is not compared. It differs from "", which requires an empty caption:
// DirPanel must have none, while DriveComboBox may show anything.
const QString kNoCaption = QStringLiteral("<none>");

}  // namespace

void ControlTreeTest::controls_data() {
  // Column names and types must agree with the QFETCH lines in controls(), and their order with
  // the << chain that fills each row.
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("inside");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<bool>("visible");
  QTest::addColumn<bool>("enabled");
  QTest::addColumn<int>("checked");

  // The initialisers are positional and the last three have defaults, so a plain row stops after
  // its caption. A row that gives a check state must spell out visible and enabled first, as
  // RecurseCheckBox does with true, true, Unchecked.
  struct Row {
    const char* name;
    const char* kind;
    // Some ancestor, not necessarily the direct parent; empty for the form itself, which has none
    // to check.
    const char* inside;
    QString caption;
    bool visible = true;
    bool enabled = true;
    int checked = NoMark;
  };
  const QString none = kNoCaption;
  const Row rows[] = {
      {"TMainForm", "corvane::TMainForm", "", "Corvane 2.1", false},  // app/ shows it
      {"ProtoSplitter", "corvane::Splitter", "TMainForm", none},
      {"PageControl", "QTabWidget", "ProtoSplitter", none},
      {"ProcessTabSheet", "QWidget", "PageControl", "Обработка"},
      {"DirPanel", "corvane::Panel", "ProcessTabSheet", ""},
      {"DiskPanel", "corvane::Panel", "DirPanel", ""},
      {"DriveComboBox", "corvane::DriveComboBox", "DiskPanel", none},
      {"DirectoryListBox", "corvane::DirectoryListBox", "DirPanel", none},
      {"FileSplitter", "corvane::Splitter", "ProcessTabSheet", none},
      {"FilePanel", "corvane::Panel", "FileSplitter", ""},
      {"RecursePanel", "corvane::Panel", "FilePanel", ""},
      {"RecurseCheckBox", "QCheckBox", "RecursePanel", "&рекурсивно", true, true, Unchecked},
      {"AllCheckBox", "QCheckBox", "RecursePanel", "&все", true, true, Unchecked},
      {"PathPanel", "corvane::Panel", "RecursePanel", "C:\\"},
      {"FieldPanel", "corvane::Panel", "FilePanel", ""},
      {"AbortPanel", "corvane::PanelButton", "FieldPanel", "Прервать", false},
      {"CheckListBox", "QListWidget", "FieldPanel", none},
      {"ProcessPanel", "corvane::Panel", "FilePanel", ""},
      {"ShotNameCheckBox", "QCheckBox", "ProcessPanel", "&только короткие", true, true, Checked},
      {"ProcessBitBtn", "QPushButton", "ProcessPanel", "&Обработать", true, false},
      {"SetupTabSheet", "QWidget", "PageControl", "Настройки"},
      {"NameGenGroupBox", "QGroupBox", "SetupTabSheet", "Генерация имени"},
      {"TagLabel", "QLabel", "NameGenGroupBox", "&порядок просмотра тэгов"},
      {"TagComboBox", "QComboBox", "NameGenGroupBox", none},
      {"NumCheckBox", "QCheckBox", "NameGenGroupBox", "&нумерация", true, true, Checked},
      {"TagNumCheckBox", "QCheckBox", "NameGenGroupBox", "- &брать из тэгов", true, true,
       Unchecked},
      {"AddAuthorCheckBox", "QCheckBox", "NameGenGroupBox", "&добавлять автора", true, true,
       Unchecked},
      {"SubDirCheckBox", "QCheckBox", "NameGenGroupBox", "= и&мя каталога", true, true, Unchecked},
      {"CaseCheckBox", "QCheckBox", "NameGenGroupBox", "&исправить буквы", true, true, Unchecked},
      {"Id3v24CheckBox", "QCheckBox", "NameGenGroupBox", "читать теги ID3v2 целиком (2.2-2.4)",
       true, true, Unchecked},
      {"DirExStaticText", "QLabel", "NameGenGroupBox", "C:\\Music\\best Metallica\\"},
      {"ExampleLabel", "QLabel", "NameGenGroupBox", "Пример"},
      {"ExampleEdit", "QLineEdit", "NameGenGroupBox", none},
      {"SingleByteLabel", "QLabel", "SetupTabSheet", "однобайтовый текст т&эгов"},
      {"SingleByteComboBox", "QComboBox", "SetupTabSheet", none},
      {"PatternLabel", "QLabel", "SetupTabSheet", "&шаблон имени"},
      {"PatternEdit", "QLineEdit", "SetupTabSheet", none},
      {"PatternFieldsButton", "QToolButton", "SetupTabSheet", "%"},
      {"SkipUnreadableCheckBox", "QCheckBox", "SetupTabSheet", "пропускать нечитаемые &файлы", true,
       true, Unchecked},
      {"LangPanel", "corvane::PanelButton", "SetupTabSheet", "Switch to English"},
      {"ClearLogPanel", "corvane::PanelButton", "SetupTabSheet", "Очистить лог"},
      {"AboutTabSheet", "QWidget", "PageControl", "О программе"},
      {"LogoImage", "QLabel", "AboutTabSheet", ""},
      {"NameLabel", "QLabel", "AboutTabSheet", "Corvane 2.1"},
      {"FirmLabel", "QLabel", "AboutTabSheet", none},
      {"AuthorLabel", "QLabel", "AboutTabSheet", none},
      {"UrlLabel", "corvane::LinkLabel", "AboutTabSheet", none},
      {"MailLabel", "corvane::LinkLabel", "AboutTabSheet", none},
      {"ReadmePanel", "corvane::PanelButton", "AboutTabSheet", "Прочти это"},
      {"ProtoPanel", "corvane::Panel", "ProtoSplitter", ""},
      {"ProtoListBox", "QListView", "ProtoPanel", none},
      {"StatusBar", "QStatusBar", "TMainForm", none},
  };
  // The name goes in as the data tag instead of a column, which also makes a failure report say
  // which control is wrong.
  for (const Row& row : rows)
    QTest::newRow(row.name) << row.kind << row.inside << row.caption << row.visible << row.enabled
                            << row.checked;
}

void ControlTreeTest::controls() {
  QFETCH(QString, kind);
  QFETCH(QString, inside);
  QFETCH(QString, caption);
  QFETCH(bool, visible);
  QFETCH(bool, enabled);
  QFETCH(int, checked);
  corvane::test::FormFixture fixture;
  QWidget& form = fixture.form;
  const char* name = QTest::currentDataTag();
  QWidget* control = Control(form, name);

  QCOMPARE(control->objectName(), QString::fromLatin1(name));
  // A base class passes too, so "QWidget" for the tab sheets accepts any widget, and the message
  // prints the actual class.
  QVERIFY2(control->inherits(kind.toLatin1()), control->metaObject()->className());
  if (!inside.isEmpty()) {
    QWidget* ancestor = Control(form, inside.toLatin1());
    // Holds at any depth. A comparison with parentWidget() would fail for the tab sheets, because
    // QTabWidget keeps its pages in an inner stack.
    QVERIFY2(ancestor->isAncestorOf(control), qPrintable(inside));
  }
  if (caption != kNoCaption)
    QCOMPARE(CaptionOf(form, name), caption);
  auto* pages = Control<QTabWidget>(form, "PageControl");
  const int page = pages->indexOf(control);
  // The tab widget hides the pages that are not current, so a page is judged by its tab; indexOf()
  // gives -1 for other controls. For those isHidden() reports the control's own state, whereas
  // isVisible() would be false for everything in a form not yet shown.
  QCOMPARE(page >= 0 ? pages->isTabVisible(page) : !control->isHidden(), visible);
  // A disabled parent disables its children, so an expected true covers the ancestors as well.
  QCOMPARE(control->isEnabled(), enabled);
  // The cast gives null for anything but a check box, so only QCheckBox rows may carry a state;
  // the kind check above has already ended the test for a control of another class.
  if (checked != NoMark)
    QCOMPARE(qobject_cast<QCheckBox*>(control)->isChecked(), checked == Checked);
}

void ControlTreeTest::designTimeProperties() {
  corvane::test::FormFixture fixture;
  QWidget& form = fixture.form;
  QCOMPARE(Control<QTabWidget>(form, "PageControl")->currentWidget(),
           Control(form, "ProcessTabSheet"));
  auto* tags = Control<QComboBox>(form, "TagComboBox");
  QCOMPARE(tags->count(), 2);
  QCOMPARE(tags->itemText(0), QStringLiteral("ID3v1, ID3v2"));
  QCOMPARE(tags->itemText(1), QStringLiteral("ID3v2, ID3v1"));
  QCOMPARE(tags->currentIndex(), 0);
  QVERIFY(!Control<QLabel>(form, "LogoImage")->pixmap().isNull());
  auto* example = Control<QLineEdit>(form, "ExampleEdit");
  QVERIFY(example->isReadOnly());
  QCOMPARE(example->focusPolicy(), Qt::NoFocus);
  QCOMPARE(Control(form, "ProtoListBox")->focusPolicy(), Qt::NoFocus);
  // The buddy is what lets the label's & shortcut move the focus to the combo box.
  QCOMPARE(Control<QLabel>(form, "TagLabel")->buddy(), Control(form, "TagComboBox"));
  QCOMPARE(Control(form, "UrlLabel")->cursor().shape(), Qt::PointingHandCursor);
  QCOMPARE(Control(form, "MailLabel")->cursor().shape(), Qt::PointingHandCursor);
  // alignment() may carry vertical flags too; the mask drops them, so left with vertical centring
  // still equals AlignLeft.
  QCOMPARE(Control<corvane::Panel>(form, "PathPanel")->alignment() & Qt::AlignHorizontal_Mask,
           Qt::AlignLeft);
  // These are the table's PanelButton rows, read here through their base Panel. A new button has
  // to be added to both lists.
  for (const char* button : {"AbortPanel", "LangPanel", "ClearLogPanel", "ReadmePanel"})
    QCOMPARE(Control<corvane::Panel>(form, button)->GetBevel(), corvane::Panel::Bevel::Raised);
}

// Supplies main() with the QApplication that widgets need. The moc include follows because the
// Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(ControlTreeTest)
#include "ControlTreeTest.moc"
