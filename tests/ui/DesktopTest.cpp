// The window among the desktop's pieces: the settings read as the command line reads them,
// the folder a file manager opens it at or drops on it, and the mounted volumes.
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include "FormProbe.h"
#include "SideFiles.h"
#include "engine/StoredRun.h"
#include "store/SettingsFile.h"
#include "ui/DirectoryListBox.h"
#include "ui/DriveComboBox.h"

using corvane::DirectoryListBox;
using corvane::TMainForm;
using corvane::test::Control;
using corvane::test::SideFile;
using corvane::test::Start;
using corvane::test::WriteBytes;

class DesktopTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void commandLineReadsSettingsAsTheWindow_data();
  void commandLineReadsSettingsAsTheWindow();
  void startFolderWinsOverTheStoredOne();
  void droppedFolderBecomesTheChosenOne();
  void loopMountedImageIsADrive();

 private:
  QTemporaryDir data_;
};

void DesktopTest::initTestCase() {
  QVERIFY(data_.isValid());
  QVERIFY(QDir(data_.path()).mkpath("Music/Album"));
  corvane::SetFailurePresenter([](QWidget*, const QString& text, const QString&) {
    QFAIL(qPrintable("failure shown: " + text));
  });
}

void DesktopTest::commandLineReadsSettingsAsTheWindow_data() {
  QTest::addColumn<QByteArray>("file");
  QTest::newRow("every flag set") << QByteArray(
      "/\r\n/\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n");
  QTest::newRow("lines 15 and 17") << QByteArray(
      "/\r\n/\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n\r\n\r\n\r\n2\r\n\r\n1\r\n");
  QTest::newRow("line 16, a pattern") << QByteArray(
      "/\r\n/\r\n1\r\n1\r\n0\r\n0\r\n1\r\n1\r\n0\r\n1\r\n0\r\n\r\n\r\n\r\n\r\n"
      "%5B%25n%20-%20%5D%25t%20%D0%AF%zz%\r\n");
  QTest::newRow("every flag clear")
      << QByteArray("/\r\n/\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n");
  QTest::newRow("odd values") << QByteArray(
      "/\r\n/\r\n10\r\n01\r\n\r\n1x\r\n \r\n1\r\n7\r\n1\r\n$1\r\n11\r\n");
  QTest::newRow("tag index past the items")
      << QByteArray("/\r\n/\r\n1\r\n0\r\n0\r\n0\r\n1\r\n0\r\n1\r\n0\r\n5\r\n");
  QTest::newRow("tag index below them")
      << QByteArray("/\r\n/\r\n1\r\n0\r\n0\r\n0\r\n1\r\n0\r\n1\r\n0\r\n-1\r\n");
  QTest::newRow("three lines") << QByteArray("/\r\n/\r\n0\r\n");
  QTest::newRow("CR alone, Ctrl-Z ends the file") << QByteArray("/\r/\r0\r1\r1\r1\x1a\r1\r");
}

// The command line takes the options the window's controls make of the same file, so a
// line the window learns to read must be taught to StoredRunOf too.
void DesktopTest::commandLineReadsSettingsAsTheWindow() {
  QFETCH(QByteArray, file);
  QTemporaryDir side;
  TMainForm form(side.path());
  const QString path = SideFile(form, ".ini");
  WriteBytes(path, file);
  QVERIFY(Start(form));
  const auto lines = corvane::store::ReadSettingsFile(QFile::encodeName(path).toStdString(),
                                                      corvane::store::kAllSettingsLines);
  QVERIFY(lines);
  const corvane::StoredRun stored = corvane::StoredRunOf(*lines);
  QVERIFY(stored.Options == form.Options());
  QCOMPARE(stored.Recursive, Control<QCheckBox>(form, "RecurseCheckBox")->isChecked());
}

// A file manager's "Open with" names the folder; the stored one is only where it was before.
void DesktopTest::startFolderWinsOverTheStoredOne() {
  QTemporaryDir side;
  TMainForm form(side.path());
  WriteBytes(SideFile(form, ".ini"),
             "/\r\n" + QFile::encodeName(data_.path()) + "/Music\r\n1\r\n0\r\n0\r\n1\r\n");
  const QByteArray album = QFile::encodeName(data_.filePath("Music/Album"));
  form.SetStartFolder(album);
  QVERIFY(Start(form));
  QCOMPARE(Control<DirectoryListBox>(form, "DirectoryListBox")->DiskDirectory(), album);
  QCOMPARE(Control(form, "PathPanel")->property("text").toString(),
           QFile::decodeName(album) + u'/');
}

