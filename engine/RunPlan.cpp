#include "engine/RunPlan.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_set>
#include <utility>

#include "engine/FileNaming.h"
#include "engine/Mp3Name.h"
#include "engine/ReadAhead.h"
#include "platform/CodePage.h"
#include "platform/Collator.h"
#include "platform/TemporaryName.h"

namespace corvane {

PlannedFile::PlannedFile(const Fields& f, bool tagFound, PlannedOutcome outcome, bool caseOnly,
                         const platform::FileStamp& stamp)
    : stamp_(stamp),
      tagFound_(tagFound),
      caseOnly_(caseOnly),
      textSame_(f.Text == f.DiskName),
      newSame_(f.NewName == f.NewDiskName),
      outcome_(outcome) {
  const std::string_view parts[] = {
      f.DiskName, textSame_ ? std::string_view() : f.Text,   f.Title,       f.Artist,
      f.Track,    newSame_ ? std::string_view() : f.NewName, f.NewDiskName, f.Failure};
  std::size_t size = 0;
  for (std::string_view p : parts)
    size += p.size();
  bytes_.reserve(size);
  for (std::size_t i = 0; i < ends_.size(); ++i) {
    bytes_.append(parts[i]);
    ends_[i] = static_cast<std::uint32_t>(bytes_.size());
  }
}

std::vector<std::size_t> FileOrder(const RunPlan& plan) {
  std::vector<std::size_t> order;
  order.reserve(plan.Folders.size());
  // Each folder's files follow those of every folder below it.
  auto visit = [&](auto& self, std::size_t i) -> void {
    for (std::size_t j = i + 1; j < plan.Folders[i].SubtreeEnd; j = plan.Folders[j].SubtreeEnd)
      self(self, j);
    order.push_back(i);
  };
  for (std::size_t i = 0; i < plan.Folders.size(); i = plan.Folders[i].SubtreeEnd)
    visit(visit, i);
  return order;
}

namespace {

struct ListedName {
  std::string Disk;
  std::string Text;
  std::string Leftover;  // the temporary name the file lies under until the run puts it back
  const std::string& OnDisk() const { return Leftover.empty() ? Disk : Leftover; }
};

// The own name of a file an earlier run left under the temporary name `name`, when the run
// can put it back there: nothing holds that name now.
std::optional<std::string> LeftoverOf(int dirFd, const std::string& name) {
  std::optional<platform::TemporaryName> temp = platform::ParseTemporaryName(name);
  if (!temp || temp->Kind != platform::TemporaryKind::Moving || temp->Name.empty() ||
      temp->Name.find('/') != std::string::npos || temp->Name == "." || temp->Name == ".." ||
      !platform::IsLeftover(*temp))
    return std::nullopt;
  struct stat st {};
  if (::fstatat(dirFd, temp->Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
    return std::nullopt;
  return std::move(temp->Name);
}

// The names a folder's earlier renames take and give up, so that each file is judged
// against the folder as it will be when its turn comes.
struct FolderNames {
  std::unordered_set<std::string> Taken, Freed;
};

class Planner {
 public:
  Planner(const NamingOptions& options, const PlanControl& control, std::size_t threads)
      : options_(options), pattern_(options.Pattern), control_(control), pool_(threads) {}

  // The plan, once the files of the folders still listed are planned too.
  RunPlan Take() {
    if (!StopAsked())
      Flush();
    if (StopAsked()) {
      plan_ = RunPlan();
      plan_.Stopped = true;
    }
    return std::move(plan_);
  }

  void Plan(const std::string& folder, bool recursive, const SelectionList* selection) {
    Plan(Opened(platform::Directory::Open(folder, &openError_, control_.Listing), folder), folder,
         recursive, selection);
  }

 private:
  // A folder that cannot be listed is passed over; one that finds no descriptor left is not
  // the folder's fault, and ends the run there rather than leaving part of the tree undone.
  std::unique_ptr<platform::Directory> Opened(std::unique_ptr<platform::Directory> dir,
                                              const std::string& folder) {
    if (!dir && (openError_ == EMFILE || openError_ == ENFILE)) {
      plan_.Failure = PlannedFailure{"I/O error " + std::to_string(openError_), folder};
      stopped_ = true;
    }
    return dir;
  }

  // Whether the caller asked planning to stop; once seen, it stays seen.
  bool StopAsked() {
    if (stopSeen_.load(std::memory_order_relaxed))
      return true;
    if (!control_.Stop || !control_.Stop->load(std::memory_order_relaxed))
      return false;
    stopSeen_.store(true, std::memory_order_relaxed);
    stopped_ = true;
    return true;
  }

  // Counts a file read; the count reaches the caller from one thread at a time, and the
  // threads that find it busy do not wait.
  void FileRead() {
    const std::size_t read = filesRead_.fetch_add(1, std::memory_order_relaxed) + 1;
    if (!control_.Progress || read % kProgressEvery != 0 || !progressLock_.try_lock())
      return;
    const std::size_t now = filesRead_.load(std::memory_order_relaxed);
    if (now > reported_) {
      reported_ = now;
      control_.Progress(now);
    }
    progressLock_.unlock();
  }

  void ReportRead() {
    if (!control_.Progress)
      return;
    const std::lock_guard lock(progressLock_);
    const std::size_t now = filesRead_.load(std::memory_order_relaxed);
    if (now > reported_) {
      reported_ = now;
      control_.Progress(now);
    }
  }

  void Plan(std::unique_ptr<platform::Directory> dir, const std::string& folder, bool recursive,
            const SelectionList* selection) {
    if (stopped_ || StopAsked() || !dir || !visited_.insert(dir->Id()).second)
      return;
    const std::size_t index = plan_.Folders.size();
    plan_.Folders.push_back({folder, platform::Utf8ToCp1251(folder), dir->Id(), 0, {}, {}});
    std::vector<ListedName> names;
    std::vector<std::string> leftovers;
    if (selection)
      names = Selected(*dir, *selection, leftovers);
    else
      names = Enumerate(*dir, folder, recursive, leftovers);
    // A listing cut short by a read failure would leave files out and, with numbering, shift
    // the numbers of the others: the run ends at this folder, before its files.
    if (dir->Error() != 0 && !stopped_) {
      plan_.Failure = PlannedFailure{"I/O error " + std::to_string(dir->Error()), folder};
      stopped_ = true;
    }
    // A read failure found while listing below may have ended the plan before this folder.
    if (index < plan_.Folders.size()) {
      plan_.Folders[index].SubtreeEnd = plan_.Folders.size();
      plan_.Folders[index].Leftovers = std::move(leftovers);
    }
    if (stopped_)
      return;  // the run ended below, before this folder's files
    if (NumbersFiles(options_, pattern_))
      names = Sorted(std::move(names));
    pendingFiles_ += names.size();
    pending_.push_back({index, std::move(dir), std::move(names)});
    if (pending_.size() >= kBatchFolders || pendingFiles_ >= kBatchFiles)
      Flush();
  }

  // Plans the files of the folders listed so far, in the run's order: one batch of reads for
  // all of them, so that small folders do not each wait for the threads.
  void Flush() {
    std::vector<std::pair<std::size_t, std::size_t>> items;  // (pending folder, file)
    items.reserve(pendingFiles_);
    std::vector<std::vector<Prepared>> prepared(pending_.size());
    for (std::size_t p = 0; p < pending_.size(); ++p) {
      prepared[p].resize(pending_[p].Names.size());
      for (std::size_t k = 0; k < pending_[p].Names.size(); ++k)
        items.push_back({p, k});
    }
    pool_.ForEach(items.size(), [&](std::size_t i) {
      if (StopAsked())
        return;
      const auto [p, k] = items[i];
      Prepare(plan_.Folders[pending_[p].Index], pending_[p].Dir->Fd(), pending_[p].Names, k,
              prepared[p][k]);
      FileRead();
    });
    ReportRead();
    for (std::size_t p = 0; p < pending_.size() && !readFailed_ && !StopAsked(); ++p)
      Conclude(pending_[p].Index, pending_[p].Dir->Fd(), pending_[p].Names, prepared[p]);
    pending_.clear();
    pendingFiles_ = 0;
  }

  // The checked items; a file an earlier run left under a temporary name is read there.
  std::vector<ListedName> Selected(platform::Directory& dir, const SelectionList& selection,
                                   std::vector<std::string>& leftovers) {
    std::map<std::string, std::string> lying;  // own name -> temporary name
    platform::DirEntry entry;
    while (!StopAsked() && dir.Next(entry)) {
      if (entry.IsDirectory)
        continue;
      if (std::optional<std::string> own = LeftoverOf(dir.Fd(), entry.Name)) {
        leftovers.push_back(entry.Name);
        lying.emplace(std::move(*own), entry.Name);
      }
    }
    std::vector<ListedName> names;
    for (const SelectionItem& item : selection) {
      if (!item.Checked)
        continue;
      const auto at = lying.find(item.DiskName);
      names.push_back({item.DiskName, platform::Utf8ToCp1251(item.DiskName),
                       at == lying.end() ? std::string() : at->second});
    }
    return names;
  }

  // Subfolders are planned completely, in enumeration order, before this folder's files. A
  // file an earlier run left under a temporary name is planned under its own name.
  std::vector<ListedName> Enumerate(platform::Directory& dir, const std::string& folder,
                                    bool recursive, std::vector<std::string>& leftovers) {
    std::vector<ListedName> names;
    platform::DirEntry entry;
    while (!stopped_ && !StopAsked() && dir.Next(entry)) {
      if (!entry.IsDirectory) {
        if (std::optional<std::string> own = LeftoverOf(dir.Fd(), entry.Name)) {
          leftovers.push_back(entry.Name);
          if (IsMp3Name(*own))
            names.push_back({*own, platform::Utf8ToCp1251(*own), entry.Name});
          continue;
        }
      }
      if (entry.IsDirectory) {
        if (recursive && entry.Name != "." && entry.Name != "..") {
          const std::string path = folder + entry.Name + "/";
          Plan(Opened(
                   platform::Directory::OpenAt(dir.Fd(), entry.Name, &openError_, control_.Listing),
                   path),
               path, recursive, nullptr);
        }
      } else if (IsMp3Name(entry.Name)) {
        names.push_back({entry.Name, platform::Utf8ToCp1251(entry.Name), {}});
      }
    }
    return names;
  }

  std::vector<ListedName> Sorted(std::vector<ListedName> names) {
    if (!collator_)
      collator_.emplace(platform::Collator::ForUserLocale());
    std::vector<std::string> texts;
    texts.reserve(names.size());
    // By the names' own letters: a folder of Greek or Japanese names would all tie as '?'.
    for (const ListedName& n : names)
      texts.push_back(platform::Utf8ToUtf8(n.Disk));
    std::vector<ListedName> sorted;
    sorted.reserve(names.size());
    for (std::size_t i : collator_->SortedOrder(texts, platform::Collator::Encoding::Utf8))
      sorted.push_back(std::move(names[i]));
    return sorted;
  }

  // What the folder holds under a file's new name now, before earlier renames are counted.
  enum class Target : std::uint8_t { Free, SameFile, Taken, NameTooLong };

  // One file's share of the plan that needs no other file: read, named, its target looked up.
  struct Prepared {
    TagRead Read;
    FileNaming Naming;
    bool Found = false;
    Target Where = Target::Free;
  };

  static Target LookUp(int dirFd, const std::string& from, const std::string& to) {
    struct stat target {
    }, source{};
    if (::fstatat(dirFd, to.c_str(), &target, AT_SYMLINK_NOFOLLOW) != 0)
      return errno == ENAMETOOLONG ? Target::NameTooLong : Target::Free;
    if (::fstatat(dirFd, from.c_str(), &source, AT_SYMLINK_NOFOLLOW) != 0 ||
        source.st_dev != target.st_dev || source.st_ino != target.st_ino)
      return Target::Taken;
    return Target::SameFile;
  }

  // Runs on the read-ahead threads.
  void Prepare(const PlannedFolder& folder, int dirFd, const std::vector<ListedName>& names,
               std::size_t k, Prepared& p) const {
    p.Read = ReadOneTag(dirFd, names[k].OnDisk(), options_);
    if (p.Read.What != TagRead::State::Read)
      return;
    p.Found = p.Read.Tags.Found;
    try {
      p.Naming = NameFile(names[k].Disk, std::move(p.Read.Tags), folder.Path, k + 1, names.size(),
                          options_, pattern_);
    } catch (...) {
      p.Read.Other = std::current_exception();
      return;
    }
    if (p.Naming.What == FileNaming::Kind::Named && p.Naming.NewDisk != names[k].Disk)
      p.Where = LookUp(dirFd, names[k].OnDisk(), p.Naming.NewDisk);
  }

  // Decides the folder's files in order; a read failure ends the plan at that file.
  void Conclude(std::size_t index, int dirFd, const std::vector<ListedName>& names,
                std::vector<Prepared>& prepared) {
    PlannedFolder& folder = plan_.Folders[index];
    const long nameMax = ::fpathconf(dirFd, _PC_NAME_MAX);
    folder.Files.reserve(names.size());
    FolderNames state;
    for (std::size_t k = 0; k < names.size(); ++k) {
      const ListedName& name = names[k];
      Prepared& p = prepared[k];
      if (p.Read.Other)
        std::rethrow_exception(p.Read.Other);
      PlannedFile::Fields fields{name.Disk, name.Text, {}, {}, {}, {}, {}, {}};
      // Skipping is for a file that cannot be read; no descriptor left still ends the run.
      if (p.Read.What == TagRead::State::Failed && options_.SkipUnreadable &&
          !p.Read.NoDescriptor) {
        fields.Failure = p.Read.Failure;
        Add(folder, PlannedFile(fields, false, PlannedOutcome::Unreadable, false, p.Read.Stamp));
        continue;
      }
      if (p.Read.What == TagRead::State::Failed) {
        Add(folder, PlannedFile(fields, false, PlannedOutcome::ReadFailure, false, p.Read.Stamp));
        plan_.Failure = PlannedFailure{p.Read.Failure, folder.Path + name.Disk};
        EndAt(index);
        return;
      }
      if (p.Read.What == TagRead::State::CannotOpen) {
        Add(folder, PlannedFile(fields, false, PlannedOutcome::CannotOpen));
        continue;
      }
      const FileNaming& naming = p.Naming;
      fields.Title = naming.Tags.Title;
      fields.Artist = naming.Tags.Artist;
      fields.Track = naming.Tags.Track;
      fields.NewName = naming.NewName;
      fields.NewDiskName = naming.NewDisk;
      switch (naming.What) {
        case FileNaming::Kind::NoTag:
          Add(folder, PlannedFile(fields, p.Found, PlannedOutcome::NoTag, false, p.Read.Stamp));
          break;
        case FileNaming::Kind::NothingToName:
          Add(folder,
              PlannedFile(fields, p.Found, PlannedOutcome::NothingToName, false, p.Read.Stamp));
          break;
        case FileNaming::Kind::TooLong:
          Add(folder, PlannedFile(fields, p.Found, PlannedOutcome::TooLong, false, p.Read.Stamp));
          break;
        case FileNaming::Kind::Named: {
          bool caseOnly = false;
          const PlannedOutcome outcome =
              Expect(p.Where, nameMax, name.Disk, naming.NewDisk, state, caseOnly);
          Add(folder, PlannedFile(fields, p.Found, outcome, caseOnly, p.Read.Stamp));
          break;
        }
      }
    }
  }

  // What renaming `from` to `to` will do when this file's turn comes.
  static PlannedOutcome Expect(Target where, long nameMax, const std::string& from,
                               const std::string& to, FolderNames& state, bool& caseOnly) {
    if (to == from)
      return PlannedOutcome::Unchanged;
    if (!IsAllowedNewName(to) || (nameMax > 0 && to.size() > std::size_t(nameMax)) ||
        where == Target::NameTooLong)
      return PlannedOutcome::NameNotAllowed;
    if (state.Taken.count(to))
      return PlannedOutcome::SameTarget;
    if (!state.Freed.count(to)) {
      if (where == Target::Taken)
        return PlannedOutcome::TargetTaken;
      caseOnly = where == Target::SameFile;
    }
    state.Freed.erase(to);
    state.Taken.insert(to);
    state.Freed.insert(from);
    state.Taken.erase(from);
    return PlannedOutcome::Renamed;
  }

  // The run ends in folder `index`: folders listed after it never start, and the folders
  // above it never reach their own files.
  void EndAt(std::size_t index) {
    stopped_ = readFailed_ = true;
    const std::size_t end = plan_.Folders[index].SubtreeEnd;
    plan_.Folders.erase(plan_.Folders.begin() + static_cast<std::ptrdiff_t>(end),
                        plan_.Folders.end());
    for (PlannedFolder& f : plan_.Folders)
      f.SubtreeEnd = std::min(f.SubtreeEnd, end);
  }

  void Add(PlannedFolder& folder, PlannedFile file) {
    ++plan_.Counts[static_cast<std::size_t>(file.Outcome())];
    ++plan_.FileCount;
    folder.Files.push_back(std::move(file));
  }

  // A folder listed, its files not yet planned; it stays open until they are.
  struct Pending {
    std::size_t Index;
    std::unique_ptr<platform::Directory> Dir;
    std::vector<ListedName> Names;
  };
  static constexpr std::size_t kBatchFolders = 64, kBatchFiles = 4096;
  static constexpr std::size_t kProgressEvery = 16;

  const NamingOptions& options_;
  const NamePattern pattern_;  // parsed once for the run
  const PlanControl& control_;
  ReadPool pool_;
  std::atomic<bool> stopSeen_{false};
  std::atomic<std::size_t> filesRead_{0};
  std::mutex progressLock_;
  std::size_t reported_ = 0;  // under progressLock_
  std::vector<Pending> pending_;
  std::size_t pendingFiles_ = 0;
  RunPlan plan_;
  bool stopped_ = false;     // no more folders are listed
  bool readFailed_ = false;  // a read failure ended the plan
  std::set<platform::FolderId> visited_;
  std::optional<platform::Collator> collator_;
  int openError_ = 0;
};

}  // namespace

RunPlan PlanRun(const std::string& folder, bool recursive, const SelectionList* selection,
                const NamingOptions& options, const PlanControl& control, std::size_t readThreads) {
  Planner planner(options, control, readThreads ? readThreads : DefaultReadThreads());
  planner.Plan(folder, recursive, selection);
  return planner.Take();
}

RunPlan PlanRun(const std::string& folder, bool recursive, const SelectionList* selection,
                const NamingOptions& options, std::size_t readThreads) {
  return PlanRun(folder, recursive, selection, options, PlanControl{}, readThreads);
}

RunPlan PlanRun(const std::string& folder, bool recursive, const SelectionList* selection,
                const NamingOptions& options) {
  return PlanRun(folder, recursive, selection, options, PlanControl{});
}

}  // namespace corvane
