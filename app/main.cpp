#include <QApplication>
#include <QIcon>
#include <string>
#include <vector>

#include "cli/CliRun.h"
#include "cli/CommandLine.h"
#include "platform/Descriptor.h"
#include "store/AppFiles.h"
#include "ui/FailureDisplay.h"
#include "ui/MainFrm.h"

namespace {

std::vector<std::string> Arguments(int argc, char* argv[]) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace

// The command line's work needs no display: no widget application is made for it.
int main(int argc, char* argv[]) {
  corvane::platform::RaiseDescriptorLimit();
  corvane::CommandLine command = corvane::ParseCommandLine(Arguments(argc, argv));
  if (!command.WindowLine)
    return corvane::RunCommandLine(command, corvane::store::LocateAppFiles());

  if (!corvane::WindowCanStart(Arguments(argc, argv), corvane::store::LocateAppFiles()))
    return corvane::kExitFailure;
  QApplication app(argc, argv);  // takes Qt's own options out of argv
  command = corvane::ParseCommandLine(Arguments(argc, argv));
  if (command.Problem != corvane::CommandLine::Usage::Fine)
    return corvane::RunCommandLine(command, corvane::store::LocateAppFiles());
  const auto folder = corvane::WindowFolder(command, corvane::store::LocateAppFiles());
  if (!folder)
    return corvane::kExitFailure;
  QApplication::setApplicationName(QString::fromLatin1(corvane::kApplicationTitle));
  // No display name: Qt would append it to every window's caption ("Corvane 2.1 — Corvane").
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/corvane.svg")));
  corvane::TMainForm form;
  form.SetStartFolder(QByteArray::fromStdString(*folder));
  form.show();
  return QApplication::exec();
}
