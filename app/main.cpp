#include <QApplication>
#include <QIcon>

#include "ui/FailureDisplay.h"
#include "ui/MainFrm.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(corvane::kApplicationTitle));
  QApplication::setApplicationDisplayName(QString::fromLatin1(corvane::kApplicationTitle));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/corvane.svg")));
  corvane::TMainForm form;
  form.show();
  return QApplication::exec();
}
