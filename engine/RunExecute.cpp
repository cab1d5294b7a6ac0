#include "engine/RunExecute.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "engine/FileNaming.h"
#include "engine/LeftOver.h"
#include "engine/Mp3Name.h"
#include "engine/NewName.h"
#include "engine/OpenFolder.h"
#include "engine/TextTable.h"
#include "platform/CodePage.h"
#include "platform/Descriptor.h"
#include "platform/File.h"
#include "platform/Rename.h"

namespace corvane {
namespace {

using platform::Descriptor;

// Whether the file is one of the run's journaled renames.
bool IsPair(const PlannedFile& file) {
  return TriesRename(file.Outcome()) && file.NewDiskName() != file.DiskName();
}

// The file's identity as the plan opened it; unknown when it was not opened.
store::FileIdentity IdentityOf(const PlannedFile& file) {
  const platform::NodeId id = file.Id();
  return {std::uint64_t(id.Device), std::uint64_t(id.Inode)};
}

// The plan's folder that holds each one: the nearest before it whose subtree takes it in.
std::vector<std::size_t> Parents(const RunPlan& plan) {
  std::vector<std::size_t> parents(plan.Folders.size(), store::kNoFolder), open;
  for (std::size_t i = 0; i < plan.Folders.size(); ++i) {
    while (!open.empty() && plan.Folders[open.back()].SubtreeEnd <= i)
      open.pop_back();
    if (!open.empty())
      parents[i] = open.back();
    open.push_back(i);
  }
  return parents;
}

// The run's records: the folders that hold a rename and those above them, in the order the
// run takes their files, each by its name inside its parent, so that a deep tree stays as
// small as its names.
store::JournalWriter JournalOf(const RunPlan& plan) {
  const std::vector<std::size_t> parents = Parents(plan);
  const std::vector<std::size_t> order = FileOrder(plan);
  std::vector<bool> needed(plan.Folders.size(), false);
  for (std::size_t i = 0; i < plan.Folders.size(); ++i) {
    const auto& files = plan.Folders[i].Files;
    if (std::none_of(files.begin(), files.end(), IsPair))
      continue;
    for (std::size_t at = i; at != store::kNoFolder && !needed[at]; at = parents[at])
      needed[at] = true;
  }
  std::vector<std::size_t> number(plan.Folders.size(), store::kNoFolder);
  std::size_t count = 0;
  for (std::size_t i : order) {
    if (needed[i])
      number[i] = count++;
  }
  store::JournalWriter run;
  for (std::size_t i : order) {
    if (!needed[i])
      continue;
    const PlannedFolder& folder = plan.Folders[i];
    if (parents[i] == store::kNoFolder) {
      run.Folder(folder.Path);
    } else {
      const std::string& above = plan.Folders[parents[i]].Path;
      run.Folder(number[parents[i]],
                 std::string_view(folder.Path)
                     .substr(above.size(), folder.Path.size() - above.size() - 1));
    }
    for (const PlannedFile& file : folder.Files) {
      if (IsPair(file))
        run.Pair(file.DiskName(), file.NewDiskName(), file.CaseOnly(), IdentityOf(file));
    }
  }
  return run;
}

// Opens a planned folder again: below its parent's descriptor when it has one, so a deep
// tree needs no long path. -1 when it is gone or is no longer the folder planned.
Descriptor OpenFolder(const PlannedFolder& folder, const PlannedFolder* parent, int parentFd) {
  Descriptor fd =
      parent && parentFd >= 0
          ? Descriptor(::openat(parentFd, folder.Path.substr(parent->Path.size()).c_str(),
                                O_RDONLY | O_DIRECTORY | O_CLOEXEC))
          : OpenFolderPath(folder.Path);
  struct stat st {};
  if (fd.Get() >= 0 && (::fstat(fd.Get(), &st) != 0 || st.st_dev != folder.Id.Device ||
                        st.st_ino != folder.Id.Inode))
    return Descriptor();
  return fd;
}

// Whether `name` still is the file the plan read: another file put in its place since, its
// content rewritten, or a folder or a link there is not renamed under the planned new name.
bool IsPlannedFile(int dirFd, const std::string& name, const PlannedFile& file) {
  struct stat st {};
  return file.Id().Known() && ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(st.st_mode) && platform::StampOf(st) == file.Stamp();
}

class Executor {
 public:
  Executor(const RunPlan& plan, int language, const LogSink& log, store::Journal* journal,
           const RunControl& control)
      : plan_(plan), language_(language), log_(log), journal_(journal), control_(control) {}

