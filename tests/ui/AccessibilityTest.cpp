// The window as assistive technology reads it: every control a person can click is found by
// its caption and pressed through its action with the effect of a click, in both languages;
// the state texts are read as shown; Tab reaches every control in reading order and shows
// where the focus is.
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTabBar>
#include <QTimer>
#include <functional>

#include "FolderProbe.h"
#include "ui/AboutInfo.h"
#include "ui/LinkLabel.h"
#include "ui/UrlOpener.h"

using corvane::TMainForm;
using corvane::test::CaptionOf;
using corvane::test::Control;
using Role = QAccessible::Role;

// Each test works on a form of its own. What they share is the recording opener set by init, the
// addresses it has collected and an optional hook that runs while an address is being opened.
// Controls are mostly reached through their accessible interfaces, and the effect is then checked
// on the form.
class AccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  // The opener captures this, so it is removed after each test or data row, failed ones included.
  void cleanup() { corvane::SetUrlOpener({}); }
  void captionsInBothLanguages_data();
  void captionsInBothLanguages();
  void everyClickableControlHasNameAndAction();
  void pressActsAsClick_data();
  void pressActsAsClick();
  void abortStopsScan_data();
  void abortStopsScan();
  void stateTexts();
  void tabOrder_data();
  void tabOrder();
  void keysPress();

 private:
  QList<QUrl> opened_;
  // Called from inside the opener, while the press that caused it is still being handled. It may
  // hold references to a test's locals, so init clears it before the next row.
  std::function<void()> onOpen_;
};

namespace {

QAccessibleInterface* Of(QObject* object) {
  return QAccessible::queryAccessibleInterface(object);
}

// Walks the tree depth first from the node itself and collects every match, so that Find can tell
// a unique control from a repeated one. The name has to match exactly, leading blanks included. A
// null child is skipped.
QList<QAccessibleInterface*> Matching(QAccessibleInterface* node, int role, const QString& name) {
  QList<QAccessibleInterface*> found;
  if (node->role() == role && node->text(QAccessible::Name) == name)
    found << node;
  for (int i = 0; i < node->childCount(); ++i) {
    if (QAccessibleInterface* child = node->child(i))
      found << Matching(child, role, name);
  }
  return found;
}

// The one control of the window's accessible tree with this role and name, or null.
QAccessibleInterface* Find(QWidget& form, int role, const QString& name) {
  const QList<QAccessibleInterface*> found = Matching(Of(&form), role, name);
  // None and several are both treated as a miss: two controls with the same role and name could
  // not be told apart by a listener.
  if (found.size() != 1)
    qWarning("%d controls of role %d named \"%s\"", int(found.size()), role, qPrintable(name));
  return found.size() == 1 ? found.front() : nullptr;
}

// False for a null control and for one without a press action, so the result of Find can be passed
// in unchecked. doAction reports nothing back, so true means only that the press was asked for;
// callers check the effect themselves.
[[nodiscard]] bool Press(QAccessibleInterface* control) {
  QAccessibleActionInterface* actions = control ? control->actionInterface() : nullptr;
  if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
    return false;
  actions->doAction(QAccessibleActionInterface::pressAction());
  return true;
}

// Switches the window to `language` through the switch's own press action.
[[nodiscard]] bool UseLanguage(TMainForm& form, int language) {
  // The press flips between the two languages, so it is left out when the wanted one is already
  // set.
  if (form.Options().Language == language)
    return true;
  return Press(Of(Control(form, "LangPanel"))) && form.Options().Language == language;
}

}  // namespace

void AccessibilityTest::init() {
  opened_.clear();
  onOpen_ = nullptr;
  corvane::SetUrlOpener([this](const QUrl& url) {
    opened_ << url;
    if (onOpen_)
      onOpen_();
  });
}

