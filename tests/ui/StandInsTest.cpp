// The stand-ins for the file-system controls and the window's start-up events.
#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "ui/DirectoryListBox.h"
#include "ui/DriveComboBox.h"
#include "ui/Volumes.h"
#include "ui/WindowLifecycle.h"

using corvane::DirectoryListBox;

// Drives the folder tree, the drive picker and the lifecycle hook on their own, without the main
// window. The tests build their own widgets and temporary folders and share no state, so they can
// run in any order. Signal spies are attached after the starting folder or drive is set, so they
// count just the changes a test provokes. Refused and repeated requests have to leave that count
// at zero.
class StandInsTest : public QObject {
  Q_OBJECT

 private slots:
  void folderTreeShowsAncestorsAndSortedSubfolders();
  void folderTreePaths_data();
  void folderTreePaths();
  void folderTreeRefusesMissingFolder();
  void folderTreeOpensOnDoubleClickAndEnter();
  void drivePicker();
  void lifecycleOrder();
};

namespace {

// Keeps the row order, so comparing the result checks sorting as well as content.
QStringList Rows(const QListWidget& list) {
  QStringList rows;
  for (int i = 0; i < list.count(); ++i)
    rows << list.item(i)->text();
  return rows;
}

// Sent directly: QTest's double click does not reach item views on every platform plugin.
void DoubleClick(QWidget* target, QPoint at) {
  const QPoint global = target->mapToGlobal(at);
  // A double click arrives as press, release, double-click, release: the second press is replaced
  // by the double-click event.
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                            QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
    // The held buttons describe the state after the event, so a release reports none, while the
    // button that caused it is still the left one.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, at, global, Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  }
}

}  // namespace

void StandInsTest::folderTreeShowsAncestorsAndSortedSubfolders() {
  QTemporaryDir temp;
  QDir root(temp.path());
  // Created out of order, with a hidden folder that must not show up among the rows.
  for (const char* name : {"beta", "Alpha", "gamma", ".hidden"})
    QVERIFY(root.mkpath(QString::fromLatin1("top/") + name));
  // Opening for writing creates the file; a plain file must not be listed beside the subfolders.
  QFile file(root.filePath("top/file.mp3"));
  QVERIFY(file.open(QIODevice::WriteOnly));
  DirectoryListBox tree;
  QVERIFY(tree.SetDirectory(root.filePath("top")));

  QStringList expected = QDir::cleanPath(root.filePath("top")).split('/', Qt::SkipEmptyParts);
  // Counted before the root row is prepended, so it equals the current folder's row: /tmp/x/top
  // gives 3 parts, and with "/" at row 0, "top" is at row 3.
  const int ancestors = static_cast<int>(expected.size());
  expected.prepend(QStringLiteral("/"));
  expected << "Alpha"
           << "beta"
           << "gamma";
  QCOMPARE(Rows(tree), expected);
  QCOMPARE(tree.currentRow(), ancestors);  // the current folder is the selected row
}

void StandInsTest::folderTreePaths_data() {
  QTest::addColumn<QString>("asked");
  QTest::addColumn<QString>("reported");
  QTest::newRow("root keeps its slash") << "/"
                                        << "/";
  // This row and the next need /usr and /usr/lib to exist, because a missing folder is refused.
  QTest::newRow("no trailing slash") << "/usr/"
                                     << "/usr";
  QTest::newRow("dots resolved") << "/usr/../usr/./lib"
                                 << "/usr/lib";
}

void StandInsTest::folderTreePaths() {
  QFETCH(QString, asked);
  QFETCH(QString, reported);
  DirectoryListBox tree;
  QVERIFY(tree.SetDirectory(asked));
  QCOMPARE(tree.Directory(), reported);
}

