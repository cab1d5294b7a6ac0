// The about page: the maker's texts, and the three links handed to the desktop (here to a
// stand-in opener, so nothing starts).
#include <QDir>
#include <QTemporaryDir>

#include "FormProbe.h"
#include "ui/AboutInfo.h"
#include "ui/UrlOpener.h"

using corvane::TMainForm;
using corvane::test::CaptionOf;
using corvane::test::Control;

// Each test or data row starts with an empty opened_ and the recording opener from init; the link
// tests click a control and compare what opened_ has collected.
class AboutPageTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  // The opener captures this, so it is taken out after each test, failed ones included.
  void cleanup() { corvane::SetUrlOpener({}); }
  void texts();
  void links_data();
  void links();
  void readme_data();
  void readme();

 private:
  QList<QUrl> opened_;
};

void AboutPageTest::init() {
  opened_.clear();
  corvane::SetUrlOpener([this](const QUrl& url) { opened_ << url; });
}

void AboutPageTest::texts() {
  corvane::test::FormFixture fixture;
  // The version is spelt out here and again in the mail row of links_data, so a new version has to
  // change both.
  const std::pair<const char*, QString> rows[] = {
      {"NameLabel", "Corvane 2.1"},           {"FirmLabel", corvane::kAboutFirm},
      {"AuthorLabel", corvane::kAboutAuthor}, {"UrlLabel", corvane::kAboutUrl},
      {"MailLabel", corvane::kAboutMail},
  };
  for (const auto& [control, text] : rows)
    QVERIFY2(CaptionOf(fixture.form, control) == text, control);
  QVERIFY(!Control<QLabel>(fixture.form, "LogoImage")->pixmap().isNull());
}

void AboutPageTest::links_data() {
  QTest::addColumn<QString>("control");
  QTest::addColumn<QByteArray>("address");
  QTest::newRow("web site") << "UrlLabel" << QByteArray("https://corvane.example.org/");
  // The blank of the caption "Corvane 2.1" is percent-encoded.
  QTest::newRow("mail") << "MailLabel"
                        << QByteArray("mailto:corvane@example.org?subject=Corvane%202.1");
}

void AboutPageTest::links() {
  QFETCH(QString, control);
  QFETCH(QByteArray, address);
  corvane::test::FormFixture fixture;
  fixture.form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&fixture.form));
  // The label's page is brought to the front first, as a person would have to do before clicking.
  Control<QTabWidget>(fixture.form, "PageControl")
      ->setCurrentWidget(Control(fixture.form, "AboutTabSheet"));
  QWidget* label = Control(fixture.form, control.toLatin1());
  QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(2, 2));
  // A failed QCOMPARE returns from the test, so front() is not reached with an empty list.
  QCOMPARE(opened_.size(), 1);
  // The encoded form is compared, so that %20 and a plain blank count as different.
  QCOMPARE(opened_.front().toEncoded(), address);
}

// The window's folder plays the executable's: bin/ of a prefix whose share/corvane/ holds the
// installed read-me files.
void AboutPageTest::readme_data() {
  QTest::addColumn<int>("language");
  QTest::addColumn<QString>("present");  // where the read-me files are
  QTest::addColumn<QString>("opened");   // relative to the prefix
  QTest::newRow("Russian, beside") << 0 << "bin"
                                   << "bin/ReadMeRus.txt";
  QTest::newRow("English, beside") << 1 << "bin"
                                   << "bin/ReadMeEng.txt";
  QTest::newRow("English, installed") << 1 << "share/corvane"
                                      << "share/corvane/ReadMeEng.txt";
  // With no file in either place, the address beside the window's folder is still the one handed
  // to the opener.
  QTest::newRow("missing: beside, fails quietly") << 0 << ""
                                                  << "bin/ReadMeRus.txt";
}

void AboutPageTest::readme() {
  QFETCH(int, language);
  QFETCH(QString, present);
  QFETCH(QString, opened);
  QTemporaryDir prefix;
  const QDir root(prefix.path());
  QVERIFY(root.mkpath("bin") && root.mkpath("share/corvane"));
  if (!present.isEmpty()) {
    // Empty files will do, since the test looks only at which address is opened. Both languages
    // are put there, so the choice between them rests on the form's language.
    for (const char* name : {"ReadMeRus.txt", "ReadMeEng.txt"}) {
      QFile file(root.filePath(present + '/' + name));
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
  }
  TMainForm form(root.filePath("bin"));
  // One click flips the language, so this counts on a new form starting with 0; the comparison
  // below shows it if that changes.
  if (language == 1)
    QTest::mouseClick(Control(form, "LangPanel"), Qt::LeftButton);
  QCOMPARE(form.Options().Language, language);
  QTest::mouseClick(Control(form, "ReadmePanel"), Qt::LeftButton);
  // Comparing the whole list also catches a second opening.
  QCOMPARE(opened_, QList<QUrl>{QUrl::fromLocalFile(root.filePath(opened))});
}

QTEST_MAIN(AboutPageTest)
#include "AboutPageTest.moc"
