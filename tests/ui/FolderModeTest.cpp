// The processing page before a run: the three modes and their status texts, the path, the
// list-mode scan of a real folder, abort and close during a scan, and Process following the
// check marks.
#include <QTimer>

#include "FolderProbe.h"
#include "platform/Directory.h"

using corvane::test::Bytes;
using corvane::test::Control;
using corvane::test::FolderFixture;
using corvane::test::Mp3;

// Drives the form through a fixture with a temporary music folder and compares the list, status
// text and button states after each action. Most tests fix the mode first and open the folder
// second, because in list mode opening it starts a scan, while with AllCheckBox checked it does
// not. A scan runs inside the call that triggers it yet still handles events, so the abort and
// close tests arm a timer beforehand and act from within the scan. Their assertions follow once
// that call has returned.
class FolderModeTest : public QObject {
  Q_OBJECT

 private slots:
  void modes_data();
  void modes();
  void path_data();
  void path();
  void scanListsMp3Files();
  void abortDuringScan();
  void closeDuringScanWaitsForIt();
  void processFollowsMarks();
};

namespace {

// Runs `work` once from inside the next scan, when AbortPanel shows.
void DuringScan(QObject* owner, QWidget* abortPanel, std::function<void()> work) {
  // Has to be called before the scan starts. With interval 0 the timer fires whenever events are
  // handled, and it waits for the abort panel to become visible. The callback copies its captures
  // because this function returns long before it runs; whatever `work` refers to must live until
  // the scan ends.
  auto* timer = new QTimer(owner);
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, [=] {
    if (!abortPanel->isVisible())
      return;
    // Stopped before the work, which may handle events itself and would otherwise be entered again
    // while the panel is still visible. The timer is deleted later because this code runs from its
    // own signal.
    timer->stop();
    timer->deleteLater();
    work();
  });
  timer->start();
}

}  // namespace

void FolderModeTest::modes_data() {
  QTest::addColumn<int>("language");
  QTest::addColumn<QStringList>("clicks");  // from list mode
  QTest::addColumn<QString>("status");
  QTest::addColumn<bool>("listShown");
  QTest::addColumn<bool>("process");
  QTest::addColumn<bool>("allChecked");
  QTest::addColumn<bool>("allEnabled");
  const QString recurse = "RecurseCheckBox", all = "AllCheckBox";
  QTest::newRow("list, no MP3 file") << 0 << QStringList{} << "" << true << false << false << true;
  QTest::newRow("folder") << 0 << QStringList{all} << "Все файлы в этом каталоге!" << false << true
                          << true << true;
  // Checking RecurseCheckBox also checks AllCheckBox and disables it, so both expected values
  // change although only one box is clicked.
  QTest::newRow("tree") << 0 << QStringList{recurse} << "Все вложенные папки!!!" << false << true
                        << true << false;
  // Leaving tree mode does not lead back to the list: AllCheckBox stays checked and is enabled
  // again, which is folder mode.
  QTest::newRow("tree, then not") << 0 << QStringList{recurse, recurse}
                                  << "Все файлы в этом каталоге!" << false << true << true << true;
  QTest::newRow("folder, then list")
      << 0 << QStringList{all, all} << "" << true << false << false << true;
  QTest::newRow("tree, English") << 1 << QStringList{recurse} << "All subdirectories!!!" << false
                                 << true << true << false;
  QTest::newRow("folder, English")
      << 1 << QStringList{all} << "All files in the directory!" << false << true << true << true;
}

