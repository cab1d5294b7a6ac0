#include "store/Journal.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <utility>

#include "platform/Descriptor.h"
#include "platform/Rename.h"
#include "platform/TemporaryName.h"
#include "store/JournalFormat.h"

namespace corvane::store {
namespace {

namespace format = journal_format;
using platform::Descriptor;

// Past this size a file is no journal of ours.
constexpr off_t kMaxJournalBytes = off_t(1) << 31;
// The file is read, copied and appended to in pieces of this size.
constexpr std::size_t kChunk = std::size_t(1) << 20;

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

// Makes the folder and those above it that are missing (mode 0700, as the per-user folder).
void MakeFolders(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
       slash = folder.find('/', slash + 1))
    ::mkdir(folder.substr(0, slash).c_str(), 0700);
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    bytes.remove_prefix(std::size_t(n));
  }
  return true;
}

bool ReadAt(int fd, char* data, std::size_t size, off_t at) {
  while (size > 0) {
    const ssize_t n = ::pread(fd, data, size, at);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    data += n;
    size -= std::size_t(n);
    at += n;
  }
  return true;
}

void SyncFolder(const std::string& path) {
  const Descriptor dir(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() >= 0)
    ::fsync(dir.Get());
}

// Renames the journal beside itself under a name no file has; empty when it cannot be moved.
std::string SetAside(const std::string& path) {
  const std::string folder = FolderOf(path);
  const std::string name = path.substr(folder.size());
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const Descriptor dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  for (int n = 0; dir.Get() >= 0 && n < 100; ++n) {
    std::string aside = name;
    aside.append(".damaged-").append(stamp);
    if (n > 0)
      aside.append("-").append(std::to_string(n));
    const platform::RenameResult moved = platform::RenameInFolderAt(dir.Get(), name, aside);
    if (moved)
      return folder + aside;
    if (moved.Error != EEXIST)
      break;
  }
  return "";
}

