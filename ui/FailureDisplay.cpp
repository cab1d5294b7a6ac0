#include "ui/FailureDisplay.h"

#include <QMessageBox>

#include "ui/ScreenText.h"

namespace corvane {
namespace {

void ShowMessageBox(QWidget* owner, const QString& text) {
  QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kApplicationTitle), text,
                  QMessageBox::Ok, owner);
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

void ShowFailure(QWidget* owner, std::string_view message) {
  const QString text = FailureText(message);
  if (Presenter())
    Presenter()(owner, text);
  else
    ShowMessageBox(owner, text);
}

void SetFailurePresenter(FailurePresenter presenter) {
  Presenter() = std::move(presenter);
}

}  // namespace corvane