void FolderModeTest::modes() {
  QFETCH(int, language);
  QFETCH(QStringList, clicks);
  QFETCH(QString, status);
  QFETCH(bool, listShown);
  QFETCH(bool, process);
  QFETCH(bool, allChecked);
  QFETCH(bool, allEnabled);
  FolderFixture f;
  // The folder is not empty, so the count of 0 expected below comes from leaving out a file that
  // is not MP3.
  f.Add("notes.txt", Bytes(10));
  corvane::test::SwitchLanguage(f.form, language);
  f.ListMode();
  f.OpenMusic();
  for (const QString& box : clicks) {
    auto* check = Control<QCheckBox>(f.form, box.toLatin1());
    // The click lands near the left edge, on the check mark. A check box reacts only over its mark
    // and text, so the middle of a wide one could miss.
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(4, check->height() / 2));
  }
  QCOMPARE(f.Status(), status);
  QCOMPARE(!f.List()->isHidden(), listShown);
  QCOMPARE(f.List()->count(), 0);
  QCOMPARE(f.Process()->isEnabled(), process);
  auto* allBox = Control<QCheckBox>(f.form, "AllCheckBox");
  QCOMPARE(allBox->isChecked(), allChecked);
  QCOMPARE(allBox->isEnabled(), allEnabled);
  QVERIFY(Control(f.form, "AbortPanel")->isHidden());
}

void FolderModeTest::path_data() {
  QTest::addColumn<bool>("root");
  QTest::newRow("root stays one slash") << true;
  QTest::newRow("folder gets a slash") << false;
}

void FolderModeTest::path() {
  QFETCH(bool, root);
  FolderFixture f;
  f.SetBox("AllCheckBox", true);  // no scan of the whole root
  auto* tree = Control<corvane::DirectoryListBox>(f.form, "DirectoryListBox");
  // The root already ends in a slash and stays "/", while a folder such as "/a" is shown as "/a/".
  QVERIFY(tree->SetDirectory(root ? QStringLiteral("/") : f.MusicPath()));
  QCOMPARE(corvane::test::CaptionOf(f.form, "PathPanel"),
           root ? QStringLiteral("/") : f.MusicPath() + "/");
}

// Four names are expected in the list: b.mp3, A.MP3, Ж.Mp3 and the one with the tick sign. The
// extension counts in any letter case but must be the last one, so c.mp3.bak stays out.
void FolderModeTest::scanListsMp3Files() {
  FolderFixture f;
  for (const char* name : {"b.mp3", "A.MP3", "c.mp3.bak", "notes.txt", "Ж.Mp3", "\u2713.mp3"})
    f.Add(name, Mp3("Title", "Artist"));
  // A folder with a matching name, which the list must leave out.
  std::filesystem::create_directory(f.music.Path() / "d.mp3");
  // The list keeps the file system's order.
  QStringList expected;
  // The order in which a folder is read is not defined, so the expected list is read through the
  // same Directory class instead of being written down or sorted.
  const auto dir = corvane::platform::Directory::Open(f.music.Folder());
  corvane::platform::DirEntry entry;
  while (dir->Next(entry)) {
    // The unwanted files are named one by one, so the test does not depend on a second copy of the
    // extension rule.
    if (!entry.IsDirectory && entry.Name != "c.mp3.bak" && entry.Name != "notes.txt")
      expected << QString::fromStdString(entry.Name);
  }
  f.ListMode();
  f.OpenMusic();
  QCOMPARE(f.Names(), expected);
  QCOMPARE(f.Status(), QString());
  QVERIFY(!f.List()->isHidden());
  QVERIFY(!f.Process()->isEnabled());
  for (int row = 0; row < f.List()->count(); ++row)
    QCOMPARE(f.List()->item(row)->checkState(), Qt::Unchecked);
  // A name Windows-1251 cannot show keeps its disk bytes beside the shown text.
  QCOMPARE(f.List()->item(f.Row("\u2713.mp3"))->data(Qt::UserRole).toByteArray(),
           QByteArray("\u2713.mp3"));
}