void AccessibilityTest::captionsInBothLanguages_data() {
  QTest::addColumn<int>("role");
  QTest::addColumn<QString>("russian");
  QTest::addColumn<QString>("english");
  QTest::addColumn<QString>("control");
  struct Row {
    const char* control;
    Role role;
    const char* russian;
    const char* english;
  };
  const QString tabs = QStringLiteral("qt_tabwidget_tabbar");
  // Captions are compared letter for letter, so each is spelt and spaced as the form shows it. The
  // language switch has an English caption in both columns; only the language it names changes.
  // The three tabs share one object name because the object found for them is their tab bar.
  const Row rows[] = {
      {"AbortPanel", Role::Button, "Прервать", "Abort"},
      {"LangPanel", Role::Button, "Switch to English", "Switch to Russian"},
      {"ClearLogPanel", Role::Button, "Очистить лог", "Clear log"},
      {"ReadmePanel", Role::Button, "Прочти это", "Read this"},
      {"UrlLabel", Role::Link, corvane::kAboutUrl, corvane::kAboutUrl},
      {"MailLabel", Role::Link, corvane::kAboutMail, corvane::kAboutMail},
      {"ProcessBitBtn", Role::Button, "Обработать", "Process"},
      {"RecurseCheckBox", Role::CheckBox, "рекурсивно", "recurcive"},
      {"AllCheckBox", Role::CheckBox, "все", "all"},
      {"ShotNameCheckBox", Role::CheckBox, "только короткие", "shot name only"},
      {"NumCheckBox", Role::CheckBox, "нумерация", "numbered"},
      {"TagNumCheckBox", Role::CheckBox, "- брать из тэгов", " - get from tags"},
      {"AddAuthorCheckBox", Role::CheckBox, "добавлять автора", "add author"},
      {"SubDirCheckBox", Role::CheckBox, " = имя каталога", " = directory name"},
      {"CaseCheckBox", Role::CheckBox, "исправить буквы", "correct case"},
      {"qt_tabwidget_tabbar", Role::PageTab, "Обработка", "Processing"},
      {"qt_tabwidget_tabbar", Role::PageTab, "Настройки", "Setup"},
      {"qt_tabwidget_tabbar", Role::PageTab, "О программе", "About"},
  };
  for (const Row& row : rows)
    QTest::addRow("%s %s", row.control, row.english)
        << int(row.role) << QString(row.russian) << QString(row.english) << QString(row.control);
}

// Found by role and caption alone; the English pass goes through the switch's action and back,
// so the names follow every switch.
void AccessibilityTest::captionsInBothLanguages() {
  QFETCH(int, role);
  QFETCH(QString, russian);
  QFETCH(QString, english);
  QFETCH(QString, control);
  corvane::test::FormFixture fixture;
  TMainForm& form = fixture.form;
  for (int language : {1, 0}) {
    QVERIFY(UseLanguage(form, language));
    QAccessibleInterface* found = Find(form, role, language == 0 ? russian : english);
    QVERIFY2(found, language == 0 ? "Russian" : "English");
    // A tab has no object of its own; its tab bar has.
    const QObject* owner = found->object() ? found->object() : found->parent()->object();
    // The object name ties the caption to the intended control; without this check the right
    // caption on the wrong widget would pass.
    QCOMPARE(owner->objectName(), control);
  }
}

// Also holds for a control added later: a button, a panel-button or a link without a name, or
// enabled without a press, is a control assistive technology cannot use.
void AccessibilityTest::everyClickableControlHasNameAndAction() {
  corvane::test::FormFixture fixture;
  int seen = 0;
  for (QWidget* control : fixture.form.findChildren<QWidget*>()) {
    const bool pressable = qobject_cast<QAbstractButton*>(control) ||
                           qobject_cast<corvane::PanelButton*>(control) ||
                           qobject_cast<corvane::LinkLabel*>(control);
    if (!pressable)
      continue;
    ++seen;
    QAccessibleInterface* iface = Of(control);
    const QByteArray what =
        control->objectName().toUtf8() + " " + control->metaObject()->className();
    QVERIFY2(!iface->text(QAccessible::Name).isEmpty(), what);
    QVERIFY2(iface->actionInterface(), what);
    const QStringList actions = iface->actionInterface()->actionNames();
    const bool presses = actions.contains(QAccessibleActionInterface::pressAction()) ||
                         actions.contains(QAccessibleActionInterface::toggleAction());
    // Checked both ways: an enabled control must offer the action and a disabled one must not, so
    // that a greyed button is not announced as pressable.
    QVERIFY2(presses == control->isEnabled(), what + " " + actions.join(',').toUtf8());
    // QAbstractButton is left out because a check box rightly has a role of its own; the panels
    // and links must be one of these two.
    if (!qobject_cast<QAbstractButton*>(control))
      QVERIFY2(iface->role() == Role::Button || iface->role() == Role::Link, what);
  }
  // A lower bound, so added controls need no change here, while a search that finds too few cannot
  // pass unnoticed.
  QVERIFY(seen >= 17);
}

