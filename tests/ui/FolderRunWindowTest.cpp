// Process on the processing page: a run in each mode over generated MP3 files, checked on disk
// and line by line in the log list; the file list after a run and after a failed one; a folder
// whose disk name is not UTF-8, opened from the folder tree.
#include <sys/stat.h>

#include "FolderProbe.h"
#include "ui/FailureDisplay.h"
#include "ui/ScreenText.h"

using corvane::test::Bytes;
using corvane::test::Control;
using corvane::test::FolderFixture;
using corvane::test::Mp3;

class FolderRunWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { corvane::SetFailurePresenter({}); }
  void runInEachMode_data();
  void runInEachMode();
  void ioFailureKeepsTheList();
  void folderNamedInLatin1();
  void clickDuringRunStartsNoSecondRun();
  void newestLogLineShownAfterRun();
};

namespace {

QStringList Tree(const std::filesystem::path& root) {
  QStringList names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file())
      names << QString::fromStdString(entry.path().lexically_relative(root).string());
  }
  names.sort();
  return names;
}

// The events of a real double-click; the item view opens a row only after its press.
void DoubleClick(QWidget* target, QPoint at) {
  const QPointF global = target->mapToGlobal(QPointF(at));
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                            QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, QPointF(at), global, Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  }
}

}  // namespace

void FolderRunWindowTest::runInEachMode_data() {
  QTest::addColumn<QString>("mode");         // tree, folder or list
  QTest::addColumn<QStringList>("checked");  // list rows to check, by their shown name
  QTest::addColumn<QStringList>("after");    // the files on disk after the run
  QTest::addColumn<QStringList>("log");      // %1 is the folder, with its slash
  // Every row runs over a.mp3 "Alpha", b.mp3 "Beta", sub/c.mp3 "Gamma" and z\u2713.mp3 "Delta".
  const QString started = "Обработка каталога [%1]", renamed = "Файл переименован [%1]->[%2]";
  QTest::newRow("tree") << "tree" << QStringList{}
                        << QStringList{"01 - Alpha.mp3", "02 - Beta.mp3", "03 - Delta.mp3",
                                       "sub/01 - Gamma.mp3"}
                        << QStringList{started,
                                       started.arg("%1sub/"),
                                       renamed.arg("c.mp3", "01 - Gamma.mp3"),
                                       renamed.arg("a.mp3", "01 - Alpha.mp3"),
                                       renamed.arg("b.mp3", "02 - Beta.mp3"),
                                       renamed.arg("z\u2713.mp3", "03 - Delta.mp3")};
  QTest::newRow("folder") << "folder" << QStringList{}
                          << QStringList{"01 - Alpha.mp3", "02 - Beta.mp3", "03 - Delta.mp3",
                                         "sub/c.mp3"}
                          << QStringList{started, renamed.arg("a.mp3", "01 - Alpha.mp3"),
                                         renamed.arg("b.mp3", "02 - Beta.mp3"),
                                         renamed.arg("z\u2713.mp3", "03 - Delta.mp3")};
  // The list and the log pane show the disk name as it is; the log file has it in
  // Windows-1251.
  QTest::newRow("checked files") << "list" << QStringList{"b.mp3", "z\u2713.mp3"}
                                 << QStringList{"01 - Beta.mp3", "02 - Delta.mp3", "a.mp3",
                                                "sub/c.mp3"}
                                 << QStringList{started, renamed.arg("b.mp3", "01 - Beta.mp3"),
                                                renamed.arg("z\u2713.mp3", "02 - Delta.mp3")};
  QTest::newRow("no file checked")
      << "list" << QStringList{} << QStringList{"a.mp3", "b.mp3", "sub/c.mp3", "z\u2713.mp3"}
      << QStringList{started};
}

void FolderRunWindowTest::runInEachMode() {
  QFETCH(QString, mode);
  QFETCH(QStringList, checked);
  QFETCH(QStringList, after);
  QFETCH(QStringList, log);
  FolderFixture f;
  f.Add("a.mp3", Mp3("Alpha", "Artist"));
  f.Add("b.mp3", Mp3("Beta", "Artist"));
  f.Add("z\u2713.mp3", Mp3("Delta", "Artist"));
  std::filesystem::create_directory(f.music.Path() / "sub");
  f.Add("sub/c.mp3", Mp3("Gamma", "Artist"));
  f.SetBox("RecurseCheckBox", mode == "tree");
  f.SetBox("AllCheckBox", mode != "list");
  f.OpenMusic();
  for (const QString& name : checked)
    f.ClickMark(f.Row(name));
  const int logBefore = f.LogLines().size();
  if (mode == "list" && checked.isEmpty())
    f.Process()->setEnabled(true);  // a click on a disabled button would do nothing
  f.ClickProcess();

  QCOMPARE(Tree(f.music.Path()), after);
  QStringList expected;
  for (const QString& line : log)
    expected << line.arg(f.MusicPath() + "/");
  QCOMPARE(f.LogLines().mid(logBefore), expected);
  std::vector<std::string> stored;
  for (const QString& line : expected)
    stored.push_back(corvane::AnsiText(line));
  const std::vector<std::string> kept = f.form.LogLines();
  QCOMPARE(std::vector<std::string>(kept.begin() + logBefore, kept.end()), stored);
  if (mode == "list") {
    // The folder is listed again: the new names, none checked, Process waiting for a mark.
    QStringList listed = f.Names();
    listed.sort();
    QStringList onDisk = after.filter(QRegularExpression("^[^/]*$"));
    onDisk.sort();
    QCOMPARE(listed, onDisk);
    for (int row = 0; row < f.List()->count(); ++row)
      QCOMPARE(f.List()->item(row)->checkState(), Qt::Unchecked);
    QVERIFY(!f.Process()->isEnabled());
  }
}

