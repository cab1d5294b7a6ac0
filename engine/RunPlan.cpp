#include "engine/RunPlan.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "engine/FileNaming.h"
#include "engine/FolderChain.h"
#include "engine/Mp3Name.h"
#include "engine/ReadAhead.h"
#include "platform/CodePage.h"
#include "platform/Collator.h"
#include "platform/File.h"
#include "platform/TemporaryName.h"

namespace corvane {

namespace {

void PutNumber(std::string& out, std::uint64_t v) {
  for (; v >= 0x80; v >>= 7)
    out.push_back(static_cast<char>(v | 0x80));
  out.push_back(static_cast<char>(v));
}

std::uint64_t GetNumber(const char*& p) {
  std::uint64_t v = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*p++);
    v |= std::uint64_t(byte & 0x7f) << shift;
    if (byte < 0x80)
      return v;
  }
}

// A stamp's parts as the distance from the block's first, small for files of one folder.
void PutDistance(std::string& out, std::uint64_t value, std::uint64_t base) {
  const std::uint64_t d = value - base;
  PutNumber(out, (d << 1) ^ (0 - (d >> 63)));
}

std::uint64_t GetDistance(const char*& p, std::uint64_t base) {
  const std::uint64_t z = GetNumber(p);
  return base + ((z >> 1) ^ (0 - (z & 1)));
}

}  // namespace

// The records of one or more files: each the lengths of its texts that are there, the texts,
// then its stamp.
struct PlannedFile::Block {
  Block(std::size_t refs, const platform::FileStamp& base) : Refs(refs), Base(base) {}
  std::atomic<std::size_t> Refs;
  platform::FileStamp Base;
  char* Bytes() { return reinterpret_cast<char*>(this + 1); }

  static Block* Make(std::string_view bytes, std::size_t refs, const platform::FileStamp& base) {
    void* memory = ::operator new(sizeof(Block) + bytes.size());
    Block* block = new (memory) Block(refs, base);
    std::copy(bytes.begin(), bytes.end(), block->Bytes());
    return block;
  }
  static void Free(Block* block) {
    block->~Block();
    ::operator delete(block);
  }
};

PlannedFile::PlannedFile(const Fields& fields, bool tagFound, PlannedOutcome outcome, bool caseOnly,
                         const platform::FileStamp& stamp) {
  PlannedFileBatch batch(0);
  batch.Add(fields, tagFound, outcome, caseOnly, stamp);
  *this = std::move(batch.Take().front());
}

PlannedFile::PlannedFile(const PlannedFile& other) noexcept
    : block_(other.block_), at_(other.at_), outcome_(other.outcome_), flags_(other.flags_) {
  if (block_)
    block_->Refs.fetch_add(1, std::memory_order_relaxed);
}

PlannedFile::PlannedFile(PlannedFile&& other) noexcept
    : block_(std::exchange(other.block_, nullptr)),
      at_(other.at_),
      outcome_(other.outcome_),
      flags_(other.flags_) {}

PlannedFile& PlannedFile::operator=(const PlannedFile& other) noexcept {
  if (other.block_)
    other.block_->Refs.fetch_add(1, std::memory_order_relaxed);
  Release();
  block_ = other.block_;
  at_ = other.at_;
  outcome_ = other.outcome_;
  flags_ = other.flags_;
  return *this;
}

PlannedFile& PlannedFile::operator=(PlannedFile&& other) noexcept {
  if (this != &other) {
    Release();
    block_ = std::exchange(other.block_, nullptr);
    at_ = other.at_;
    outcome_ = other.outcome_;
    flags_ = other.flags_;
  }
  return *this;
}

PlannedFile::~PlannedFile() {
  Release();
}