void AccessibilityTest::pressActsAsClick_data() {
  QTest::addColumn<int>("language");
  QTest::addColumn<int>("role");
  QTest::addColumn<QString>("caption");
  // Five controls in two languages make ten rows. The caption is the one shown in the row's
  // language, because the test switches first and looks the control up afterwards.
  for (int language : {0, 1}) {
    const bool ru = language == 0;
    const char* tag = ru ? "Russian" : "English";
    QTest::addRow("%s language switch", tag)
        << language << int(Role::Button) << QString(ru ? "Switch to English" : "Switch to Russian");
    QTest::addRow("%s clear log", tag)
        << language << int(Role::Button) << QString(ru ? "Очистить лог" : "Clear log");
    QTest::addRow("%s read-me", tag)
        << language << int(Role::Button) << QString(ru ? "Прочти это" : "Read this");
    QTest::addRow("%s web site", tag) << language << int(Role::Link) << QString(corvane::kAboutUrl);
    QTest::addRow("%s mail", tag) << language << int(Role::Link) << QString(corvane::kAboutMail);
  }
}

void AccessibilityTest::pressActsAsClick() {
  QFETCH(int, language);
  QFETCH(int, role);
  QFETCH(QString, caption);
  corvane::test::FormFixture fixture;
  TMainForm& form = fixture.form;
  QVERIFY(UseLanguage(form, language));
  // Two lines give the clear-log press something to remove and show that the other presses leave
  // the log alone.
  form.SetLogLines({"one", "two"});
  QAccessibleInterface* control = Find(form, role, caption);
  QVERIFY(control);
  // While the handler runs the panel looks pressed, as under the mouse.
  QList<bool> pressedWhileOpening;
  // Only a press that opens an address gets here; for the language and log buttons the list stays
  // empty.
  onOpen_ = [&] { pressedWhileOpening << control->state().pressed; };
  QVERIFY(Press(control));

  // The control was found by its caption, so its object name now decides which effect to expect; a
  // name outside the five fails.
  const QString name = control->object()->objectName();
  const QString side = QDir(fixture.side.path()).absolutePath();
  if (name == "LangPanel") {
    QCOMPARE(form.Options().Language, 1 - language);
    // The caption has to change with the language, so the control is looked up again under its new
    // name.
    QVERIFY(Find(form, role, language == 0 ? "Switch to Russian" : "Switch to English"));
    QVERIFY(opened_.isEmpty());
  } else if (name == "ClearLogPanel") {
    QVERIFY(form.LogLines().empty());
    QVERIFY(opened_.isEmpty());
  } else if (name == "ReadmePanel") {
    const QString file = language == 0 ? "ReadMeRus.txt" : "ReadMeEng.txt";
    QCOMPARE(opened_, QList<QUrl>{QUrl::fromLocalFile(side + '/' + file)});
    QCOMPARE(pressedWhileOpening, QList<bool>{true});
  } else if (name == "UrlLabel") {
    QCOMPARE(opened_, QList<QUrl>{QUrl(corvane::kAboutUrl)});
  } else if (name == "MailLabel") {
    QCOMPARE(opened_.size(), 1);
    QCOMPARE(opened_.front().toEncoded(),
             QByteArray("mailto:corvane@example.org?subject=Corvane%202.1"));
  } else {
    QFAIL(qPrintable("unexpected control " + name));
  }
  // Two truth values are compared: for LangPanel the language must differ from the row's, for the
  // other controls it must be unchanged.
  QCOMPARE(form.Options().Language == language, name != "LangPanel");
  QVERIFY(!control->state().pressed);  // raised again after the press
  if (name != "ClearLogPanel")
    QCOMPARE(form.LogLines().size(), std::size_t{2});
}

void AccessibilityTest::abortStopsScan_data() {
  QTest::addColumn<int>("language");
  QTest::addColumn<QString>("abort");
  QTest::addColumn<QString>("failed");
  QTest::newRow("Russian") << 0 << "Прервать"
                           << "Сбой при поиске";
  QTest::newRow("English") << 1 << "Abort"
                           << "Error in search";
}