namespace {

// A file manager's drag of `urls` over the window and its drop; whether the window took it.
bool Drop(TMainForm& form, const QList<QUrl>& urls) {
  QMimeData data;
  data.setUrls(urls);
  const QPoint at = form.rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &enter);
  if (!enter.isAccepted())
    return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton,
                  Qt::NoModifier);
  QApplication::sendEvent(&form, &drop);
  return drop.isAccepted();
}

}  // namespace

void DesktopTest::droppedFolderBecomesTheChosenOne() {
  QTemporaryDir side;
  TMainForm form(side.path());
  QVERIFY(Start(form));
  auto* tree = Control<DirectoryListBox>(form, "DirectoryListBox");
  const QString album = data_.filePath("Music/Album");
  QVERIFY(Drop(form, {QUrl(QStringLiteral("https://example.org/x")), QUrl::fromLocalFile(album)}));
  QCOMPARE(tree->Directory(), album);
  QCOMPARE(Control(form, "PathPanel")->property("text").toString(), album + u'/');

  // Not folders: a file, a folder that is gone, a web address. The tree stays.
  QVERIFY(QFile(data_.filePath("Music/a.mp3")).open(QIODevice::WriteOnly));
  QVERIFY(!Drop(form, {QUrl::fromLocalFile(data_.filePath("Music/a.mp3"))}));
  QVERIFY(!Drop(form, {QUrl::fromLocalFile(data_.filePath("Gone"))}));
  QVERIFY(!Drop(form, {QUrl(QStringLiteral("https://example.org/Music/"))}));
  QCOMPARE(tree->Directory(), album);

  // A name that is not UTF-8 arrives percent-encoded and is taken byte for byte.
  const QByteArray odd = QFile::encodeName(data_.path()) + "/Music/\xff";
  QVERIFY(::mkdir(odd.constData(), 0755) == 0);
  QVERIFY(Drop(form, {QUrl(QStringLiteral("file://") +
                           QString::fromLatin1(odd.toPercentEncoding("/")) + u'/')}));
  QCOMPARE(tree->DiskDirectory(), odd);
  QVERIFY(tree->SetDirectory(data_.path()));
  ::rmdir(odd.constData());  // QTemporaryDir cannot name it to remove it
}

// An image mounted as a stick would be, after the window opened: the box lists it when it
// opens, choosing it moves the tree there, and the box follows the tree back out.
void DesktopTest::loopMountedImageIsADrive() {
  if (::geteuid() != 0)
    QSKIP("loop mounts need root");
  QTemporaryDir dir;
  const QString image = dir.filePath("stick.img"), mount = dir.filePath("STICK");
  QVERIFY(QDir().mkpath(mount));
  if (QProcess::execute("truncate", {"-s", "8M", image}) != 0 ||
      QProcess::execute("mkfs.ext2", {"-q", "-F", image}) != 0)
    QSKIP("cannot make an ext2 image (truncate, mkfs.ext2)");
  QTemporaryDir side;
  TMainForm form(side.path());
  QVERIFY(Start(form));
  auto* drives = Control<corvane::DriveComboBox>(form, "DriveComboBox");
  auto* tree = Control<DirectoryListBox>(form, "DirectoryListBox");
  QCOMPARE(drives->findData(mount), -1);

  // Plugged in while the window is open.
  if (QProcess::execute("mount", {"-o", "loop", image, mount}) != 0)
    QSKIP("cannot loop-mount an image here (no loop device or no permission)");
  const auto unmount = qScopeGuard([&] { QProcess::execute("umount", {"-l", mount}); });
  QVERIFY(QDir().mkpath(mount + "/Music"));
  drives->showPopup();
  const int index = drives->findData(mount);
  QVERIFY2(index >= 0, qPrintable(QStringLiteral("not listed: ") + mount));
  QCOMPARE(drives->itemText(index), mount);
  QCOMPARE(drives->itemText(0), QStringLiteral("/"));
  drives->hidePopup();
  drives->setCurrentIndex(index);
  QCOMPARE(tree->Directory(), mount);
  QVERIFY(tree->SetDirectory(mount + "/Music"));
  QCOMPARE(drives->Drive(), mount);
  QVERIFY(tree->SetDirectory(dir.path()));  // up out of the stick: the box follows
  QCOMPARE(drives->Drive(), DirectoryListBox::DriveOf(dir.path()));
  QVERIFY(drives->Drive() != mount);
}

QTEST_MAIN(DesktopTest)
#include "DesktopTest.moc"