void FolderModeTest::abortDuringScan() {
  FolderFixture f;
  for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
    f.Add(name, Mp3("Song " + std::string(1, name[0]), "Artist"));
  std::filesystem::create_directory(f.music.Path() / "sub");
  corvane::test::WriteFile(f.music.Path() / "sub" / "d.mp3", Mp3("Deep", "Artist"));
  // Keeps OpenMusic() from scanning, so the first scan starts only when the box is cleared below,
  // after the callback is in place.
  f.SetBox("AllCheckBox", true);
  f.OpenMusic();
  QWidget* abort = Control(f.form, "AbortPanel");
  QMap<QString, bool> enabledInScan;
  // The states are only collected here and compared after the scan, since a failed check inside
  // the lambda would leave the lambda and not the test.
  DuringScan(this, abort, [&] {
    for (const char* name : {"DirectoryListBox", "DriveComboBox", "RecurseCheckBox", "AllCheckBox",
                             "ProcessBitBtn", "ShotNameCheckBox", "LangPanel"})
      enabledInScan[name] = Control(f.form, name)->isEnabled();
    QTest::mouseClick(abort, Qt::LeftButton, {}, abort->rect().center());
  });
  // Clearing the box starts the list scan and returns only after the click in the callback has
  // aborted it, so the map is filled by the next line.
  f.SetBox("AllCheckBox", false);
  QCOMPARE(enabledInScan, (QMap<QString, bool>{{"DirectoryListBox", false},
                                               {"DriveComboBox", false},
                                               {"RecurseCheckBox", false},
                                               {"AllCheckBox", false},
                                               {"ProcessBitBtn", false},
                                               {"ShotNameCheckBox", true},
                                               {"LangPanel", true}}));
  QCOMPARE(f.Status(), QStringLiteral("Сбой при поиске"));
  QVERIFY(f.List()->isHidden());
  QVERIFY(abort->isHidden());
  QVERIFY(Control(f.form, "DirectoryListBox")->isEnabled());
  // Process is enabled with no file marked, unlike in list mode: an aborted scan leaves the form
  // working on the whole folder.
  QVERIFY(f.Process()->isEnabled());
  // With the list hidden, Process takes every MP3 file of the folder, without subfolders.
  f.ClickProcess();
  // By its title tag a.mp3 becomes "01 - Song a.mp3", and so on. sub/d.mp3 is still found under
  // its old name, which shows that the subfolder was not entered.
  for (const char* name : {"01 - Song a.mp3", "02 - Song b.mp3", "03 - Song c.mp3", "sub/d.mp3"})
    QVERIFY2(f.Exists(name), name);
}

void FolderModeTest::closeDuringScanWaitsForIt() {
  FolderFixture f;
  f.Add("a.mp3", Mp3("Song", "Artist"));
  f.SetBox("AllCheckBox", true);
  f.OpenMusic();
  bool openAfterClose = false;
  DuringScan(this, Control(f.form, "AbortPanel"), [&] {
    f.form.close();
    // Read at once inside the scan, because by the time SetBox() returns the window may already be
    // closed.
    openAfterClose = f.form.isVisible();
  });
  f.SetBox("AllCheckBox", false);
  QVERIFY(openAfterClose);
  QCOMPARE(f.Status(), QStringLiteral("Сбой при поиске"));  // the close aborted the scan
  // The postponed close may arrive through the event loop after the scan has returned, so this
  // waits for it instead of checking once.
  QTRY_VERIFY(!f.form.isVisible());
}

void FolderModeTest::processFollowsMarks() {
  FolderFixture f;
  f.Add("a.mp3", Mp3("Song", "Artist"));
  f.Add("b.mp3", Mp3("Song", "Artist"));
  f.ListMode();
  f.OpenMusic();
  QCOMPARE(f.List()->count(), 2);
  QVERIFY(!f.Process()->isEnabled());
  f.ClickMark(0);
  QVERIFY(f.Process()->isEnabled());
  f.ClickMark(0);
  QVERIFY(!f.Process()->isEnabled());
  // The space key on the current row toggles its mark; Process follows at once.
  f.List()->setCurrentRow(1);
  f.List()->setFocus();
  QTest::keyClick(f.List(), Qt::Key_Space);
  QCOMPARE(f.List()->item(1)->checkState(), Qt::Checked);
  QVERIFY(f.Process()->isEnabled());
  // Row 1 held the only mark, so this second press leaves none and Process must go off again.
  QTest::keyClick(f.List(), Qt::Key_Space);
  QVERIFY(!f.Process()->isEnabled());
}

QTEST_MAIN(FolderModeTest)
#include "FolderModeTest.moc"
