#include "cli/CliRun.h"

#include <signal.h>

#include <QLocale>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/RunExecute.h"
#include "engine/RunPlan.h"
#include "engine/RunUndo.h"
#include "engine/StoredRun.h"
#include "engine/TextTable.h"
#include "platform/CodePage.h"
#include "platform/Directory.h"
#include "platform/IoError.h"
#include "store/Journal.h"
#include "store/LogFile.h"
#include "store/SettingsFile.h"

namespace corvane {
namespace {

using Mode = CommandLine::Mode;

std::atomic<bool> stopRequested{false};

// Ctrl-C or a TERM ends a run or an undo after the file in hand, so the journal records its
// end; a second one ends the program at once.
extern "C" void RequestStop(int) {
  stopRequested = true;
}

void StopOnSignals() {
  struct sigaction action {};
  action.sa_handler = RequestStop;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void Print(std::FILE* to, std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), to);
  std::fputc('\n', to);
}

// The terminal reads UTF-8; the program's texts are Windows-1251.
std::string Screen(std::string_view cp1251) {
  return platform::Cp1251ToUtf8(cp1251);
}

// A text with its "%1", "%2", ... marks filled in.
std::string Filled(std::string_view text, const std::vector<std::string>& args) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t n = i + 1 < text.size() ? static_cast<std::size_t>(text[i + 1] - '1') : 9;
    if (text[i] == '%' && n < args.size()) {
      out += args[n];
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The settings as the window reads them at start; without a file, a first start's.
struct Settings {
  StoredRun Run;
  std::optional<std::string> ReadFailure;
};

Settings ReadSettings(const store::AppFiles& files) {
  Settings settings;
  try {
    if (const auto lines = store::ReadSettingsFile(files.SettingsPath, store::kAllSettingsLines))
      settings.Run = StoredRunOf(*lines);
    else
      settings.Run.Options.Language = QLocale().language() == QLocale::Russian ? 0 : 1;
  } catch (const platform::IoError& failure) {
    settings.ReadFailure = failure.what();  // the window, too, then keeps its design state
  }
  return settings;
}

class Session {
 public:
  Session(const store::AppFiles& files, const Settings& settings)
      : files_(files), options_(settings.Run.Options), recursive_(settings.Run.Recursive) {}

  bool Recursive() const { return recursive_; }

  std::string Text(TextId id, const std::vector<std::string>& args = {}) const {
    return Filled(Screen(corvane::Text(options_.Language, id)), args);
  }

  int Usage(const CommandLine& command) const {
    std::string message;
    switch (command.Problem) {
      case CommandLine::Usage::UnknownOption:
        message = Text(TxtCliUnknownOption, {command.Argument});
        break;
      case CommandLine::Usage::Unexpected:
        message = Text(TxtCliUnexpected, {command.Argument});
        break;
      case CommandLine::Usage::NoFolder:
      case CommandLine::Usage::Fine:
        message = Text(TxtCliNoFolder);
        break;
    }
    Print(stderr, "corvane: " + message);
    Print(stderr, Text(TxtCliSeeHelp));
    return kExitFailure;
  }

  // The folder as the engine takes it: absolute, with its slash.
  std::optional<std::string> Folder(const std::string& given) const {
    std::error_code cwdGone;
    std::string folder = std::filesystem::absolute(given, cwdGone).lexically_normal().string();
    if (cwdGone || folder.empty() || !platform::IsFolder(folder)) {
      Print(stderr, "corvane: " + Text(TxtCliNotAFolder, {platform::ValidUtf8(given)}));
      return std::nullopt;
    }
    if (folder.back() != '/')
      folder += '/';
    return folder;
  }

  int Preview(const std::string& folder, bool recursive) const {
    const RunPlan plan = PlanRun(folder, recursive, nullptr, options_);
    std::string endsAt;  // the file a read failure would end the run at
    for (const std::size_t f : FileOrder(plan)) {
      const PlannedFolder& planned = plan.Folders[f];
      const std::string path = FolderPath(plan, f);
      const std::string where = path.substr(std::min(folder.size(), path.size()));
      for (const PlannedFile& file : planned.Files) {
        const TextId outcome = OutcomeText(static_cast<std::size_t>(file.Outcome()));
        const std::string name = platform::ValidUtf8(where + std::string(file.DiskName()));
        Print(stdout, Text(outcome) + '\t' + name + '\t' + platform::ValidUtf8(file.NewDiskName()));
        if (file.Outcome() == PlannedOutcome::ReadFailure)
          endsAt = name;
      }
    }
    // The counts as the preview dialog says them.
    const std::size_t renamed = plan.Count(PlannedOutcome::Renamed);
    std::string counts =
        Text(TxtPreviewCounts, {std::to_string(plan.FileCount), std::to_string(renamed),
                                std::to_string(plan.FileCount - renamed)});
    if (!endsAt.empty())
      counts += Text(TxtCliRunEndsAt, {endsAt});
    Print(stdout, counts);
    return kExitDone;
  }

  int Run(const std::string& folder, bool recursive) {
    return Journaled([&](store::Journal& journal) {
      PlanControl planning;
      planning.Stop = &stopRequested;
      RunPlan plan = PlanRun(folder, recursive, nullptr, options_, planning);
      if (plan.Stopped)
        return kExitFailure;
      // Handed over: each folder's files go once they are logged.
      const RunSummary summary =
          ExecuteRun(std::move(plan), options_.Language, Sink(), &journal, Control());
      return Status(summary.Failed, summary.Stopped);
    });
  }

  int Undo() {
    return Journaled([&](store::Journal& journal) {
      const auto summary = UndoLastRun(journal, options_.Language, Sink(), Control());
      if (!summary) {
        Print(stdout, Text(TxtCliNothingToUndo));
        return kExitDone;
      }
      return Status(summary->Failed, summary->Stopped);
    });
  }

 private:
  static int Status(std::size_t failed, bool stopped) {
    if (stopped)
      return kExitFailure;
    return failed > 0 ? kExitRenameFailed : kExitDone;
  }

  // The run's lines are printed as they come, names as on disk, and kept for the log file
  // in its Windows-1251 form.
  LogSink Sink() {
    return LogSink::WithScreen([this](const std::string& line, const std::string& screen) {
      Print(stdout, screen);
      std::fflush(stdout);
      lines_.push_back(line);
    });
  }

  static RunControl Control() {
    RunControl control;
    control.Stop = &stopRequested;
    return control;
  }

  // Opens the journal, settles a run another start left open (as the window does at its
  // start), does the work, and adds every line made to the log file, also when a failure
  // ended the work, as the window keeps them in its pane.
  template <class Work>
  int Journaled(Work&& work) {
    StopOnSignals();
    int status = kExitFailure;
    try {
      store::Journal journal = store::Journal::Open(files_.JournalPath);
      RecoverRuns(journal, options_.Language, Sink());
      status = work(journal);
    } catch (const RunFailure& failure) {
      Print(stderr, std::string("corvane: ") + failure.what() + ".");
      Print(stderr, platform::ValidUtf8(failure.Path()));
    } catch (const std::exception& failure) {
      Print(stderr, std::string("corvane: ") + failure.what() + ".");
    }
    SaveLog();
    return status;
  }

  // The log file as the window leaves it: its lines, then the new ones, the newest 500.
  void SaveLog() {
    if (lines_.empty())
      return;
    std::vector<std::string> log =
        store::LoadLogFile(files_.LogPath).value_or(std::vector<std::string>{});
    log.insert(log.end(), lines_.begin(), lines_.end());
    store::TrimLog(log);
    store::SaveLogFile(files_.LogPath, log);  // a log that cannot be saved is let go
  }

  const store::AppFiles& files_;
  NamingOptions options_;
  bool recursive_;
  std::vector<std::string> lines_;
};

}  // namespace

int RunCommandLine(const CommandLine& command, const store::AppFiles& files) {
  const Settings settings = ReadSettings(files);
  Session session(files, settings);
  if (command.Problem != CommandLine::Usage::Fine)
    return session.Usage(command);
  if (settings.ReadFailure && command.Work != Mode::Help && command.Work != Mode::Version)
    Print(stderr, "corvane: " + *settings.ReadFailure + ".");
  switch (command.Work) {
    case Mode::Help:
      Print(stdout, session.Text(TxtCliHelp));
      return kExitDone;
    case Mode::Version:
      Print(stdout, "Corvane " CORVANE_VERSION);
      return kExitDone;
    case Mode::Preview:
    case Mode::Run: {
      const auto folder = session.Folder(command.Folder);
      if (!folder)
        return kExitFailure;
      const bool recursive = command.Recursive.value_or(session.Recursive());
      try {
        return command.Work == Mode::Preview ? session.Preview(*folder, recursive)
                                             : session.Run(*folder, recursive);
      } catch (const std::exception& failure) {
        Print(stderr, std::string("corvane: ") + failure.what() + ".");
        return kExitFailure;
      }
    }
    case Mode::Undo:
      return session.Undo();
    case Mode::Window:
      break;
  }
  return session.Usage(command);
}

bool WindowCanStart(const std::vector<std::string>& arguments, const store::AppFiles& files) {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value)
      return true;
  }
  if (std::find(arguments.begin(), arguments.end(), "-platform") != arguments.end())
    return true;
  Print(stderr, "corvane: " + Session(files, ReadSettings(files)).Text(TxtCliNoDisplay));
  return false;
}

std::optional<std::string> WindowFolder(const CommandLine& command, const store::AppFiles& files) {
  if (command.Folder.empty())
    return std::string();
  auto folder = Session(files, ReadSettings(files)).Folder(command.Folder);
  if (folder && folder->size() > 1)
    folder->pop_back();
  return folder;
}

}  // namespace corvane
