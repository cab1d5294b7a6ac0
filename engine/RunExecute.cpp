#include "engine/RunExecute.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/FileNaming.h"
#include "engine/FolderChain.h"
#include "engine/LeftOver.h"
#include "engine/Mp3Name.h"
#include "engine/NewName.h"
#include "engine/OpenFolder.h"
#include "engine/ReadAhead.h"
#include "engine/RenamePipeline.h"
#include "engine/TextTable.h"
#include "platform/CodePage.h"
#include "platform/Descriptor.h"
#include "platform/File.h"
#include "platform/FreedMemory.h"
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

// Begins the run in the journal. Its records: the folders that hold a rename and those above
// them, in the order the run takes their files, each by its name inside its parent, so that a
// deep tree stays as small as its names; they go to the file as they are encoded.
std::uint64_t BeginJournal(store::Journal& journal, const RunPlan& plan) {
  const std::vector<std::size_t> order = FileOrder(plan);
  std::vector<bool> needed(plan.Folders.size(), false);
  std::size_t pairs = 0;
  for (std::size_t i = 0; i < plan.Folders.size(); ++i) {
    const auto& files = plan.Folders[i].Files;
    const auto count = std::size_t(std::count_if(files.begin(), files.end(), IsPair));
    if (count == 0)
      continue;
    pairs += count;
    for (std::size_t at = i; at != kNoFolder && !needed[at]; at = plan.Folders[at].Parent)
      needed[at] = true;
  }
  std::vector<std::size_t> number(plan.Folders.size(), store::kNoFolder);
  std::size_t count = 0;
  for (std::size_t i : order) {
    if (needed[i])
      number[i] = count++;
  }
  return journal.Begin(pairs, [&](store::JournalWriter& run) {
    for (std::size_t i : order) {
      if (!needed[i])
        continue;
      const PlannedFolder& folder = plan.Folders[i];
      if (folder.Parent == kNoFolder)
        run.Folder(folder.Name);
      else
        run.Folder(number[folder.Parent], folder.Name);
      for (const PlannedFile& file : folder.Files) {
        if (IsPair(file))
          run.Pair(file.DiskName(), file.NewDiskName(), file.CaseOnly(), IdentityOf(file));
      }
    }
  });
}

// Opens a planned folder again: below its parent's descriptor when it has one, so a deep
// tree needs no long path. -1 when it is gone or is no longer the folder planned.
Descriptor OpenFolder(const PlannedFolder& folder, int parentFd) {
  Descriptor fd = folder.Parent == kNoFolder ? OpenFolderPath(folder.Name)
                  : parentFd >= 0            ? OpenFolderAt(parentFd, folder.Name)
                                             : Descriptor();
  struct stat st {};
  if (fd.Get() >= 0 && (::fstat(fd.Get(), &st) != 0 || st.st_dev != folder.Id.Device ||
                        (st.st_ino != folder.Id.Inode && platform::KeepsInodes(fd.Get()))))
    return Descriptor();
  return fd;
}

// Whether `name` still is the file the plan read: another file put in its place since, its
// content rewritten, or a folder or a link there is not renamed under the planned new name.
// Where the file system makes inode numbers up per lookup (a USB stick through FUSE), a new
// number alone tells nothing: the kernel may have dropped the file from its caches meanwhile.
bool IsPlannedFile(int dirFd, const std::string& name, const PlannedFile& file) {
  struct stat st {};
  if (!file.Id().Known() || ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(st.st_mode))
    return false;
  const platform::FileStamp now = platform::StampOf(st), planned = file.Stamp();
  if (now == planned)
    return true;
  return now.Id.Device == planned.Id.Device && now.Size == planned.Size &&
         now.Modified == planned.Modified && !platform::KeepsInodes(dirFd);
}