void FolderRunWindowTest::ioFailureKeepsTheList() {
  QStringList shown, files;
  corvane::SetFailurePresenter([&](QWidget*, const QString& text, const QString& file) {
    shown << text;
    files << file;
  });
  FolderFixture f;
  f.Add("a.mp3", Mp3("Alpha", "Artist"));
  f.Add("x.mp3", corvane::test::Audio(50));
  f.ListMode();
  f.OpenMusic();
  const QStringList before = f.Names();
  f.ClickMark(f.Row("a.mp3"));
  f.ClickMark(f.Row("x.mp3"));
  const int logBefore = f.LogLines().size();
  f.ClickProcess();

  QCOMPARE(shown.size(), 1);
  QVERIFY2(shown[0] == "Read beyond end of file." || shown[0] == "I/O error 131.",
           qPrintable(shown[0]));
  QCOMPARE(files, QStringList{f.MusicPath() + "/x.mp3"});  // the box's second line
  QVERIFY(f.Exists("01 - Alpha.mp3"));  // the rename before the failure stays done
  QVERIFY(f.Exists("x.mp3"));
  QCOMPARE(f.LogLines().mid(logBefore),
           QStringList({"Обработка каталога [" + f.MusicPath() + "/]",
                        "Файл переименован [a.mp3]->[01 - Alpha.mp3]"}));
  QCOMPARE(f.Names(), before);
  QVERIFY(!f.List()->isHidden());
}

// "\xC9t\xE9" is Latin-1 from an old archive: no QString leads back to these bytes.
void FolderRunWindowTest::folderNamedInLatin1() {
  FolderFixture f;
  const std::filesystem::path folder = f.music.Path() / "\xC9t\xE9";
  QCOMPARE(::mkdir(folder.c_str(), 0700), 0);
  corvane::test::WriteFile(folder / "a.mp3", Mp3("Alpha", "Artist"));
  f.ListMode();
  f.OpenMusic();
  auto* tree = Control<corvane::DirectoryListBox>(f.form, "DirectoryListBox");
  QListWidgetItem* row = tree->item(tree->count() - 1);
  QCOMPARE(row->text(), QStringLiteral("?t?"));
  tree->scrollToItem(row);
  DoubleClick(tree->viewport(), tree->visualItemRect(row).center());

  QCOMPARE(tree->DiskDirectory().toStdString(), folder.string());
  const QString shown = f.MusicPath() + "/?t?/";
  QCOMPARE(corvane::test::CaptionOf(f.form, "PathPanel"), shown);
  QCOMPARE(f.Names(), QStringList{"a.mp3"});
  QCOMPARE(f.Status(), QString());

  f.SetBox("AllCheckBox", true);
  const int logBefore = f.LogLines().size();
  f.ClickProcess();
  QVERIFY(std::filesystem::exists(folder / "01 - Alpha.mp3"));
  QVERIFY(!std::filesystem::exists(folder / "a.mp3"));
  QCOMPARE(f.LogLines().mid(logBefore),
           QStringList({"Обработка каталога [" + shown + "]",
                        "Файл переименован [a.mp3]->[01 - Alpha.mp3]"}));
}

// A click that reaches Process while a run goes, or the handler called then, is refused:
// one run, one folder line, each file renamed once. The click comes as the run's first log
// line arrives, which is inside the run on any thread.
void FolderRunWindowTest::clickDuringRunStartsNoSecondRun() {
  FolderFixture f;
  f.Add("a.mp3", Mp3("Alpha", "Artist"));
  f.SetBox("AllCheckBox", true);
  f.OpenMusic();
  QPushButton* process = f.Process();
  auto* log = Control<QListView>(f.form, "ProtoListBox");
  bool clicked = false;
  const auto connection = QObject::connect(log->model(), &QAbstractItemModel::rowsInserted, [&] {
    if (std::exchange(clicked, true))
      return;
    QTest::mouseClick(process, Qt::LeftButton);
    f.form.ProcessBitBtnClick();
  });
  const int logBefore = f.LogLines().size();
  f.ClickProcess();
  QTest::qWait(50);  // anything a second run would log has come
  QObject::disconnect(connection);

  QVERIFY(clicked);
  QCOMPARE(f.LogLines().mid(logBefore),
           QStringList({"Обработка каталога [" + f.MusicPath() + "/]",
                        "Файл переименован [a.mp3]->[01 - Alpha.mp3]"}));
}

void FolderRunWindowTest::newestLogLineShownAfterRun() {
  FolderFixture f;
  for (int i = 0; i < 40; ++i)
    f.Add("t" + std::to_string(i) + ".mp3", Mp3("Song " + std::to_string(i), "Artist"));
  f.SetBox("AllCheckBox", true);
  f.OpenMusic();
  Control<QListView>(f.form, "ProtoListBox")->scrollToTop();
  f.ClickProcess();
  QVERIFY(f.LogLines().size() > 40);
  QVERIFY(corvane::test::NewestLogLineShown(f.form));
}

QTEST_MAIN(FolderRunWindowTest)
#include "FolderRunWindowTest.moc"