// A journal made read-only is nobody's to write: not even root's, who ignores the bits.
bool ReadOnly(const struct stat& st, const std::string& path) {
  return (st.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

// What the file was when this copy last read or wrote it.
struct FileMark {
  bool Exists = false;
  dev_t Device = 0;
  ino_t Inode = 0;
  off_t Size = 0;
  time_t Seconds = 0;
  long Nanoseconds = 0;
  bool operator==(const FileMark&) const = default;
};

FileMark MarkOf(const struct stat& st) {
  return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

}  // namespace

std::size_t JournalRun::PairCount() const {
  std::size_t count = 0;
  for (const JournalFolder& folder : Folders)
    count += folder.Pairs.size();
  return count;
}

bool JournalRun::Done(std::size_t index) const {
  return End != RunEnd::Open && index < Attempted &&
         !std::binary_search(Failed.begin(), Failed.end(), index);
}

std::string FolderPath(const JournalRun& run, std::size_t folder) {
  std::vector<std::size_t> chain;
  for (std::size_t i = folder; i != kNoFolder && chain.size() <= run.Folders.size();
       i = run.Folders[i].Parent)
    chain.push_back(i);
  std::string path;
  for (auto i = chain.rbegin(); i != chain.rend(); ++i) {
    path += run.Folders[*i].Path;
    if (run.Folders[*i].Parent != kNoFolder)
      path += '/';
  }
  return path;
}

std::size_t JournalWriter::Folder(std::string_view path) {
  if (path.starts_with('/')) {
    format::AppendFolder(text_, record_, kNoFolder, path);
  } else {
    char cwd[4096];
    std::string whole = ::getcwd(cwd, sizeof cwd) ? cwd : "";
    if (!whole.ends_with('/'))
      whole += '/';
    format::AppendFolder(text_, record_, kNoFolder, whole.append(path));
  }
  const std::size_t number = folders_++;
  Spill(false);
  return number;
}

std::size_t JournalWriter::Folder(std::size_t parent, std::string_view name) {
  format::AppendFolder(text_, record_, parent, name);
  const std::size_t number = folders_++;
  Spill(false);
  return number;
}

void JournalWriter::Pair(std::string_view from, std::string_view to, bool caseOnly,
                         FileIdentity id) {
  format::AppendPair(text_, record_, {from, to, caseOnly, id});
  ++pairs_;
  Spill(false);
}

void JournalWriter::Spill(bool all) {
  if (spill_ && !text_.empty() && (all || text_.size() >= kChunk)) {
    spill_(text_);
    text_.clear();
  }
}

// What this copy knows of the file: the reader's state after the bytes read so far, and the
// file itself, kept open so that a run's pairs read back from the bytes it was read from.
struct Journal::State {
  format::Reader Reader{false};
  FileMark Seen;
  off_t Parsed = 0;                 // the bytes read so far, up to the last whole line
  std::optional<off_t> TruncateAt;  // a cut tail to go before the next append
  Descriptor File;
};

Journal::Journal(std::string path) : path_(std::move(path)), state_(std::make_unique<State>()) {
  MakeFolders(FolderOf(path_));
  lock_ = std::make_unique<JournalLock>(path_);
}
Journal::Journal(Journal&&) noexcept = default;
Journal& Journal::operator=(Journal&&) noexcept = default;
Journal::~Journal() = default;

Journal Journal::Open(std::string path) {
  Journal journal(std::move(path));
  const JournalLock::Change change = journal.lock_->HoldChange();
  journal.Load();
  return journal;
}

void Journal::Fail(int error) const {
  throw JournalError("I/O error " + std::to_string(error ? error : EIO), path_);
}

// Reads the file from `from` on into the reader; false when it cannot be read.
static bool ReadInto(int fd, off_t from, off_t size, format::Reader& reader, off_t& parsed,
                     std::optional<off_t>& cutTail) {
  std::string buffer;
  off_t at = from;  // the file offset of buffer[0]
  cutTail.reset();
  while (at + off_t(buffer.size()) < size) {
    const std::size_t had = buffer.size();
    const std::size_t want = std::min<std::size_t>(kChunk, std::size_t(size - at) - had);
    buffer.resize(had + want);
    if (!ReadAt(fd, buffer.data() + had, want, at + off_t(had)))
      return false;
    std::size_t begin = 0;
    for (std::size_t nl; (nl = buffer.find('\n', begin)) != std::string::npos; begin = nl + 1)
      reader.Line(std::string_view(buffer).substr(begin, nl - begin), at + off_t(begin));
    buffer.erase(0, begin);
    at += off_t(begin);
  }
  parsed = at;
  if (!buffer.empty())
    cutTail = at;  // a line cut short while it was appended
  reader.Finish();
  return true;
}

void Journal::Load() {
  State& s = *state_;
  s = State();
  heads_.clear();
  stored_.clear();
  wholeValid_ = false;
  s.File = Descriptor(::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (s.File.Get() < 0) {
    blocked_ = errno != ENOENT;
    if (blocked_)
      setAside_ = path_;
    return;
  }
  struct stat st {};
  bool read =
      ::fstat(s.File.Get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxJournalBytes;
  std::optional<off_t> cutTail;
  read = read && ReadInto(s.File.Get(), 0, st.st_size, s.Reader, s.Parsed, cutTail);
  s.Seen = MarkOf(st);
  s.TruncateAt = s.Reader.CutRun() ? s.Reader.CutRun() : cutTail;
  if (read && s.Reader.HeaderRead() && !s.Reader.Newer() && !s.Reader.Damaged()) {
    Trim();
    return;
  }
  if (ReadOnly(st, path_)) {
    // Made read-only by its owner: left as it is, and nothing is journaled beside it.
    blocked_ = true;
    s = State();
    heads_.clear();
    stored_.clear();
    return;
  }
  // Set aside; what can be kept of it comes back in its place.
  const bool salvage = read && s.Reader.HeaderRead() && !s.Reader.Newer();
  setAside_ = SetAside(path_);
  blocked_ = setAside_.empty();
  if (blocked_) {
    setAside_ = path_;
    heads_.clear();
    stored_.clear();
    return;
  }
  if (salvage && !s.Reader.Runs().empty()) {
    Trim();
    try {
      Rewrite(true);
      return;
    } catch (const JournalError&) {
    }
  }
  s = State();
  heads_.clear();
  stored_.clear();
}

// Keeps the heads of the last runs in hand; the file may hold older ones until a rewrite.
void Journal::Trim() {
  State& s = *state_;
  s.Reader.Forget(kJournalRuns);
  heads_ = s.Reader.Runs();
  stored_.clear();
  for (const format::Reader::Place& p : s.Reader.Places())
    stored_.push_back({p.Begin, p.End, p.Pairs});
  wholeValid_ = false;
}

void Journal::Refresh() {
  const JournalLock::Change change = lock_->HoldChange();
  TakeInChanges();
}

void Journal::TakeInChanges() {
  State& s = *state_;
  if (blocked_)
    return;
  struct stat st {};
  const bool exists = ::stat(path_.c_str(), &st) == 0;
  const FileMark now = exists ? MarkOf(st) : FileMark{};
  if (now == s.Seen)
    return;
  // Another copy appended: only what it added is read.
  if (exists && s.Seen.Exists && now.Device == s.Seen.Device && now.Inode == s.Seen.Inode &&
      now.Size > s.Seen.Size && s.File.Get() >= 0 && !s.TruncateAt) {
    std::optional<off_t> cutTail;
    const bool damagedBefore = s.Reader.Damaged();
    if (ReadInto(s.File.Get(), s.Parsed, now.Size, s.Reader, s.Parsed, cutTail) &&
        s.Reader.Damaged() == damagedBefore) {
      s.Seen = now;
      s.TruncateAt = s.Reader.CutRun() ? s.Reader.CutRun() : cutTail;
      Trim();
      return;
    }
  }
  const std::string reported = std::exchange(setAside_, std::string());
  Load();
  if (setAside_.empty())
    setAside_ = reported;
}

std::vector<std::uint64_t> Journal::Interrupted() {
  const JournalLock::Change change = lock_->HoldChange();
  TakeInChanges();
  std::vector<std::uint64_t> ids;
  if (lock_->OtherRunOpen())
    return ids;
  for (const JournalRun& run : heads_) {
    if (run.End == RunEnd::Open || (run.End == RunEnd::Recovered && !run.Pending.empty()))
      ids.push_back(run.Id);
  }
  return ids;
}

std::size_t Journal::SettleInterrupted(
    const std::function<Settlement(const JournalRun& run)>& settle) {
  const JournalLock::Change change = lock_->HoldChange();
  TakeInChanges();
  if (lock_->OtherRunOpen())
    return 0;
  lock_->HoldRun();
  struct Release {
    JournalLock& lock;
    ~Release() { lock.ReleaseRun(); }
  } release{*lock_};
  std::vector<std::uint64_t> ids;
  for (const JournalRun& run : heads_) {
    if (run.End == RunEnd::Open || (run.End == RunEnd::Recovered && !run.Pending.empty()))
      ids.push_back(run.Id);
  }
  std::size_t settled = 0;
  for (std::uint64_t id : ids) {
    const auto at =
        std::find_if(heads_.begin(), heads_.end(), [&](const JournalRun& r) { return r.Id == id; });
    if (at == heads_.end())
      continue;
    const JournalRun run = Read(std::size_t(at - heads_.begin()));
    Settlement how = settle(run);
    if (how.Unchanged)
      continue;
    EndLocked(id, RunEnd::Recovered, how.Attempted, std::move(how.Failed), std::move(how.Pending));
    ++settled;
  }
  return settled;
}

JournalRun Journal::Read(std::size_t index) const {
  const Stored& place = stored_.at(index);
  format::Reader reader(true);
  std::string header = format::Line("corvane-journal " + std::to_string(state_->Reader.Version()));
  header.pop_back();
  reader.Line(header, 0);
  // Read a piece at a time, so that a large run is not held as text beside its pairs.
  off_t parsed = 0;
  std::optional<off_t> cutTail;
  if (!ReadInto(state_->File.Get(), place.Begin, place.End, reader, parsed, cutTail))
    Fail(errno);
  if (cutTail || reader.Runs().size() != 1 || reader.Runs()[0].Id != heads_[index].Id)
    Fail(EIO);
  JournalRun run = heads_[index];
  run.Folders = std::move(reader.Runs()[0].Folders);
  return run;
}

const std::vector<JournalRun>& Journal::Runs() const {
  if (!wholeValid_) {
    whole_.clear();
    for (std::size_t i = 0; i < heads_.size(); ++i)
      whole_.push_back(Read(i));
    wholeValid_ = true;
  }
  return whole_;
}

// An append after what this copy read, a cut tail dropped first. Unless it is kept, what it
// wrote is cut away again (and a file it made removed), so a failure leaves no trace. The
// file is opened (made) at the first write, so that a kill while a run's first piece is
// encoded finds no journal made empty.
class Journal::Appending {
 public:
  explicit Appending(Journal& journal) : j_(journal), create_(!journal.state_->Seen.Exists) {}
  Appending(const Appending&) = delete;
  Appending& operator=(const Appending&) = delete;
  ~Appending() {
    if (armed_ && !kept_ && ::ftruncate(fd_.Get(), at_) == 0 && create_)
      ::unlink(j_.path_.c_str());
  }

  void Open() {
    opened_ = failed_ = true;  // until it is open
    if (create_) {
      Create();
      failed_ = false;
      return;
    }
    State& s = *j_.state_;
    fd_ = Descriptor(::open(j_.path_.c_str(), O_WRONLY | O_CLOEXEC));
    if (fd_.Get() < 0)
      j_.Fail(errno);
    struct stat st {};
    if (::fstat(fd_.Get(), &st) != 0 || ReadOnly(st, j_.path_))
      j_.Fail(EACCES);
    at_ = s.TruncateAt ? *s.TruncateAt : s.Parsed;
    armed_ = true;
    if ((st.st_size != at_ && ::ftruncate(fd_.Get(), at_) != 0) ||
        ::lseek(fd_.Get(), at_, SEEK_SET) != at_)
      j_.Fail(errno);
    failed_ = false;
  }

  // A new journal shows with its header whole: written to a file without a name and synced,
  // then linked in, so that a kill never leaves an empty journal (which reads as damaged).
  // Where the file system has no such files, it is made in place, its header written first.
  void Create() {
    const std::string header = format::HeaderLine();
    Descriptor unnamed(::open(FolderOf(j_.path_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (unnamed.Get() >= 0) {
      if (!WriteAll(unnamed.Get(), header) || ::fdatasync(unnamed.Get()) != 0)
        j_.Fail(errno);
      const std::string self = "/proc/self/fd/" + std::to_string(unnamed.Get());
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, j_.path_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        fd_ = std::move(unnamed);
        armed_ = true;
        written_ = off_t(header.size());
        return;
      }
      if (errno == EEXIST)
        j_.Fail(EEXIST);
    }
    fd_ = Descriptor(::open(j_.path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd_.Get() < 0)
      j_.Fail(errno);
    armed_ = true;
    if (!WriteAll(fd_.Get(), header))
      j_.Fail(errno);
    written_ = off_t(header.size());
  }

  // After a failed write nothing more is taken, even from a caller that caught the error:
  // the file would hold the run with a hole.
  void Write(std::string_view bytes) {
    if (failed_)
      j_.Fail(EIO);
    if (!opened_)
      Open();
    if (!WriteAll(fd_.Get(), bytes)) {
      failed_ = true;
      j_.Fail(errno);
    }
    written_ += off_t(bytes.size());
  }

  void Keep(bool sync) {
    if (failed_)
      j_.Fail(EIO);
    if (!opened_)
      Open();
    if (sync && ::fdatasync(fd_.Get()) != 0)
      j_.Fail(errno);
    kept_ = true;
    State& s = *j_.state_;
    if (create_) {
      SyncFolder(j_.path_);
      s.File = Descriptor(::open(j_.path_.c_str(), O_RDONLY | O_CLOEXEC));
    }
    s.TruncateAt.reset();
    s.Parsed = at_ + written_;
    struct stat st {};
    if (::fstat(fd_.Get(), &st) == 0)
      s.Seen = MarkOf(st);
  }

 private:
  Journal& j_;
  const bool create_;
  Descriptor fd_;
  off_t at_ = 0, written_ = 0;
  bool opened_ = false, armed_ = false, kept_ = false, failed_ = false;
};

void Journal::Append(std::string_view bytes, bool sync) {
  Appending out(*this);
  out.Write(bytes);
  out.Keep(sync);
}

namespace {
// The records of a run given whole, as a writer would have encoded them.
void RecordsOf(const JournalRun& run, JournalWriter& writer) {
  for (const JournalFolder& folder : run.Folders) {
    if (folder.Parent == kNoFolder)
      writer.Folder(folder.Path);
    else
      writer.Folder(folder.Parent, folder.Path);
    for (const JournalPairView pair : folder.Pairs)
      writer.Pair(pair.Old, pair.New, pair.CaseOnly, pair.Id);
  }
}
}  // namespace

std::uint64_t Journal::Begin(const JournalRun& run) {
  return Begin(
      run.PairCount(), [&run](JournalWriter& writer) { RecordsOf(run, writer); }, run.Kind,
      run.UndoOf);
}

std::uint64_t Journal::Begin(JournalWriter run) {
  const JournalLock::Change change = lock_->HoldChange();
  TakeInChanges();
  return BeginLocked(run.kind_, run.undoOf_, run.pairs_, [&run](JournalWriter& writer) {
    writer.Spill(true);
    std::swap(writer.text_, run.text_);
    writer.pairs_ = run.pairs_;
    writer.folders_ = run.folders_;
  });
}

std::uint64_t Journal::Begin(std::size_t pairs, const std::function<void(JournalWriter&)>& records,
                             RunKind kind, std::uint64_t undoOf) {
  const JournalLock::Change change = lock_->HoldChange();
  TakeInChanges();
  return BeginLocked(kind, undoOf, pairs, records);
}

std::uint64_t Journal::BeginChosen(const std::function<const JournalRun*(const Journal&)>& choose) {
  const JournalLock::Change change = lock_->HoldChange();
  TakeInChanges();
  const JournalRun* run = choose(*this);
  if (!run)
    return 0;
  return BeginLocked(run->Kind, run->UndoOf, run->PairCount(),
                     [run](JournalWriter& writer) { RecordsOf(*run, writer); });
}

std::uint64_t Journal::BeginLocked(RunKind kind, std::uint64_t undoOf, std::size_t pairs,
                                   const std::function<void(JournalWriter&)>& records) {
  State& s = *state_;
  if (blocked_)
    Fail(EACCES);
  // A journal of the first format is written anew in this one before it grows.
  if (s.Seen.Exists && s.Reader.Version() != format::kVersion)
    Rewrite(false);
  const std::uint64_t now = static_cast<std::uint64_t>(std::time(nullptr));
  JournalRun run;
  run.Id = std::max(s.Reader.LastId() + 1, now);
  run.Kind = kind;
  run.UndoOf = undoOf;
  run.Started = static_cast<std::int64_t>(now);
  // A new file gets its header as it is made.
  const bool create = !s.Seen.Exists;
  const off_t begin =
      create ? off_t(format::HeaderLine().size()) : (s.TruncateAt ? *s.TruncateAt : s.Parsed);
  JournalWriter writer(kind, undoOf);
  writer.text_.reserve(kChunk + kChunk / 8);
  writer.text_ += format::RunHead(run, pairs);
  // Held before the run shows in the file, so that another copy never finds it open and
  // unheld while this one goes.
  lock_->HoldRun();
  try {
    Appending out(*this);
    writer.spill_ = [&out](std::string_view piece) { out.Write(piece); };
    records(writer);
    writer.Spill(true);
    if (writer.pairs_ != pairs)
      Fail(EINVAL);  // the R record would count other pairs than follow it
    out.Keep(true);
  } catch (...) {
    lock_->ReleaseRun();
    throw;
  }
  if (create)
    s.Reader.Created();
  const off_t end = s.Parsed;
  if (run.Kind == RunKind::Rename)
    lastOwn_ = run.Id;
  s.Reader.Appended(run, begin, end, pairs, writer.folders_);
  Trim();
  return run.Id;
}

bool Journal::End(std::uint64_t id, RunEnd end, std::size_t attempted,
                  std::vector<std::size_t> failed) {
  const JournalLock::Change change = lock_->HoldChange();
  // Let go however this ends: the run is over for this copy. (Settling another copy's run
  // holds nothing, and letting go of nothing does nothing.)
  struct Release {
    JournalLock& lock;
    ~Release() { lock.ReleaseRun(); }
  } release{*lock_};
  TakeInChanges();
  return EndLocked(id, end, attempted, std::move(failed), {});
}

bool Journal::EndLocked(std::uint64_t id, RunEnd end, std::size_t attempted,
                        std::vector<std::size_t> failed, std::vector<std::size_t> pending) {
  State& s = *state_;
  auto& runs = s.Reader.Runs();
  const auto run =
      std::find_if(runs.begin(), runs.end(), [&](const JournalRun& r) { return r.Id == id; });
  if (run == runs.end() ||
      (run->End != RunEnd::Open && !(run->End == RunEnd::Recovered && !run->Pending.empty())))
    return false;
  const std::size_t index = std::size_t(run - runs.begin());
  run->End = end;
  run->Attempted = std::min(attempted, s.Reader.Places()[index].Pairs);
  run->Failed = std::move(failed);
  run->Pending = std::move(pending);
  const std::string line = format::EndLine(*run);
  Trim();
  if (blocked_)
    return false;
  // No sync: a lost end record only makes the next start settle the run from the disk.
  try {
    Append(line, false);
  } catch (const JournalError&) {
    return false;
  }
  // Runs beyond the last 20 go once they make up half of the file.
  const std::size_t forgotten = s.Reader.Forgotten();
  off_t live = 0;
  for (const Stored& p : stored_)
    live += p.End - p.Begin;
  if (forgotten >= kJournalRuns || (forgotten > 0 && s.Parsed - live > live)) {
    try {
      Rewrite(false);
    } catch (const JournalError&) {
      // The file keeps the old runs a while longer.
    }
  }
  return true;
}

// Writes the runs in hand anew beside the file and renames the new file over it: runs beyond
// the last 20 and damaged records are left out, and a journal of the first format takes
// this one. `salvage`: the runs come from the file set aside.
void Journal::Rewrite(bool salvage) {
  State& s = *state_;
  const std::string folder = FolderOf(path_);
  const std::string name = path_.substr(folder.size());
  const std::string temporary =
      folder + platform::MakeTemporaryName(name, platform::TemporaryKind::Saving);
  Descriptor out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (out.Get() < 0)
    Fail(errno);
  struct Remove {
    const std::string& path;
    bool keep = false;
    ~Remove() {
      if (!keep)
        ::unlink(path.c_str());
    }
  } remove{temporary};
  if (!salvage) {
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0) {
      if (ReadOnly(st, path_))
        Fail(EACCES);
      // Keeping root's copy owned by the user is best effort: a failure leaves root's file.
      if (::geteuid() == 0 && ::fchown(out.Get(), st.st_uid, st.st_gid) != 0) {
      }
    }
  }
  const bool copy = s.Reader.Version() == format::kVersion;
  bool written = WriteAll(out.Get(), format::HeaderLine());
  std::string buffer;
  for (std::size_t i = 0; written && i < heads_.size(); ++i) {
    if (copy) {
      for (off_t at = stored_[i].Begin; written && at < stored_[i].End;) {
        buffer.resize(std::min<std::size_t>(kChunk, std::size_t(stored_[i].End - at)));
        written =
            ReadAt(s.File.Get(), buffer.data(), buffer.size(), at) && WriteAll(out.Get(), buffer);
        at += off_t(buffer.size());
      }
    } else {
      // A run of the first format: its records made anew, a piece at a time.
      const JournalRun run = Read(i);
      JournalWriter writer(run.Kind, run.UndoOf);
      writer.text_ = format::RunHead(run, run.PairCount());
      writer.spill_ = [&](std::string_view piece) {
        written = written && WriteAll(out.Get(), piece);
      };
      RecordsOf(run, writer);
      writer.Spill(true);
    }
    if (written && heads_[i].End != RunEnd::Open)
      written = WriteAll(out.Get(), format::EndLine(heads_[i]));
  }
  if (!written || ::fsync(out.Get()) != 0 || ::rename(temporary.c_str(), path_.c_str()) != 0)
    Fail(errno);
  remove.keep = true;
  SyncFolder(path_);
  // What was set aside stays reported; the runs are read again from the new file.
  const std::string reported = setAside_;
  const std::uint64_t own = lastOwn_;
  Load();
  setAside_ = reported;
  lastOwn_ = own;
}

}  // namespace corvane::store