  // Records the end of the run however it ends, the stop of the program aside.
  ~Executor() {
    if (summary_.RunId && !ended_) {
      try {
        End(store::RunEnd::Failed);
      } catch (...) {
        // The run without its end record is settled at the next start.
      }
    }
  }
  Executor(const Executor&) = delete;
  Executor& operator=(const Executor&) = delete;

  RunSummary Run() {
    if (plan_.Stopped) {  // a plan cut short is not the run the user asked for
      summary_.Stopped = true;
      return summary_;
    }
    if (journal_)
      summary_.RunId = journal_->Begin(JournalOf(plan_));
    for (std::size_t i = 0; i < plan_.Folders.size() && !summary_.Stopped;
         i = plan_.Folders[i].SubtreeEnd)
      RunFolder(i, nullptr, -1);
    if (plan_.Failure && !summary_.Stopped) {
      End(store::RunEnd::Failed);
      throw RunFailure(plan_.Failure->Message, plan_.Failure->Path);
    }
    End(summary_.Stopped ? store::RunEnd::Stopped : store::RunEnd::Finished);
    return summary_;
  }

 private:
  const std::string& Text(TextId id) const { return corvane::Text(language_, id); }
  void Log(std::string line) const { SendLogLine(log_, std::move(line)); }
  template <class Screen>
  void Log(std::string line, Screen&& screen) const {
    SendLogLine(log_, std::move(line), std::forward<Screen>(screen));
  }

  void End(store::RunEnd how) {
    ended_ = true;
    if (journal_ && summary_.RunId) {
      journal_->End(summary_.RunId, how, pairsTried_, std::move(failedPairs_));
      JournalLeftOver(*journal_, std::exchange(leftOver_, {}));
    }
  }

  void RunFolder(std::size_t i, const PlannedFolder* parent, int parentFd) {
    const PlannedFolder& folder = plan_.Folders[i];
    const Descriptor fd = OpenFolder(folder, parent, parentFd);
    platform::DeviceRenames& renames = renames_.Of(folder.Id.Device);
    const std::string& started = corvane::Text(language_, TxtFolderStarted);
    Log(started + " [" + folder.Text + "]",
        [&] { return ScreenOfText(started) + " [" + ScreenOfName(folder.Path) + "]"; });
    if (fd.Get() >= 0)
      PutBack(fd.Get(), folder);
    for (std::size_t j = i + 1; j < folder.SubtreeEnd && !summary_.Stopped;
         j = plan_.Folders[j].SubtreeEnd)
      RunFolder(j, &folder, fd.Get());
    for (const PlannedFile& file : folder.Files) {
      if (summary_.Stopped || (control_.Stop && control_.Stop->load())) {
        summary_.Stopped = true;
        return;
      }
      RunFile(fd.Get(), folder, file, renames);
      ++summary_.Done;
      if (control_.Progress)
        control_.Progress(summary_.Done, plan_.FileCount);
    }
  }

  // Files an earlier run left under a temporary name get their own names back before the
  // folder's files are renamed.
  void PutBack(int dirFd, const PlannedFolder& folder) const {
    for (const std::string& temp : folder.Leftovers) {
      const std::string own = platform::PutBackLeftover(dirFd, temp);
      if (own != temp)
        Log(Text(TxtPutBack) + " [" + platform::Utf8ToCp1251(temp) + "]->[" +
                platform::Utf8ToCp1251(own) + "]",
            [&] {
              return ScreenOfText(Text(TxtPutBack)) + " [" + ScreenOfName(temp) + "]->[" +
                     ScreenOfName(own) + "]";
            });
    }
  }