void PlannedFile::Release() noexcept {
  if (block_ && block_->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
    Block::Free(block_);
  block_ = nullptr;
}

const char* PlannedFile::Lengths(std::uint64_t (&length)[8]) const {
  const char* p = block_->Bytes() + at_;
  length[0] = GetNumber(p);
  if (!(flags_ & kTextSame))
    length[1] = GetNumber(p);
  if (flags_ & kHasTags) {
    for (int i = 2; i < 5; ++i)
      length[i] = GetNumber(p);
  }
  if (flags_ & kHasNew) {
    if (!(flags_ & kNewSame))
      length[5] = GetNumber(p);
    length[6] = GetNumber(p);
  }
  if (flags_ & kHasFailure)
    length[7] = GetNumber(p);
  return p;
}

std::string_view PlannedFile::Field(std::size_t i) const {
  if (!block_)
    return {};
  // Kept once: Text under DiskName, NewName under NewDiskName.
  if (i == 1 && (flags_ & kTextSame))
    i = 0;
  else if (i == 5 && (flags_ & kNewSame))
    i = 6;
  std::uint64_t length[8] = {};
  const char* texts = Lengths(length);
  std::uint64_t begin = 0;
  for (std::size_t k = 0; k < i; ++k)
    begin += length[k];
  return {texts + begin, static_cast<std::size_t>(length[i])};
}

platform::FileStamp PlannedFile::Stamp() const {
  if (!block_ || !(flags_ & kHasStamp))
    return {};
  std::uint64_t length[8] = {};
  const char* p = Lengths(length);
  for (std::uint64_t l : length)
    p += l;
  const platform::FileStamp& base = block_->Base;
  platform::FileStamp stamp;
  stamp.Id.Device = static_cast<dev_t>(GetDistance(p, base.Id.Device));
  stamp.Id.Inode = static_cast<ino_t>(GetDistance(p, base.Id.Inode));
  stamp.Size = static_cast<std::int64_t>(GetDistance(p, std::uint64_t(base.Size)));
  stamp.Modified = static_cast<std::int64_t>(GetDistance(p, std::uint64_t(base.Modified)));
  return stamp;
}

PlannedFileBatch::PlannedFileBatch(std::size_t blockBytes)
    : blockBytes_(std::min<std::size_t>(blockBytes, UINT32_MAX)) {}

void PlannedFileBatch::Reserve(std::size_t files) {
  files_.reserve(files);
}

void PlannedFileBatch::Add(const PlannedFile::Fields& f, bool tagFound, PlannedOutcome outcome,
                           bool caseOnly, const platform::FileStamp& stamp) {
  PlannedFile file;
  file.outcome_ = outcome;
  const bool textSame = f.Text == f.DiskName, newSame = f.NewName == f.NewDiskName;
  const bool hasTags = !f.Title.empty() || !f.Artist.empty() || !f.Track.empty();
  const bool hasNew = !f.NewName.empty() || !f.NewDiskName.empty();
  const bool hasStamp = !(stamp == platform::FileStamp{});
  file.flags_ = static_cast<std::uint8_t>(
      (tagFound ? PlannedFile::kTagFound : 0) | (caseOnly ? PlannedFile::kCaseOnly : 0) |
      (textSame ? PlannedFile::kTextSame : 0) | (newSame ? PlannedFile::kNewSame : 0) |
      (hasTags ? PlannedFile::kHasTags : 0) | (hasNew ? PlannedFile::kHasNew : 0) |
      (f.Failure.empty() ? 0 : PlannedFile::kHasFailure) | (hasStamp ? PlannedFile::kHasStamp : 0));
  const std::string_view parts[] = {
      f.DiskName, textSame ? std::string_view() : f.Text,   f.Title,       f.Artist,
      f.Track,    newSame ? std::string_view() : f.NewName, f.NewDiskName, f.Failure};
  std::size_t size = 12 * 10;  // the lengths and the stamp at most
  for (std::string_view p : parts)
    size += p.size();
  if (!bytes_.empty() && bytes_.size() + size > blockBytes_)
    Seal();
  if (hasStamp && !baseSet_) {
    base_ = stamp;
    baseSet_ = true;
  }
  file.at_ = static_cast<std::uint32_t>(bytes_.size());
  bytes_.reserve(bytes_.size() + size);
  PutNumber(bytes_, parts[0].size());
  if (!textSame)
    PutNumber(bytes_, parts[1].size());
  if (hasTags) {
    for (int i = 2; i < 5; ++i)
      PutNumber(bytes_, parts[i].size());
  }
  if (hasNew) {
    if (!newSame)
      PutNumber(bytes_, parts[5].size());
    PutNumber(bytes_, parts[6].size());
  }
  if (!f.Failure.empty())
    PutNumber(bytes_, parts[7].size());
  for (std::string_view p : parts)
    bytes_.append(p);
  if (hasStamp) {
    PutDistance(bytes_, stamp.Id.Device, base_.Id.Device);
    PutDistance(bytes_, stamp.Id.Inode, base_.Id.Inode);
    PutDistance(bytes_, std::uint64_t(stamp.Size), std::uint64_t(base_.Size));
    PutDistance(bytes_, std::uint64_t(stamp.Modified), std::uint64_t(base_.Modified));
  }
  files_.push_back(std::move(file));
  ++open_;
}

void PlannedFileBatch::Seal() {
  if (open_ == 0)
    return;
  PlannedFile::Block* block = PlannedFile::Block::Make(bytes_, open_, base_);
  for (std::size_t i = files_.size() - open_; i < files_.size(); ++i)
    files_[i].block_ = block;
  open_ = 0;
  bytes_.clear();
  baseSet_ = false;
  base_ = {};
}

std::vector<PlannedFile> PlannedFileBatch::Take() {
  Seal();
  std::vector<PlannedFile> files = std::move(files_);
  files_.clear();
  return files;
}

std::string FolderPath(const RunPlan& plan, std::size_t folder) {
  std::vector<std::size_t> up;
  std::size_t size = 0;
  for (std::size_t i = folder; i != kNoFolder; i = plan.Folders[i].Parent) {
    up.push_back(i);
    size += plan.Folders[i].Name.size() + 1;
  }
  std::string path;
  path.reserve(size);
  for (auto i = up.rbegin(); i != up.rend(); ++i) {
    path += plan.Folders[*i].Name;
    if (i != up.rbegin())  // the run's folder comes with its slash
      path += '/';
  }
  return path;
}

std::string FolderText(const RunPlan& plan, std::size_t folder) {
  return platform::Utf8ToCp1251(FolderPath(plan, folder));
}

std::vector<std::size_t> FileOrder(const RunPlan& plan) {
  std::vector<std::size_t> order, open;
  order.reserve(plan.Folders.size());
  // Folders are in the order they start; each one's files follow those of every folder below
  // it, so a folder's files come once the walk has left its subtree.
  for (std::size_t i = 0; i <= plan.Folders.size(); ++i) {
    while (!open.empty() &&
           (i == plan.Folders.size() || i >= plan.Folders[open.back()].SubtreeEnd)) {
      order.push_back(open.back());
      open.pop_back();
    }
    if (i < plan.Folders.size())
      open.push_back(i);
  }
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
    if (!StopAsked() && !readFailed_) {
      Flush();
      ConcludeFinished();
    }
    // Folders whose listing below was cut short by a failure never reach their own files.
    if (!readFailed_) {
      for (const Frame& f : frames_)
        plan_.Folders[f.Index].SubtreeEnd = plan_.Folders.size();
    }
    if (StopAsked()) {
      plan_ = RunPlan();
      plan_.Stopped = true;
    }
    return std::move(plan_);
  }

  // The tree is walked depth first without recursion: each folder is listed whole, then its
  // subfolders are taken one by one from the frame it leaves on the stack.
  void Plan(const std::string& folder, bool recursive, const SelectionList* selection) {
    std::unique_ptr<platform::Directory> dir =
        platform::Directory::Open(folder, &openError_, control_.Listing);
    if (!dir)
      return Failed([&] { return folder; });
    Start(std::move(dir), folder, kNoFolder, recursive, selection);
    while (!frames_.empty() && !stopped_) {
      Frame& top = frames_.back();
      if (top.Next == top.Subfolders.size()) {
        Finish(top.Index);
        frames_.pop_back();
        chain_.Pop();
        continue;
      }
      const std::size_t parent = top.Index;
      std::string name = std::move(top.Subfolders[top.Next++]);
      const int parentFd = chain_.Fd();
      if (parentFd < 0)
        continue;  // the folder is gone since it was listed: its subfolders with it
      dir = platform::Directory::OpenAt(parentFd, name, &openError_, control_.Listing);
      if (!dir) {
        Failed([&] { return FolderPath(plan_, parent) + name + "/"; });
        continue;
      }
      Start(std::move(dir), std::move(name), parent, recursive, nullptr);
    }
  }

 private:
  // A folder that cannot be listed is passed over; one that finds no descriptor left is not
  // the folder's fault, and ends the run there rather than leaving part of the tree undone.
  template <class PathOf>
  void Failed(const PathOf& path) {
    if (openError_ == EMFILE || openError_ == ENFILE) {
      plan_.Failure = PlannedFailure{"I/O error " + std::to_string(openError_), path()};
      stopped_ = true;
    }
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

  // Lists a folder new to the run: its files wait for a batch of reads, its subfolders for
  // their turn on the stack.
  void Start(std::unique_ptr<platform::Directory> dir, std::string name, std::size_t parent,
             bool recursive, const SelectionList* selection) {
    if (stopped_ || StopAsked() || !visited_.insert(dir->Id()).second)
      return;
    const std::size_t index = plan_.Folders.size();
    plan_.Folders.push_back({name, parent, dir->Id(), 0, {}, {}});
    std::vector<ListedName> names;
    std::vector<std::string> leftovers, subfolders;
    if (selection)
      names = Selected(*dir, *selection, leftovers);
    else
      names = Enumerate(*dir, recursive, leftovers, subfolders);
    plan_.Folders[index].Leftovers = std::move(leftovers);
    // A listing cut short by a read failure would leave files out and, with numbering, shift
    // the numbers of the others: the run ends at this folder, before its files.
    if (dir->Error() != 0 && !stopped_) {
      plan_.Failure =
          PlannedFailure{"I/O error " + std::to_string(dir->Error()), FolderPath(plan_, index)};
      stopped_ = true;
    }
    if (stopped_) {
      plan_.Folders[index].SubtreeEnd = plan_.Folders.size();
      return;
    }
    if (StopAsked())
      return;
    if (NumbersFiles(options_, pattern_))
      names = Sorted(std::move(names));
    if (subfolders.empty()) {
      Finish(index);
    } else {
      platform::Descriptor fd(::fcntl(dir->Fd(), F_DUPFD_CLOEXEC, 0));
      if (fd.Get() < 0) {
        openError_ = errno;
        Failed([&] { return FolderPath(plan_, index); });
      }
      chain_.Push(std::move(name), dir->Id(), std::move(fd));
      frames_.push_back({index, std::move(subfolders), 0});
    }
    pendingFiles_ += names.size();
    pending_.push_back({index, std::move(dir), std::move(names)});
    if (pending_.size() >= kBatchFolders || pendingFiles_ >= kBatchFiles) {
      Flush();
      ConcludeFinished();
    }
  }

  // The folder and all below it are listed: its files come next in the run's order.
  void Finish(std::size_t index) {
    plan_.Folders[index].SubtreeEnd = plan_.Folders.size();
    finished_.push_back(index);
  }

  // Reads the files of the folders listed so far: one batch for all of them, so that small
  // folders do not each wait for the threads. Their folders are let go after.
  void Flush() {
    std::vector<std::pair<std::size_t, std::size_t>> items;  // (pending folder, file)
    items.reserve(pendingFiles_);
    std::vector<Ready*> ready(pending_.size());
    for (std::size_t p = 0; p < pending_.size(); ++p) {
      Ready& r = ready_[pending_[p].Index];
      r.Names = std::move(pending_[p].Names);
      r.Files.resize(r.Names.size());
      r.NameMax = ::fpathconf(pending_[p].Dir->Fd(), _PC_NAME_MAX);
      ready[p] = &r;
      for (std::size_t k = 0; k < r.Names.size(); ++k)
        items.push_back({p, k});
    }
    pool_.ForEach(items.size(), [&](std::size_t i) {
      if (StopAsked())
        return;
      const auto [p, k] = items[i];
      Prepare(plan_.Folders[pending_[p].Index], pending_[p].Dir->Fd(), ready[p]->Names, k,
              ready[p]->Files[k]);
      FileRead();
    });
    ReportRead();
    pending_.clear();
    pendingFiles_ = 0;
  }

  // Decides the files of the finished folders whose reads are done, in the run's order.
  void ConcludeFinished() {
    while (finishedDone_ < finished_.size() && !readFailed_ && !StopAsked()) {
      const std::size_t index = finished_[finishedDone_];
      const auto at = ready_.find(index);
      if (at == ready_.end())
        return;  // its reads are in the next batch
      Ready r = std::move(at->second);
      ready_.erase(at);
      ++finishedDone_;
      Conclude(index, r.NameMax, r.Names, r.Files);
    }
    if (finishedDone_ == finished_.size()) {
      finished_.clear();
      finishedDone_ = 0;
    }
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

  // The folder's MP3 files and, in a recursive run, its subfolders, in enumeration order. A
  // file an earlier run left under a temporary name is planned under its own name.
  std::vector<ListedName> Enumerate(platform::Directory& dir, bool recursive,
                                    std::vector<std::string>& leftovers,
                                    std::vector<std::string>& subfolders) {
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
        if (recursive && entry.Name != "." && entry.Name != "..")
          subfolders.push_back(std::move(entry.Name));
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

  // Whether two names differ in letter case alone, as a file system that ignores case
  // compares them (full case folding); a name that is not UTF-8 differs.
  static bool SameIgnoringCase(const std::string& a, const std::string& b) {
    const auto utf16 = [](const std::string& s, std::u16string& out) {
      UErrorCode error = U_ZERO_ERROR;
      std::int32_t length = 0;
      out.resize(s.size());  // never more UTF-16 units than UTF-8 bytes
      u_strFromUTF8(out.data(), static_cast<std::int32_t>(out.size()), &length, s.data(),
                    static_cast<std::int32_t>(s.size()), &error);
      out.resize(static_cast<std::size_t>(std::max(length, 0)));
      return U_SUCCESS(error);
    };
    std::u16string x, y;
    if (!utf16(a, x) || !utf16(b, y))
      return false;
    UErrorCode error = U_ZERO_ERROR;
    return u_strCaseCompare(x.data(), static_cast<std::int32_t>(x.size()), y.data(),
                            static_cast<std::int32_t>(y.size()), U_FOLD_CASE_DEFAULT,
                            &error) == 0 &&
           U_SUCCESS(error);
  }

  static Target LookUp(int dirFd, const std::string& from, const std::string& to,
                       const std::vector<ListedName>& names) {
    struct stat target {
    }, source{};
    if (::fstatat(dirFd, to.c_str(), &target, AT_SYMLINK_NOFOLLOW) != 0)
      return errno == ENAMETOOLONG ? Target::NameTooLong : Target::Free;
    if (::fstatat(dirFd, from.c_str(), &source, AT_SYMLINK_NOFOLLOW) != 0 ||
        source.st_dev != target.st_dev)
      return Target::Taken;
    if (source.st_ino == target.st_ino)
      return Target::SameFile;
    // Where inode numbers are made up per lookup (exFAT and FAT through FUSE number each
    // spelling of a name apart), the new name is the file's own when it differs by case alone
    // and the folder lists no file under it.
    if (!platform::KeepsInodes(dirFd) && SameIgnoringCase(from, to) &&
        std::none_of(names.begin(), names.end(),
                     [&](const ListedName& n) { return n.OnDisk() == to; }))
      return Target::SameFile;
    return Target::Taken;
  }

  // Runs on the read-ahead threads.
  void Prepare(const PlannedFolder& folder, int dirFd, const std::vector<ListedName>& names,
               std::size_t k, Prepared& p) const {
    p.Read = ReadOneTag(dirFd, names[k].OnDisk(), options_);
    if (p.Read.What != TagRead::State::Read)
      return;
    p.Found = p.Read.Tags.Found;
    try {
      p.Naming = NameFile(names[k].Disk, std::move(p.Read.Tags), folder.Name, k + 1, names.size(),
                          options_, pattern_);
    } catch (...) {
      p.Read.Other = std::current_exception();
      return;
    }
    if (p.Naming.What == FileNaming::Kind::Named && p.Naming.NewDisk != names[k].Disk)
      p.Where = LookUp(dirFd, names[k].OnDisk(), p.Naming.NewDisk, names);
  }

  // Decides the folder's files in order; a read failure ends the plan at that file.
  void Conclude(std::size_t index, long nameMax, const std::vector<ListedName>& names,
                std::vector<Prepared>& prepared) {
    PlannedFolder& folder = plan_.Folders[index];
    PlannedFileBatch files;
    files.Reserve(names.size());
    const auto add = [&](const PlannedFile::Fields& fields, bool found, PlannedOutcome outcome,
                         bool caseOnly, const platform::FileStamp& stamp) {
      ++plan_.Counts[static_cast<std::size_t>(outcome)];
      ++plan_.FileCount;
      files.Add(fields, found, outcome, caseOnly, stamp);
    };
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
        add(fields, false, PlannedOutcome::Unreadable, false, p.Read.Stamp);
        continue;
      }
      if (p.Read.What == TagRead::State::Failed) {
        add(fields, false, PlannedOutcome::ReadFailure, false, p.Read.Stamp);
        folder.Files = files.Take();
        plan_.Failure = PlannedFailure{p.Read.Failure, FolderPath(plan_, index) + name.Disk};
        EndAt(index);
        return;
      }
      if (p.Read.What == TagRead::State::CannotOpen) {
        add(fields, false, PlannedOutcome::CannotOpen, false, {});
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
          add(fields, p.Found, PlannedOutcome::NoTag, false, p.Read.Stamp);
          break;
        case FileNaming::Kind::NothingToName:
          add(fields, p.Found, PlannedOutcome::NothingToName, false, p.Read.Stamp);
          break;
        case FileNaming::Kind::TooLong:
          add(fields, p.Found, PlannedOutcome::TooLong, false, p.Read.Stamp);
          break;
        case FileNaming::Kind::Named: {
          bool caseOnly = false;
          const PlannedOutcome outcome =
              Expect(p.Where, nameMax, name.Disk, naming.NewDisk, state, caseOnly);
          add(fields, p.Found, outcome, caseOnly, p.Read.Stamp);
          break;
        }
      }
      // What the file's read left is in the plan now.
      p = Prepared();
    }
    folder.Files = files.Take();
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
    for (const Frame& f : frames_) {  // not finished yet: the folders above it
      if (f.Index < end)
        plan_.Folders[f.Index].SubtreeEnd = end;
    }
    for (PlannedFolder& f : plan_.Folders)
      f.SubtreeEnd = std::min(f.SubtreeEnd, end);
    frames_.clear();
    chain_ = FolderChain();
    pending_.clear();
    pendingFiles_ = 0;
    ready_.clear();
    finished_.clear();
    finishedDone_ = 0;
  }

  // A folder listed, its files not yet read; it stays open until they are.
  struct Pending {
    std::size_t Index;
    std::unique_ptr<platform::Directory> Dir;
    std::vector<ListedName> Names;
  };
  // A folder whose files are read, waiting for its turn in the run's order.
  struct Ready {
    std::vector<ListedName> Names;
    std::vector<Prepared> Files;
    long NameMax = -1;
  };
  // A folder on the way down whose subfolders are not all listed yet.
  struct Frame {
    std::size_t Index;
    std::vector<std::string> Subfolders;
    std::size_t Next = 0;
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
  std::unordered_map<std::size_t, Ready> ready_;
  std::vector<std::size_t> finished_;  // folders in the run's order of their files
  std::size_t finishedDone_ = 0;       // of finished_, those concluded
  std::vector<Frame> frames_;
  FolderChain chain_;  // the open folders of frames_, one for one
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
