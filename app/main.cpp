#include <QApplication>
#include <QIcon>

#include "platform/Descriptor.h"
#include "ui/FailureDisplay.h"
#include "ui/MainFrm.h"

int main(int argc, char* argv[]) {
  corvane::platform::RaiseDescriptorLimit();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(corvane::kApplicationTitle));
  QApplication::setApplicationDisplayName(QString::fromLatin1(corvane::kApplicationTitle));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/corvane.svg")));
  corvane::TMainForm form;
  form.show();
  return QApplication::exec();
}