  void RunFile(int dirFd, const PlannedFolder& folder, const PlannedFile& file,
               platform::DeviceRenames& renames) {
    const std::string name(file.Text());
    const auto disk = [&file] { return ScreenOfName(file.DiskName()); };
    switch (file.Outcome()) {
      case PlannedOutcome::CannotOpen:
        Log(Text(TxtCannotOpen) + " [" + name + "]",
            [&] { return ScreenOfText(Text(TxtCannotOpen)) + " [" + disk() + "]"; });
        return;
      case PlannedOutcome::NoTag:
        Log("[" + name + "] " + Text(TxtNoTag),
            [&] { return "[" + disk() + "] " + ScreenOfText(Text(TxtNoTag)); });
        return;
      case PlannedOutcome::Unreadable:
        Log(Text(TxtCannotRead) + " [" + name + "]: " + std::string(file.Failure()), [&] {
          return ScreenOfText(Text(TxtCannotRead)) + " [" + disk() +
                 "]: " + ScreenOfText(file.Failure());
        });
        return;
      case PlannedOutcome::NothingToName:
      case PlannedOutcome::ReadFailure:
        return;
      case PlannedOutcome::TooLong:
        Log(Text(TxtTooLong) + " [" + name + "]>[" + LogText(file.Title()) + "]", [&] {
          const std::string_view title = file.Title();
          return ScreenOfText(Text(TxtTooLong)) + " [" + disk() + "]>[" +
                 ScreenOfName(title.substr(0, title.find('\0'))) + "]";
        });
        return;
      default:
        break;
    }
    const bool pair = IsPair(file);
    const std::string from(file.DiskName()), to(file.NewDiskName());
    platform::RenameResult result{EBADF, {}, {}};
    if (dirFd >= 0 && IsAllowedNewName(to) && IsPlannedFile(dirFd, from, file))
      result = platform::RenameInFolderAt(
          dirFd, from, to, control_.Renames ? *control_.Renames : platform::SystemRenameCalls(),
          &renames);
    const bool renamed = static_cast<bool>(result);
    if (pair) {
      if (!renamed)
        failedPairs_.push_back(pairsTried_);
      ++pairsTried_;
    }
    summary_.Renamed += renamed && pair;
    summary_.Failed += !renamed;
    const std::string& what = Text(renamed ? TxtRenamed : TxtRenameFailed);
    const char* arrow = renamed ? "]->[" : "]>[";
    std::string line = what + " [" + name + arrow + std::string(file.NewName()) + "]";
    const auto screen = [&] {
      std::string shown =
          ScreenOfText(what) + " [" + disk() + arrow + ScreenOfName(file.NewDiskName()) + "]";
      if (!result.LeftAs.empty())
        shown += " " + ScreenOfText(Text(TxtLeftAs)) + " [" + ScreenOfName(result.LeftAs) + "]";
      return shown;
    };
    if (!result.LeftAs.empty())
      line += " " + Text(TxtLeftAs) + " [" + LogText(result.LeftAs) + "]";
    Log(std::move(line), screen);
    if (!result.LeftAs.empty())
      leftOver_.push_back(
          {folder.Path, std::string(file.DiskName()), std::move(result.LeftAs), IdentityOf(file)});
  }

  const RunPlan& plan_;
  const int language_;
  const LogSink& log_;
  store::Journal* const journal_;
  const RunControl& control_;
  RunSummary summary_;
  std::size_t pairsTried_ = 0;
  std::vector<std::size_t> failedPairs_;
  std::vector<LeftOverFile> leftOver_;
  bool ended_ = false;
  platform::RenameMemory renames_;
};

}  // namespace

RunSummary ExecuteRun(const RunPlan& plan, int language, const LogSink& log,
                      store::Journal* journal, const RunControl& control) {
  Executor executor(plan, language, log, journal, control);
  return executor.Run();
}

}  // namespace corvane
