// About page: the links are handed to the desktop, which opens them with the user's programs.
#include <QFile>

#include "store/AppFiles.h"
#include "ui/AboutInfo.h"
#include "ui/MainFrm.h"
#include "ui/UrlOpener.h"
#include "ui_MainFrm.h"

namespace corvane {

void TMainForm::ShowAboutTexts() {
  ui_->FirmLabel->setText(QString::fromLatin1(kAboutFirm));
  ui_->AuthorLabel->setText(QString::fromLatin1(kAboutAuthor));
  ui_->UrlLabel->setText(QString::fromLatin1(kAboutUrl));
  ui_->MailLabel->setText(QString::fromLatin1(kAboutMail));
  for (QLabel* label : std::initializer_list<QLabel*>{ui_->FirmLabel, ui_->AuthorLabel,
                                                      ui_->UrlLabel, ui_->MailLabel})
    label->adjustSize();
}

void TMainForm::UrlLabelClick() {
  OpenUrl(QUrl(ui_->UrlLabel->text()));
}

// The subject is the window's caption, the program's name and version; its blank and
// anything else a URL cannot hold are percent-encoded.
void TMainForm::MailLabelClick() {
  const QByteArray mail = "mailto:" + QUrl::toPercentEncoding(ui_->MailLabel->text(), "@") +
                          "?subject=" + QUrl::toPercentEncoding(windowTitle());
  OpenUrl(QUrl::fromEncoded(mail, QUrl::StrictMode));
}

// The read-me of the current language: beside the executable, or where the install put it.
void TMainForm::ReadmePanelClick() {
  const std::string path =
      store::ReadmePath(files_.ExeFolder, Text(options_.Language, TxtReadmeFile));
  OpenUrl(QUrl::fromLocalFile(QFile::decodeName(path.c_str())));
}

}  // namespace corvane
