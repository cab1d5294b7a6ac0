#include "store/Journal.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <utility>

#include "platform/AtomicFile.h"
#include "platform/Descriptor.h"
#include "platform/IoError.h"
#include "platform/Rename.h"
#include "store/JournalFormat.h"

namespace corvane::store {
namespace {

namespace format = journal_format;
using platform::Descriptor;

// Past this size a file is no journal of ours.
constexpr off_t kMaxJournalBytes = off_t(1) << 30;

enum class ReadResult { Missing, Read, Unreadable };

ReadResult ReadWhole(const std::string& path, std::string& text) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.Get() < 0)
    return errno == ENOENT ? ReadResult::Missing : ReadResult::Unreadable;
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxJournalBytes)
    return ReadResult::Unreadable;
  text.resize(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::read(fd.Get(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return ReadResult::Unreadable;
    if (n == 0)
      break;
    done += static_cast<std::size_t>(n);
  }
  text.resize(done);
  return ReadResult::Read;
}

// Renames the journal beside itself under a name no file has; empty when it cannot be moved.
std::string SetAside(const std::string& path) {
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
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

// A journal made read-only is nobody's to rewrite or set aside: the next write refuses it.
bool ReadOnly(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 &&
         ((st.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0);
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

void JournalWriter::Folder(std::string_view path) {
  format::AppendFolder(text_, record_, path);
}

void JournalWriter::Pair(std::string_view from, std::string_view to, bool caseOnly) {
  format::AppendPair(text_, record_, from, to, caseOnly);
  ++pairs_;
}

Journal Journal::Open(std::string path) {
  Journal journal(std::move(path));
  const JournalLock::Change change = journal.lock_.HoldChange();
  journal.Load();
  return journal;
}

Journal::Journal(std::string path) : path_(std::move(path)), lock_(path_) {}

Journal::FileMark Journal::Mark() const {
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0)
    return {};
  return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

void Journal::Load() {
  runs_.clear();
  stored_.clear();
  cutShort_ = false;
  std::string text;
  const FileMark mark = Mark();
  const ReadResult read = ReadWhole(path_, text);
  seen_ = read == ReadResult::Read ? mark : FileMark{};
  if (read == ReadResult::Missing)
    return;
  if (read == ReadResult::Read &&
      format::Parse(text, runs_, cutShort_) == format::ParseError::None) {
    for (const JournalRun& run : runs_)
      stored_.push_back({format::RunLines(run), "", run.PairCount(), true});
    return;
  }
  runs_.clear();
  setAside_ = SetAside(path_);
  // A journal that stays in place is not ours to overwrite.
  blocked_ = setAside_.empty();
  if (blocked_)
    setAside_ = path_;
}

void Journal::Refresh() {
  const JournalLock::Change change = lock_.HoldChange();
  TakeInChanges();
}

void Journal::TakeInChanges() {
  const FileMark now = Mark();
  if (blocked_ || now == seen_ || (now.Exists && ReadOnly(path_)))
    return;
  if (!now.Exists) {
    // Gone from its place (set aside by another copy): what this copy holds is written anew.
    cutShort_ = true;
    seen_ = {};
    return;
  }
  std::vector<JournalRun> runs = std::move(runs_);
  std::vector<Stored> stored = std::move(stored_);
  const std::string reported = std::exchange(setAside_, std::string());
  Load();
  if (!setAside_.empty()) {
    // Another copy left a file that does not read. Set aside, it gives way to what this copy
    // holds; left in place, it blocks the journal as at the start.
    runs_ = std::move(runs);
    stored_ = std::move(stored);
    cutShort_ = true;
  }
  setAside_ = reported;
}

std::vector<std::uint64_t> Journal::Interrupted() {
  const JournalLock::Change change = lock_.HoldChange();
  TakeInChanges();
  std::vector<std::uint64_t> ids;
  if (lock_.OtherRunOpen())
    return ids;
  for (const JournalRun& run : runs_) {
    if (run.End == RunEnd::Open)
      ids.push_back(run.Id);
  }
  return ids;
}

const std::vector<JournalRun>& Journal::Runs() const {
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    if (stored_[i].Loaded)
      continue;
    std::vector<JournalRun> parsed;
    bool cut = false;
    format::Parse(format::HeaderLine() + stored_[i].Head + stored_[i].Body, parsed, cut);
    if (parsed.size() == 1)
      runs_[i].Folders = std::move(parsed[0].Folders);
    stored_[i].Loaded = true;
  }
  return runs_;
}

std::uint64_t Journal::Begin(const JournalRun& run) {
  JournalWriter writer(run.Kind, run.UndoOf);
  for (const JournalFolder& folder : run.Folders) {
    writer.Folder(folder.Path);
    for (const JournalPair& pair : folder.Pairs)
      writer.Pair(pair.Old, pair.New, pair.CaseOnly);
  }
  const std::uint64_t id = Begin(std::move(writer));
  // The pairs are at hand: no need to read them back from the text.
  runs_.back().Folders = run.Folders;
  stored_.back().Loaded = true;
  return id;
}

std::uint64_t Journal::Begin(JournalWriter writer) {
  const JournalLock::Change change = lock_.HoldChange();
  TakeInChanges();
  if (blocked_)
    platform::ThrowIoError(EACCES);
  const std::uint64_t now = static_cast<std::uint64_t>(std::time(nullptr));
  JournalRun run;
  run.Id = std::max(runs_.empty() ? 1 : runs_.back().Id + 1, now);
  run.Kind = writer.kind_;
  run.UndoOf = writer.undoOf_;
  run.Started = static_cast<std::int64_t>(now);
  Stored stored{"", std::move(writer.text_), writer.pairs_, false};
  stored.Head = format::RunHead(run, stored.Pairs);

  const std::size_t first = runs_.size() - std::min(runs_.size(), kJournalRuns - 1);
  // Held before the run shows in the file, so that another copy never finds it open and
  // unheld while this one goes.
  lock_.HoldRun();
  try {
    Write(&stored, first);
  } catch (...) {
    lock_.ReleaseRun();
    throw;
  }
  runs_.erase(runs_.begin(), runs_.begin() + static_cast<std::ptrdiff_t>(first));
  stored_.erase(stored_.begin(), stored_.begin() + static_cast<std::ptrdiff_t>(first));
  runs_.push_back(std::move(run));
  stored_.push_back(std::move(stored));
  return runs_.back().Id;
}

bool Journal::End(std::uint64_t id, RunEnd end, std::size_t attempted,
                  std::vector<std::size_t> failed) {
  const JournalLock::Change change = lock_.HoldChange();
  // Let go however this ends: the run is over for this copy. (Settling another copy's run
  // holds nothing, and letting go of nothing does nothing.)
  struct Release {
    JournalLock& lock;
    ~Release() { lock.ReleaseRun(); }
  } release{lock_};
  TakeInChanges();
  const auto run =
      std::find_if(runs_.begin(), runs_.end(), [&](const JournalRun& r) { return r.Id == id; });
  if (run == runs_.end() || run->End != RunEnd::Open)
    return false;
  run->End = end;
  run->Attempted = std::min(attempted, stored_[std::size_t(run - runs_.begin())].Pairs);
  run->Failed = std::move(failed);
  if (blocked_)
    return false;  // another copy left a file that does not read, and it could not be moved
  if (cutShort_) {
    try {
      Write(nullptr, 0);
      return true;
    } catch (const platform::IoError&) {
      return false;
    }
  }
  const std::string line = format::EndLine(*run);
  // No sync: a lost end record only makes the next start settle the run from the disk.
  Descriptor fd(::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
  const bool written =
      fd.Get() >= 0 && ::write(fd.Get(), line.data(), line.size()) == ssize_t(line.size());
  seen_ = Mark();
  return written;
}

void Journal::Write(const Stored* extra, std::size_t firstKept) {
  const std::string header = format::HeaderLine();
  std::vector<std::string> ends;
  ends.reserve(runs_.size());
  std::vector<std::string_view> parts{header};
  for (std::size_t i = firstKept; i < runs_.size(); ++i) {
    parts.push_back(stored_[i].Head);
    parts.push_back(stored_[i].Body);
    if (runs_[i].End != RunEnd::Open)
      parts.push_back(ends.emplace_back(format::EndLine(runs_[i])));
  }
  if (extra) {
    parts.push_back(extra->Head);
    parts.push_back(extra->Body);
  }
  if (const platform::ReplaceResult result = platform::ReplaceFile(path_, parts); !result)
    platform::ThrowIoError(result.Error ? result.Error : EIO);
  cutShort_ = false;
  seen_ = Mark();
}

}  // namespace corvane::store
