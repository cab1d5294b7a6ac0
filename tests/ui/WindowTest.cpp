// The shown window: its first geometry, the splitters' rule, the Process button's place,
// the panel-buttons' bevel and the keyboard accelerators.
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>

#include "FormProbe.h"

using corvane::Panel;
using corvane::test::Control;

// Checks the window's layout and input handling on a form that is built, shown and exposed anew
// for each test and data row, so sizes, language and check marks changed by one row cannot reach
// the next. The helpers send mouse and key events straight to the widgets, and the tests then read
// sizes, bevels, options and focus back from the controls. Tests that resize the window let queued
// events run before they measure or drag, since both depend on a finished layout.
class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void firstGeometry();
  void splitterRefusesThinPanes_data();
  void splitterRefusesThinPanes();
  void processButtonKeepsToRightEdge_data();
  void processButtonKeepsToRightEdge();
  void grownWindowGivesRoomToListAndLog();
  void panelButtonBevel();
  void listPressMakesRowCurrentBeforeMarkToggles();
  void accelerators_data();
  void accelerators();

 private:
  // Set by init() and released by cleanup(), so Form() may be called only between the two.
  std::unique_ptr<corvane::test::FormFixture> fixture_;
  QWidget& Form() { return fixture_->form; }
};

namespace {

// A move carries no button of its own, only the ones still held in `buttons`; on release the
// caller passes NoButton there, because the left button is already up. sendEvent delivers at once,
// so the event can live on the stack.
void SendMouse(QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, local, target->mapToGlobal(local), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

// Drags the splitter's first handle so the pane after it would become `newSize` long.
void DragToSize(QSplitter* splitter, int newSize) {
  // handle(0) belongs to the first pane and stays hidden; handle(1) is the one between the two
  // panes.
  QSplitterHandle* handle = splitter->handle(1);
  const bool horizontal = splitter->orientation() == Qt::Horizontal;
  const int length = horizontal ? splitter->width() : splitter->height();
  // With a splitter 300 long and a handle of 6, asking for 100 puts the handle's start at 194,
  // leaving 194 before it and 100 after it.
  const int target = length - newSize - splitter->handleWidth();  // handle's new start
  const QPoint grab(2, 2);
  // The grab offset is added because the handle keeps its distance from the mouse while dragged.
  // The target is held in global coordinates since the handle itself moves.
  const QPoint to = splitter->mapToGlobal(horizontal ? QPoint(target + grab.x(), grab.y())
                                                     : QPoint(grab.x(), target + grab.y()));
  SendMouse(handle, QEvent::MouseButtonPress, grab, Qt::LeftButton);
  SendMouse(handle, QEvent::MouseMove, handle->mapFromGlobal(to), Qt::LeftButton);
  // Mapped afresh: after the move the handle may lie elsewhere, and the earlier local point would
  // then mean another place on the screen.
  SendMouse(handle, QEvent::MouseButtonRelease, handle->mapFromGlobal(to), Qt::NoButton);
}

// Alt plus a letter, Cyrillic ones included.
void AltKey(QWidget* window, int key) {
  // Qt's key code for a letter is the Unicode value of its capital, so the code also yields the
  // text: 0x0420 gives "р", Key_R gives "r".
  const QString text = QString(QChar(key)).toLower();
  QTest::sendKeyEvent(QTest::Click, window, Qt::Key(key), text, Qt::AltModifier);
}

// Measures the pane that DragToSize sizes, along the splitter's own direction.
int PaneSize(QSplitter* splitter) {
  return splitter->orientation() == Qt::Horizontal ? splitter->widget(1)->width()
                                                   : splitter->widget(1)->height();
}

}  // namespace

void WindowTest::init() {
  fixture_ = std::make_unique<corvane::test::FormFixture>();
  Form().show();
  QVERIFY(QTest::qWaitForWindowExposed(&Form()));
}

void WindowTest::cleanup() {
  fixture_.reset();
}

void WindowTest::firstGeometry() {
  QWidget& form = Form();
  QCOMPARE(form.size(), QSize(535, 364));
  // The heights add up to the window's: 281 for the pages, 7 for the handle, 57 for the log and 19
  // for the status bar make 364.
  QCOMPARE(Control(form, "PageControl")->height(), 281);
  QCOMPARE(Control<QSplitter>(form, "ProtoSplitter")->handleWidth(), 7);
  QCOMPARE(Control(form, "ProtoPanel")->height(), 57);
  QCOMPARE(Control(form, "StatusBar")->height(), 19);
  QCOMPARE(Control(form, "FilePanel")->width(), 280);
  QCOMPARE(Control<QSplitter>(form, "FileSplitter")->handleWidth(), 6);
  QCOMPARE(Control(form, "RecursePanel")->height(), 43);
  QCOMPARE(Control(form, "PathPanel")->height(), 17);
  QCOMPARE(Control(form, "ProcessPanel")->height(), 31);
  // The right edge is 202 + 76 = 278, two pixels short of the 280 wide file panel;
  // processButtonKeepsToRightEdge holds the button to that margin at other widths.
  QCOMPARE(Control(form, "ProcessBitBtn")->geometry(), QRect(202, 4, 76, 25));
  QCOMPARE(Control(form, "RecurseCheckBox")->pos(), QPoint(5, 5));
  QCOMPARE(Control(form, "AllCheckBox")->pos(), QPoint(129, 5));
  // The file list fills FieldPanel; AbortPanel lies above it.
  QCOMPARE(Control(form, "CheckListBox")->geometry(), Control(form, "FieldPanel")->contentsRect());
  QCOMPARE(Control(form, "AbortPanel")->geometry(), QRect(6, 10, 85, 22));
}

void WindowTest::splitterRefusesThinPanes_data() {
  QTest::addColumn<QString>("splitter");
  QTest::addColumn<int>("asked");
  QTest::addColumn<bool>("accepted");
  QTest::newRow("log 150") << "ProtoSplitter" << 150 << true;
  // 31 is the smallest size accepted and 30 the largest refused, for both splitters.
  QTest::newRow("log 31") << "ProtoSplitter" << 31 << true;
  QTest::newRow("log 30") << "ProtoSplitter" << 30 << false;
  QTest::newRow("log 3") << "ProtoSplitter" << 3 << false;
  QTest::newRow("file panel 100") << "FileSplitter" << 100 << true;
  QTest::newRow("file panel 31") << "FileSplitter" << 31 << true;
  QTest::newRow("file panel 30") << "FileSplitter" << 30 << false;
  QTest::newRow("file panel 0") << "FileSplitter" << 0 << false;
}

void WindowTest::splitterRefusesThinPanes() {
  QFETCH(QString, splitter);
  QFETCH(int, asked);
  QFETCH(bool, accepted);
  auto* split = Control<QSplitter>(Form(), splitter.toLatin1());
  const int before = PaneSize(split);
  DragToSize(split, asked);
  // A refused drag leaves the old size; the pane is not clamped to 31. Asking the log for 30 must
  // leave it as high as before.
  QCOMPARE(PaneSize(split), accepted ? asked : before);
}

void WindowTest::processButtonKeepsToRightEdge_data() {
  QTest::addColumn<QSize>("window");
  QTest::addColumn<int>("filePanel");  // 0: as it comes
  QTest::newRow("grown window") << QSize(800, 500) << 0;
  QTest::newRow("wider file panel") << QSize(800, 500) << 420;
  QTest::newRow("narrower file panel") << QSize(535, 364) << 150;
  QTest::newRow("window shrunk past the folder tree") << QSize(120, 300) << 0;
}

void WindowTest::processButtonKeepsToRightEdge() {
  QFETCH(QSize, window);
  QFETCH(int, filePanel);
  QWidget& form = Form();
  form.resize(window);
  // Lets pending layout work finish, because DragToSize computes its target from the splitter's
  // current length.
  QTest::qWait(0);
  if (filePanel > 0)
    DragToSize(Control<QSplitter>(form, "FileSplitter"), filePanel);
  QWidget* panel = Control(form, "ProcessPanel");
  QWidget* button = Control(form, "ProcessBitBtn");
  // Makes sure the drag was accepted; otherwise the position check below would pass at the old
  // width and prove nothing.
  if (filePanel > 0)
    QCOMPARE(panel->width(), filePanel);
  // For a panel 420 wide this gives 420 - 76 - 2 = 342, for one 150 wide it gives 72.
  QCOMPARE(button->x(), panel->width() - button->width() - 2);
  QCOMPARE(button->y(), 4);
}

// Twice the size: the file panel and the log grow with the window, the tree keeps its share.
void WindowTest::grownWindowGivesRoomToListAndLog() {
  QWidget& form = Form();
  form.resize(1070, 728);
  QTest::qWait(0);
  const int tree = Control(form, "DirPanel")->width(), files = Control(form, "FilePanel")->width();
  // The bounds are loose on purpose of the check: the file panel must at least double to 560 and
  // stay wider than the tree, while the exact split is left open.
  QVERIFY2(files >= 2 * 280 && tree >= 245 && tree < files,
           qPrintable(QString("tree %1, files %2").arg(tree).arg(files)));
  const int page = Control(form, "PageControl")->height(),
            log = Control(form, "ProtoPanel")->height();
  // 114 for the log and 281 for the pages come to 395 of the 728 available, so this fixes minimum
  // shares only. The message prints both sizes on failure.
  QVERIFY2(log >= 2 * 57 && page >= 281,
           qPrintable(QString("pages %1, log %2").arg(page).arg(log)));
}

void WindowTest::panelButtonBevel() {
  auto* lang = Control<Panel>(Form(), "LangPanel");
  Control<QTabWidget>(Form(), "PageControl")->setCurrentWidget(Control(Form(), "SetupTabSheet"));
  const QPoint middle = lang->rect().center();
  // Only the left button presses the panel in; the right one must leave it raised.
  QTest::mousePress(lang, Qt::RightButton, {}, middle);
  QCOMPARE(lang->GetBevel(), Panel::Bevel::Raised);
  QTest::mouseRelease(lang, Qt::RightButton, {}, middle);
  QTest::mousePress(lang, Qt::LeftButton, {}, middle);
  QCOMPARE(lang->GetBevel(), Panel::Bevel::Lowered);
  QTest::mouseRelease(lang, Qt::LeftButton, {}, middle);
  QCOMPARE(lang->GetBevel(), Panel::Bevel::Raised);
  QCOMPARE(fixture_->form.Options().Language, 1);  // the release inside was a click
  // A press that leaves the panel before its release is no click.
  QTest::mousePress(lang, Qt::LeftButton, {}, middle);
  // The point lies outside the panel in its own coordinates. Language staying at 1 is the proof
  // that no click happened, since a second click would have switched it away.
  QTest::mouseRelease(lang, Qt::LeftButton, {}, QPoint(-5, -5));
  QCOMPARE(lang->GetBevel(), Panel::Bevel::Raised);
  QCOMPARE(fixture_->form.Options().Language, 1);
}

void WindowTest::listPressMakesRowCurrentBeforeMarkToggles() {
  auto* list = Control<QListWidget>(Form(), "CheckListBox");
  for (const char* name : {"a.mp3", "b.mp3"}) {
    auto* item = new QListWidgetItem(QString::fromLatin1(name), list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  QStringList events;
  // Connected after the items are filled in, so that setting their first check state is not
  // recorded. The row's mark is noted at the moment it becomes current: 0 means still unchecked.
  connect(list, &QListWidget::currentRowChanged, [&](int row) {
    events << QStringLiteral("current %1, checked %2").arg(row).arg(list->item(row)->checkState());
  });
  connect(list, &QListWidget::itemChanged,
          [&](QListWidgetItem* item) { events << QStringLiteral("mark %1").arg(item->text()); });
  // The style alone knows where the check box is drawn, so it is asked with an option describing
  // row 1. HasCheckIndicator has to be set for the style to reserve room for the box.
  QStyleOptionViewItem option;
  option.initFrom(list);
  option.rect = list->visualItemRect(list->item(1));
  option.features = QStyleOptionViewItem::HasCheckIndicator;
  const QPoint box =
      list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list).center();
  // Item views take mouse input through their viewport, and visualItemRect uses the viewport's
  // coordinates too.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box);
  QCOMPARE(events, QStringList({"current 1, checked 0", "mark b.mp3"}));
  QCOMPARE(list->item(1)->checkState(), Qt::Checked);
  // Any button makes the row under it current.
  QTest::mouseClick(list->viewport(), Qt::RightButton, {},
                    list->visualItemRect(list->item(0)).center());
  QCOMPARE(list->currentRow(), 0);
}

void WindowTest::accelerators_data() {
  QTest::addColumn<int>("language");
  QTest::addColumn<QString>("box");
  QTest::addColumn<int>("key");
  // Language -1: the design-time captions; AllCheckBox has an accelerator only there.
  QTest::newRow("design all") << -1 << "AllCheckBox" << int(0x0412);     // В
  QTest::newRow("ru recurse") << 0 << "RecurseCheckBox" << int(0x0420);  // Р
  QTest::newRow("ru short") << 0 << "ShotNameCheckBox" << int(0x0422);   // Т
  QTest::newRow("en recurse") << 1 << "RecurseCheckBox" << int(Qt::Key_R);
  QTest::newRow("en short") << 1 << "ShotNameCheckBox" << int(Qt::Key_S);
}

void WindowTest::accelerators() {
  QFETCH(int, language);
  QFETCH(QString, box);
  QFETCH(int, key);
  corvane::TMainForm& form = fixture_->form;
  // With -1 no switch is made, so the captions stay as the form was built.
  if (language >= 0) {
    corvane::test::SwitchLanguage(form, language);
  }
  // Mnemonics are shortcuts and fire only in the active window, so activation is awaited before
  // the first key.
  QApplication::setActiveWindow(&form);
  QVERIFY(QTest::qWaitForWindowActive(&form));
  auto* check = Control<QCheckBox>(form, box.toLatin1());
  const bool before = check->isChecked();
  AltKey(&form, key);
  QTRY_COMPARE(check->isChecked(), !before);  // a mnemonic clicks with a short animation

  // The button and the label's buddy answer their accelerators as well.
  auto* process = Control<QPushButton>(form, "ProcessBitBtn");
  // A disabled button ignores its mnemonic, so it is enabled here by hand.
  process->setEnabled(true);
  QSignalSpy pressed(process, &QPushButton::clicked);
  // Languages -1 and 0 share the Cyrillic keys; only 1 uses the Latin ones.
  AltKey(&form, language == 1 ? Qt::Key_P : 0x041E);  // О
  QTRY_COMPARE(pressed.count(), 1);
  // A label's shortcut does not answer while its page is hidden, so the page is brought up before
  // the two buddy checks.
  Control<QTabWidget>(form, "PageControl")->setCurrentWidget(Control(form, "SetupTabSheet"));
  AltKey(&form, language == 1 ? Qt::Key_V : 0x041F);  // П
  QTRY_COMPARE(QApplication::focusWidget(), Control(form, "TagComboBox"));
  AltKey(&form, language == 1 ? Qt::Key_T : 0x0428);  // Ш
  QTRY_COMPARE(QApplication::focusWidget(), Control(form, "PatternEdit"));
}

QTEST_MAIN(WindowTest)
#include "WindowTest.moc"