// How many folders deep the plan goes (1: the run's folder alone).
std::size_t Depth(const RunPlan& plan) {
  std::vector<std::size_t> depth(plan.Folders.size(), 1);
  std::size_t deepest = 0;
  for (std::size_t i = 0; i < plan.Folders.size(); ++i) {
    const std::size_t parent = plan.Folders[i].Parent;
    if (parent != kNoFolder && parent < i)
      depth[i] = depth[parent] + 1;
    deepest = std::max(deepest, depth[i]);
  }
  return deepest;
}

// Deeper than this, a run renames on the executing thread alone.
constexpr std::size_t kParallelDepth = 64;

class Executor {
 public:
  // `handedOver`, the same plan when the run may let go of its files as it goes.
  Executor(const RunPlan& plan, RunPlan* handedOver, int language, const LogSink& log,
           store::Journal* journal, const RunControl& control)
      : plan_(plan),
        handedOver_(handedOver),
        language_(language),
        log_(log),
        journal_(journal),
        control_(control) {}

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
      summary_.RunId = BeginJournal(*journal_, plan_);
    const std::size_t threads =
        control_.RenameThreads ? control_.RenameThreads : DefaultReadThreads();
    // The threads keep every folder open from the top down to those in hand: a deep tree
    // goes the one walk that holds only a few open.
    if (threads > 1 && plan_.Folders.size() > 1 && Depth(plan_) <= kParallelDepth)
      RunInParallel(threads);
    else
      Walk();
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

  bool StopAsked() const { return control_.Stop && control_.Stop->load(); }

  // `text` as the log shows the folder, `path` its disk bytes.
  void LogFolderStarted(const std::string& text, const std::string& path) const {
    const std::string& started = corvane::Text(language_, TxtFolderStarted);
    Log(started + " [" + text + "]",
        [&] { return ScreenOfText(started) + " [" + ScreenOfName(path) + "]"; });
  }

  void LogPutBack(const std::string& temp, const std::string& own) const {
    Log(Text(TxtPutBack) + " [" + platform::Utf8ToCp1251(temp) + "]->[" +
            platform::Utf8ToCp1251(own) + "]",
        [&] {
          return ScreenOfText(Text(TxtPutBack)) + " [" + ScreenOfName(temp) + "]->[" +
                 ScreenOfName(own) + "]";
        });
  }

  // The files an earlier run left under a temporary name that got their own names back.
  static std::vector<std::pair<std::string, std::string>> PutBackAll(int dirFd,
                                                                     const PlannedFolder& folder) {
    std::vector<std::pair<std::string, std::string>> done;
    for (const std::string& temp : folder.Leftovers) {
      std::string own = platform::PutBackLeftover(dirFd, temp);
      if (own != temp)
        done.emplace_back(temp, std::move(own));
    }
    return done;
  }

  // The run's side of the pipeline: its folders opened and their leftovers put back as they
  // come within the window, each file's rename on a worker, its log line in the run's order.
  class ParallelSteps final : public RenameSteps {
   public:
    explicit ParallelSteps(Executor& run)
        : run_(run),
          plan_(run.plan_),
          putBack_(plan_.Folders.size()),
          renames_(plan_.Folders.size(), nullptr) {}

    // The folder's start, the folders below it, then its own files, as the walk takes them.
    void AddSteps(std::vector<RenamePipeline::Step>& steps, std::size_t i) const {
      steps.push_back({i, RenamePipeline::kStart});
      for (std::size_t j = i + 1; j < plan_.Folders[i].SubtreeEnd; j = plan_.Folders[j].SubtreeEnd)
        AddSteps(steps, j);
      for (std::size_t k = 0; k < plan_.Folders[i].Files.size(); ++k)
        steps.push_back({i, k});
    }

    Descriptor OpenFolder(std::size_t i, int parentFd) override {
      const PlannedFolder& folder = plan_.Folders[i];
      Descriptor fd = corvane::OpenFolder(folder, parentFd);
      renames_[i] = &run_.renames_.Of(folder.Id.Device);
      if (fd.Get() >= 0)
        putBack_[i] = PutBackAll(fd.Get(), folder);
      return fd;
    }