void StandInsTest::folderTreeRefusesMissingFolder() {
  QTemporaryDir temp;
  DirectoryListBox tree;
  QVERIFY(tree.SetDirectory(temp.path()));
  QSignalSpy changes(&tree, &DirectoryListBox::changed);
  QFile file(temp.filePath("plain.txt"));
  QVERIFY(file.open(QIODevice::WriteOnly));
  // A missing path, an existing plain file and a null string: each must return false and leave the
  // shown folder as it was.
  for (const QString& bad : {temp.filePath("missing"), file.fileName(), QString()}) {
    QVERIFY2(!tree.SetDirectory(bad), qPrintable(bad));
    QCOMPARE(tree.Directory(), QDir::cleanPath(temp.path()));
  }
  QVERIFY(tree.SetDirectory(temp.path()));  // the same folder again is no change
  // Covers the three refusals and the repeated folder together.
  QCOMPARE(changes.count(), 0);
  QVERIFY(tree.SetDirectory("/"));
  QCOMPARE(changes.count(), 1);
}

void StandInsTest::folderTreeOpensOnDoubleClickAndEnter() {
  QTemporaryDir temp;
  QVERIFY(QDir(temp.path()).mkpath("one/two"));
  DirectoryListBox tree;
  tree.resize(300, 600);
  tree.show();
  QVERIFY(QTest::qWaitForWindowExposed(&tree));
  QVERIFY(tree.SetDirectory(temp.path()));
  QSignalSpy changes(&tree, &DirectoryListBox::changed);

  // Subfolders come after the ancestors, and "one" is the only subfolder, so it is the last row.
  QListWidgetItem* one = tree.item(tree.count() - 1);
  QCOMPARE(one->text(), QStringLiteral("one"));
  // Item rectangles are in viewport coordinates, so the events go to the viewport and not to the
  // list itself.
  DoubleClick(tree.viewport(), tree.visualItemRect(one).center());
  QCOMPARE(tree.Directory(), QDir::cleanPath(temp.filePath("one")));

  tree.setCurrentRow(tree.count() - 1);  // "two": moving the selection opens nothing
  QCOMPARE(tree.Directory(), QDir::cleanPath(temp.filePath("one")));
  QTest::keyClick(&tree, Qt::Key_Return);
  QCOMPARE(tree.Directory(), QDir::cleanPath(temp.filePath("one/two")));
  // One change from the double click and one from Enter; moving the selection added none.
  QCOMPARE(changes.count(), 2);
}

void StandInsTest::drivePicker() {
  corvane::DriveComboBox drives;
  QCOMPARE(drives.count(), static_cast<int>(corvane::MountedVolumes().size()));
  QCOMPARE(drives.Drive(), QStringLiteral("/"));
  QSignalSpy changes(&drives, &corvane::DriveComboBox::changed);
  // Asking for the drive already shown succeeds, while an unknown one returns false and keeps the
  // selection.
  QVERIFY(drives.SetDrive('/'));
  QVERIFY(!drives.SetDrive('q'));
  QCOMPARE(drives.Drive(), QStringLiteral("/"));
  QCOMPARE(changes.count(), 0);  // the drive shown already: no change
  QCOMPARE(DirectoryListBox::DriveOf("/home/user"), QStringLiteral("/"));
}

void StandInsTest::lifecycleOrder() {
  // Declared before the window, so it outlives it: the callbacks hold a reference to this list.
  QStringList events;
  QWidget window;
  new corvane::WindowLifecycle(&window, {
                                            .Show = [&] { events << "show"; },
                                            .Activate = [&] { events << "activate"; },
                                            .Close = [&] { events << "close"; },
                                        });
  window.show();
  // No event loop has run since show(), so the callback must have been called within it.
  QCOMPARE(events, QStringList({"show"}));  // before the first paint
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  // Activation comes through the event loop, hence the retrying comparison.
  QTRY_COMPARE(events, QStringList({"show", "activate"}));
  window.activateWindow();
  window.hide();
  window.show();
  // Gives a wrongly repeated callback time to arrive before the list is compared again.
  QTest::qWait(20);
  QCOMPARE(events, QStringList({"show", "activate"}));  // only the first show and activation
  window.close();
  QCOMPARE(events, QStringList({"show", "activate", "close"}));
}

QTEST_MAIN(StandInsTest)
#include "StandInsTest.moc"
