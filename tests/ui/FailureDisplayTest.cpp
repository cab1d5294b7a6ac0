// Failures that reach the window: the full-stop rule, one message box with the program's
// caption, and a window that goes on working afterwards.
#include <QMessageBox>
#include <QTimer>

#include "FormProbe.h"
#include "platform/IoError.h"

using corvane::test::Control;

// Follows a failure from its raw message bytes to what the user sees. The text rule is tested
// directly on FailureText; the other two tests throw inside the form's Guard, once with the real
// message box and once with a presenter that only records the text. The presenter is shared by the
// whole program, so it is reset after every test.
class FailureDisplayTest : public QObject {
  Q_OBJECT

 private slots:
  // QtTest calls this after each test function and each data row, even a failed one. The last test
  // installs a lambda that refers to its local list, so the presenter must not outlive that test.
  void cleanup() { corvane::SetFailurePresenter({}); }
  void fullStop_data();
  void fullStop();
  void messageBox();
  void failureInHandlerLeavesWindowUsable();
};

// The last character's code decides: above 46 a full stop is added, otherwise the text stays as it
// is. So "1" (49) and "/" (47) gain one, while "." (46), "-" (45) and "!" (33) do not.
void FailureDisplayTest::fullStop_data() {
  QTest::addColumn<QByteArray>("message");
  QTest::addColumn<QString>("shown");
  QTest::newRow("letter") << QByteArray("Read beyond end of file")
                          << QStringLiteral("Read beyond end of file.");
  QTest::newRow("digit") << QByteArray("I/O error 131") << QStringLiteral("I/O error 131.");
  QTest::newRow("slash, code 47") << QByteArray("a/") << QStringLiteral("a/.");
  QTest::newRow("full stop") << QByteArray("Done.") << QStringLiteral("Done.");
  QTest::newRow("exclamation") << QByteArray("Stop!") << QStringLiteral("Stop!");
  QTest::newRow("hyphen, code 45") << QByteArray("a -") << QStringLiteral("a -");
  QTest::newRow("empty") << QByteArray() << QString();
  // Windows-1251 "Сбой" and the same word in UTF-8: both end above code 46.
  QTest::newRow("Windows-1251") << QByteArray("\xD1\xE1\xEE\xE9") << QStringLiteral("Сбой.");
  // The last letter ends in byte 0xB9 (185) here and is 0xE9 (233) in the row above. Both must be
  // compared as unsigned: as signed char they would be negative and get no full stop.
  QTest::newRow("UTF-8") << QByteArray("Сбой") << QStringLiteral("Сбой.");
}

void FailureDisplayTest::fullStop() {
  QFETCH(QByteArray, message);
  QFETCH(QString, shown);
  QCOMPARE(corvane::FailureText(message.toStdString()), shown);
}

void FailureDisplayTest::messageBox() {
  corvane::test::FormFixture fixture;
  fixture.form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&fixture.form));
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  QTimer reader;
  // The modal box runs its own event loop inside Guard, so the test cannot go on until something
  // closes it. This timer, started beforehand, fires in that loop, copies what the box shows and
  // accepts it. Ticks that find no message box do nothing.
  connect(&reader, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box)
      return;
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    buttons = box->standardButtons();
    box->accept();
  });
  reader.start(10);
  fixture.form.Guard([] { throw corvane::platform::IoError("Read beyond end of file"); });
  QCOMPARE(title, QStringLiteral("Corvane"));
  QCOMPARE(text, QStringLiteral("Read beyond end of file."));
  QCOMPARE(icon, QMessageBox::Critical);
  QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

void FailureDisplayTest::failureInHandlerLeavesWindowUsable() {
  QStringList shown;
  corvane::SetFailurePresenter([&](QWidget*, const QString& text) { shown << text; });
  corvane::test::FormFixture fixture;
  corvane::TMainForm& form = fixture.form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  form.Guard([] { throw corvane::platform::IoError("I/O error 131"); });
  // An int is not derived from std::exception and has no text to show, so the general message is
  // expected.
  form.Guard([] { throw 42; });
  QCOMPARE(shown, QStringList({"I/O error 131.", "Unknown failure."}));

  // The click is meant for a control on the setup page, so that page has to be brought to the
  // front first. The changed caption then proves that a handler still runs after two failures.
  Control<QTabWidget>(form, "PageControl")->setCurrentWidget(Control(form, "SetupTabSheet"));
  QTest::mouseClick(Control(form, "LangPanel"), Qt::LeftButton);
  QCOMPARE(corvane::test::CaptionOf(form, "LangPanel"), QStringLiteral("Switch to Russian"));
}

QTEST_MAIN(FailureDisplayTest)
#include "FailureDisplayTest.moc"