    platform::RenameResult Attempt(std::size_t i, std::size_t k, int dirFd) override {
      const PlannedFile& file = plan_.Folders[i].Files[k];
      if (!TriesRename(file.Outcome()))
        return {};
      return run_.Attempt(dirFd, file, *renames_[i]);
    }

    void Started(std::size_t i) override {
      run_.LogFolderStarted(FolderText(plan_, i), FolderPath(plan_, i));
      for (const auto& [temp, own] : std::exchange(putBack_[i], {}))
        run_.LogPutBack(temp, own);
    }

    // The folder's last file is its last step: no worker holds the folder after it.
    void Finished(std::size_t i, std::size_t k, platform::RenameResult result) override {
      run_.Finish(i, plan_.Folders[i].Files[k], std::move(result));
      ++run_.summary_.Done;
      if (run_.control_.Progress)
        run_.control_.Progress(run_.summary_.Done, plan_.FileCount);
      if (k + 1 == plan_.Folders[i].Files.size())
        run_.FolderDone(i);
    }

    bool StopAsked() const override { return run_.StopAsked(); }

    // A file skipped among the renames begun counts as not renamed.
    void Abandoned(std::size_t i, std::size_t k, bool renamed) override {
      if (IsPair(plan_.Folders[i].Files[k])) {
        if (!renamed)
          run_.failedPairs_.push_back(run_.pairsTried_);
        ++run_.pairsTried_;
      }
    }

   private:
    Executor& run_;
    const RunPlan& plan_;
    std::vector<std::vector<std::pair<std::string, std::string>>> putBack_;
    std::vector<platform::DeviceRenames*> renames_;
  };

  void RunInParallel(std::size_t threads) {
    ParallelSteps steps(*this);
    std::vector<RenamePipeline::Step> order;
    order.reserve(plan_.Folders.size() + plan_.FileCount);  // a million steps, grown once
    std::vector<std::size_t> parents;
    parents.reserve(plan_.Folders.size());
    for (std::size_t i = 0; i < plan_.Folders.size(); ++i) {
      const std::size_t parent = plan_.Folders[i].Parent;
      parents.push_back(parent == kNoFolder ? RenamePipeline::kStart : parent);
    }
    for (std::size_t i = 0; i < plan_.Folders.size(); i = plan_.Folders[i].SubtreeEnd)
      steps.AddSteps(order, i);
    RenamePipeline pipeline(steps, parents, std::move(order), threads);
    if (pipeline.Run())
      summary_.Stopped = true;
  }

  // Folders start in the plan's order, each opened below its parent; a folder's files are
  // done once the walk leaves the folders below it. No recursion, and the open folders are
  // the chain's few, however deep the tree.
  void Walk() {
    const std::vector<PlannedFolder>& folders = plan_.Folders;
    std::vector<std::size_t> open;  // the folders walked into, one for one with chain_
    // The lengths of text_ and path_ before each of them.
    std::vector<std::pair<std::size_t, std::size_t>> textLengths;
    for (std::size_t i = 0; i <= folders.size(); ++i) {
      while (!open.empty() && (i == folders.size() || i >= folders[open.back()].SubtreeEnd)) {
        RunFiles(open.back());
        if (summary_.Stopped)
          return;
        open.pop_back();
        chain_.Pop();
        text_.resize(textLengths.back().first);
        path_.resize(textLengths.back().second);
        textLengths.pop_back();
      }
      if (i == folders.size())
        break;
      const PlannedFolder& folder = folders[i];
      if (folder.Parent == kNoFolder) {
        chain_ = FolderChain();  // a plan with more than one top folder starts each afresh
        open.clear();
        textLengths.clear();
        text_.clear();
        path_.clear();
      }
      Descriptor fd = OpenFolder(folder, folder.Parent == kNoFolder ? -1 : chain_.Fd());
      textLengths.push_back({text_.size(), path_.size()});
      text_ += platform::Utf8ToCp1251(folder.Name);
      if (folder.Parent != kNoFolder)
        text_ += '/';
      path_ += folder.Name;
      if (folder.Parent != kNoFolder)
        path_ += '/';
      LogFolderStarted(text_, path_);
      if (fd.Get() >= 0) {
        for (const auto& [temp, own] : PutBackAll(fd.Get(), folder))
          LogPutBack(temp, own);
      }
      chain_.Push(folder.Name, folder.Id, std::move(fd));
      open.push_back(i);
    }
  }