// Stops a scan from inside itself. The files are in place and the folder is open before scanning
// begins; clearing the box then starts the scan within the SetBox call, and the timer presses the
// button while that call is still running.
void AccessibilityTest::abortStopsScan() {
  QFETCH(int, language);
  QFETCH(QString, abort);
  QFETCH(QString, failed);
  corvane::test::FolderFixture f;
  for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
    f.Add(name, corvane::test::Mp3("Song", "Artist"));
  QVERIFY(UseLanguage(f.form, language));
  // Ticked first, so that opening the folder does not start a scan before the timer is ready.
  f.SetBox("AllCheckBox", true);
  f.OpenMusic();

  bool shownAndPressed = false;
  auto* timer = new QTimer(this);
  // Interval 0 fires whenever messages are handled, so the button is looked for again each time
  // until it can be seen.
  timer->setInterval(0);
  connect(timer, &QTimer::timeout, [&] {  // runs inside the scan, which lets messages run
    QAccessibleInterface* button = Find(f.form, Role::Button, abort);
    if (!button || button->state().invisible)
      return;
    // Stopped before pressing, so that messages handled during the press cannot bring a second
    // one.
    timer->stop();
    shownAndPressed = Press(button);
  });
  timer->start();
  f.SetBox("AllCheckBox", false);  // list mode: the folder is scanned
  // The callback refers to locals of this test, so the timer must not outlive them.
  delete timer;

  QVERIFY(shownAndPressed);
  QCOMPARE(f.Status(), failed);
  QVERIFY(f.List()->isHidden());
  QVERIFY(Of(Control(f.form, "AbortPanel"))->state().invisible);
}

// The path, the status text and the preview are read as they are shown, and a change of them
// is announced.
void AccessibilityTest::stateTexts() {
  corvane::test::FolderFixture f;
  f.OpenMusic();
  f.SetBox("AllCheckBox", true);
  // The interfaces in this test are fetched once and read again after a change, so their texts
  // must come from the live control and not from a copy taken at the start.
  QAccessibleInterface* path = Of(Control(f.form, "PathPanel"));
  QCOMPARE(path->role(), Role::StaticText);
  QCOMPARE(path->text(QAccessible::Name), f.MusicPath() + '/');
  QAccessibleInterface* field = Of(Control(f.form, "FieldPanel"));
  QCOMPARE(field->text(QAccessible::Name), QStringLiteral("Все файлы в этом каталоге!"));
  f.SetBox("RecurseCheckBox", true);
  QCOMPARE(field->text(QAccessible::Name), QStringLiteral("Все вложенные папки!!!"));

  QAccessibleInterface* sample = Of(Control(f.form, "ExampleEdit"));
  QCOMPARE(sample->text(QAccessible::Name), QStringLiteral("Пример"));
  QCOMPARE(sample->text(QAccessible::Value), QStringLiteral("01 - Jump in the fire.mp3"));
  for (const char* box : {"AddAuthorCheckBox", "SubDirCheckBox"}) {
    QAccessibleInterface* check = Of(Control(f.form, box));
    check->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  }
  // With both boxes on, the folder name "best Metallica" stands in the author's place, between the
  // number and the title.
  QCOMPARE(sample->text(QAccessible::Value),
           QStringLiteral("01 - best Metallica - Jump in the fire.mp3"));
  QAccessibleInterface* folder = Of(Control(f.form, "DirExStaticText"));
  QCOMPARE(folder->role(), Role::StaticText);
  QCOMPARE(folder->text(QAccessible::Name), QStringLiteral("C:\\Music\\best Metallica\\"));
  // The tag order box is read with its caption, as the label of a box that names its value.
  QAccessibleInterface* caption = nullptr;
  // A box can have several relations, so the one whose object is TagLabel is picked; caption stays
  // null if there is none.
  for (const auto& [label, relation] :
       Of(Control(f.form, "TagComboBox"))->relations(QAccessible::Label)) {
    if (label->object() == Control(f.form, "TagLabel"))
      caption = label;
  }
  QVERIFY(caption);
  QCOMPARE(caption->text(QAccessible::Name), QStringLiteral("порядок просмотра тэгов"));

  QVERIFY(UseLanguage(f.form, 1));
  QCOMPARE(sample->text(QAccessible::Name), QStringLiteral("Example"));
  QCOMPARE(caption->text(QAccessible::Name), QStringLiteral("tag viewing order"));
}

void AccessibilityTest::tabOrder_data() {
  QTest::addColumn<QString>("page");
  QTest::addColumn<QStringList>("order");  // after the page's tab, in this order
  QTest::newRow("processing") << "ProcessTabSheet"
                              << QStringList{"DriveComboBox",   "DirectoryListBox",
                                             "RecurseCheckBox", "AllCheckBox",
                                             "CheckListBox",    "ShotNameCheckBox",
                                             "PreviewBitBtn",   "ProcessBitBtn"};
  QTest::newRow("options")
      << "SetupTabSheet"
      << QStringList{
             "TagComboBox",   "NumCheckBox",       "TagNumCheckBox",         "AddAuthorCheckBox",
             "CaseCheckBox",  "Id3v24CheckBox",    "SkipUnreadableCheckBox", "LangPanel",
             "ClearLogPanel", "SingleByteComboBox"};
  QTest::newRow("about") << "AboutTabSheet" << QStringList{"UrlLabel", "MailLabel", "ReadmePanel"};
}

