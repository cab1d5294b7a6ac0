#include <QApplication>
#include <QIcon>

#include "platform/Descriptor.h"
#include "ui/FailureDisplay.h"
#include "ui/MainFrm.h"

int main(int argc, char* argv[]) {
  corvane::platform::RaiseDescriptorLimit();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(corvane::kApplicationTitle));
  // No display name: Qt would append it to every window's caption ("Corvane 2.1 — Corvane").
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/corvane.svg")));
  corvane::TMainForm form;
  form.show();
  return QApplication::exec();
}