  void RunFiles(std::size_t i) {
    const PlannedFolder& folder = plan_.Folders[i];
    if (folder.Files.empty())
      return;
    const int fd = chain_.Fd();
    platform::DeviceRenames& renames = renames_.Of(folder.Id.Device);
    for (const PlannedFile& file : folder.Files) {
      if (summary_.Stopped || (control_.Stop && control_.Stop->load())) {
        summary_.Stopped = true;
        return;
      }
      RunFile(fd, i, file, renames);
      ++summary_.Done;
      if (control_.Progress)
        control_.Progress(summary_.Done, plan_.FileCount);
    }
    FolderDone(i);
  }

  // Every file of the folder is done and logged: a plan handed over lets them go. The C
  // library keeps freed pages for the thread that freed them, so they go back to the system
  // every few thousand files, as the log lines that take their place are made elsewhere.
  void FolderDone(std::size_t i) {
    if (!handedOver_)
      return;
    std::vector<PlannedFile>& files = handedOver_->Folders[i].Files;
    freed_ += files.size();
    std::vector<PlannedFile>().swap(files);
    if (freed_ >= kReturnEvery) {
      freed_ = 0;
      platform::ReturnFreedMemory();
    }
  }

  void RunFile(int dirFd, std::size_t folder, const PlannedFile& file,
               platform::DeviceRenames& renames) {
    Finish(folder, file,
           TriesRename(file.Outcome()) ? Attempt(dirFd, file, renames) : platform::RenameResult{});
  }

  // The file's log line and its share of the summary and the journal's end, in the run's
  // order; `result` is its rename's when it tried one.
  void Finish(std::size_t folder, const PlannedFile& file, platform::RenameResult result) {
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
    Report(folder, file, std::move(result));
  }

  // The rename of a file that tries one; safe on any thread.
  platform::RenameResult Attempt(int dirFd, const PlannedFile& file,
                                 platform::DeviceRenames& renames) const {
    const std::string from(file.DiskName()), to(file.NewDiskName());
    if (dirFd < 0 || !IsAllowedNewName(to) || !IsPlannedFile(dirFd, from, file))
      return {EBADF, {}, {}};
    return platform::RenameInFolderAt(
        dirFd, from, to, control_.Renames ? *control_.Renames : platform::SystemRenameCalls(),
        &renames);
  }

  // What the run records and logs of a file that tried a rename.
  void Report(std::size_t folder, const PlannedFile& file, platform::RenameResult result) {
    const std::string name(file.Text());
    const auto disk = [&file] { return ScreenOfName(file.DiskName()); };
    const bool pair = IsPair(file);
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
      leftOver_.push_back({FolderPath(plan_, folder), std::string(file.DiskName()),
                           std::move(result.LeftAs), IdentityOf(file)});
  }

  static constexpr std::size_t kReturnEvery = 16384;  // files let go

  const RunPlan& plan_;
  RunPlan* const handedOver_;
  std::size_t freed_ = 0;  // files let go since memory was last given back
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
  FolderChain chain_;
  std::string text_;  // the folder in hand as the log shows it
  std::string path_;  // and its disk bytes
};

}  // namespace

RunSummary ExecuteRun(const RunPlan& plan, int language, const LogSink& log,
                      store::Journal* journal, const RunControl& control) {
  Executor executor(plan, nullptr, language, log, journal, control);
  return executor.Run();
}

RunSummary ExecuteRun(RunPlan&& plan, int language, const LogSink& log, store::Journal* journal,
                      const RunControl& control) {
  Executor executor(plan, &plan, language, log, journal, control);
  return executor.Run();
}

}  // namespace corvane