// From the page's tab, Tab goes once round every control of the page that takes the focus by
// Tab (the listed ones in their order, any other in between) and back to the tab. A
// panel-button or a link that has the focus looks different from one that has not.
void AccessibilityTest::tabOrder() {
  QFETCH(QString, page);
  QFETCH(QStringList, order);
  corvane::test::FolderFixture f;
  f.Add("a.mp3", corvane::test::Mp3("Song", "Artist"));
  f.OpenMusic();
  f.ClickMark(0);  // Process enabled
  auto* pages = Control<QTabWidget>(f.form, "PageControl");
  QWidget* sheet = Control(f.form, page.toLatin1());
  pages->setCurrentWidget(sheet);
  // Keyboard focus needs an active window, so the test waits for that before it sets the focus.
  f.form.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&f.form));
  QTabBar* tabs = pages->tabBar();
  tabs->setFocus(Qt::TabFocusReason);

  QStringList stops;
  QMap<QString, QImage> unfocused;
  // The expected stops are read from the page itself: shown, enabled and with the Tab bit in the
  // focus policy. Each is photographed now, while the focus is still on the tab bar.
  for (QWidget* control : sheet->findChildren<QWidget*>()) {
    if (control->isVisible() && control->isEnabled() && (control->focusPolicy() & Qt::TabFocus)) {
      stops << control->objectName();
      unfocused[control->objectName()] = control->grab().toImage();
    }
  }
  QStringList reached;
  // One press more than there are stops: three stops take three presses, and a fourth leads back
  // to the tab bar. The bound ends the loop if the focus never returns, and the check after it
  // then fails.
  for (int step = 0; step <= stops.size(); ++step) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    if (focus == tabs)
      break;
    reached << focus->objectName();
    if (qobject_cast<corvane::PanelButton*>(focus) || qobject_cast<corvane::LinkLabel*>(focus))
      QVERIFY2(focus->grab().toImage() != unfocused[focus->objectName()], "no focus shown");
  }
  QCOMPARE(QApplication::focusWidget(), tabs);
  // Unlisted stops are dropped, so only the relative order of the listed ones counts; a listed one
  // that was missed or reached twice makes the lists differ.
  QStringList inOrder;
  for (const QString& name : reached) {
    if (order.contains(name))
      inOrder << name;
  }
  QCOMPARE(inOrder, order);
  // Sorted, the two lists show whether each stop was reached exactly once, wherever it stands in
  // the order.
  reached.sort();
  stops.sort();
  QCOMPARE(reached, stops);
}

// With the focus on it, Space presses a panel-button (down, then up) and Return a link.
void AccessibilityTest::keysPress() {
  corvane::test::FormFixture fixture;
  TMainForm& form = fixture.form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  const int language = form.Options().Language;
  auto* pages = Control<QTabWidget>(form, "PageControl");
  pages->setCurrentWidget(Control(form, "SetupTabSheet"));
  auto* lang = Control<corvane::PanelButton>(form, "LangPanel");
  // Space going down only lowers the panel and the language changes on release, so the two halves
  // are sent and checked apart.
  QTest::keyPress(lang, Qt::Key_Space);
  QCOMPARE(lang->GetBevel(), corvane::Panel::Bevel::Lowered);
  QCOMPARE(form.Options().Language, language);
  QTest::keyRelease(lang, Qt::Key_Space);
  QCOMPARE(lang->GetBevel(), corvane::Panel::Bevel::Raised);
  QCOMPARE(form.Options().Language, 1 - language);

  pages->setCurrentWidget(Control(form, "AboutTabSheet"));
  QTest::keyClick(Control(form, "UrlLabel"), Qt::Key_Return);
  // Enter works on a panel-button too, and the second address comes from here.
  QTest::keyClick(Control(form, "ReadmePanel"), Qt::Key_Enter);
  QCOMPARE(opened_.size(), 2);
  // The link was used first, so its address is in front; the read-me's address is only counted.
  QCOMPARE(opened_.front(), QUrl(corvane::kAboutUrl));
}

QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
