#include "ui/FailureDisplay.h"

#include <QFile>
#include <QMessageBox>

#include "ui/ScreenText.h"

namespace corvane {
namespace {

void ShowMessageBox(QWidget* owner, const QString& text, const QString& file) {
  QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kApplicationTitle),
                  file.isEmpty() ? text : text + u'\n' + file, QMessageBox::Ok, owner);
  box.exec();
}

FailurePresenter& Presenter() {
  static FailurePresenter presenter;
  return presenter;
}

// Messages of the engine are Windows-1251; those of the standard library and of system calls
// are UTF-8 (file paths). Valid UTF-8 is taken as such, anything else as Windows-1251.
QString Decode(std::string_view message) {
  const QByteArray bytes(message.data(), static_cast<qsizetype>(message.size()));
  const QString utf8 = QString::fromUtf8(bytes);
  if (!utf8.contains(QChar::ReplacementCharacter))
    return utf8;
  return ScreenText(message);
}

}  // namespace

QString FailureText(std::string_view message) {
  QString text = Decode(message);
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
    text += QLatin1Char('.');
  return text;
}

void ShowFailure(QWidget* owner, std::string_view message, std::string_view file) {
  const QString text = FailureText(message);
  const QString path =
      QFile::decodeName(QByteArray(file.data(), static_cast<qsizetype>(file.size())));
  if (Presenter())
    Presenter()(owner, text, path);
  else
    ShowMessageBox(owner, text, path);
}

void SetFailurePresenter(FailurePresenter presenter) {
  Presenter() = std::move(presenter);
}

}  // namespace corvane
