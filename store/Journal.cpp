#include "store/Journal.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

#include "platform/Descriptor.h"
#include "platform/IoError.h"
#include "platform/Rename.h"
#include "store/AtomicFile.h"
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
  for (int n = 0; n < 100; ++n) {
    const std::string aside =
        name + ".damaged-" + stamp + (n ? "-" + std::to_string(n) : std::string());
    if (platform::RenameInFolder(folder, name, aside))
      return folder + aside;
    if (errno != EEXIST)
      break;
  }
  return "";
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

Journal Journal::Open(std::string path) {
  Journal journal(std::move(path));
  std::string text;
  const ReadResult read = ReadWhole(journal.path_, text);
  if (read == ReadResult::Missing)
    return journal;
  if (read == ReadResult::Read &&
      format::Parse(text, journal.runs_, journal.cutShort_) == format::ParseError::None)
    return journal;
  journal.runs_.clear();
  journal.setAside_ = SetAside(journal.path_);
  // A journal that stays in place is not ours to overwrite.
  journal.blocked_ = journal.setAside_.empty();
  if (journal.blocked_)
    journal.setAside_ = journal.path_;
  return journal;
}

std::uint64_t Journal::Begin(JournalRun run) {
  if (blocked_)
    platform::ThrowIoError(EACCES);
  const std::uint64_t now = static_cast<std::uint64_t>(std::time(nullptr));
  run.Id = std::max(runs_.empty() ? 1 : runs_.back().Id + 1, now);
  run.Started = static_cast<std::int64_t>(now);
  run.End = RunEnd::Open;
  run.Attempted = 0;
  run.Failed.clear();

  const std::size_t first = runs_.size() - std::min(runs_.size(), kJournalRuns - 1);
  Write(&run, first);
  runs_.erase(runs_.begin(), runs_.begin() + static_cast<std::ptrdiff_t>(first));
  runs_.push_back(std::move(run));
  return runs_.back().Id;
}

bool Journal::End(std::uint64_t id, RunEnd end, std::size_t attempted,
                  std::vector<std::size_t> failed) {
  auto run =
      std::find_if(runs_.begin(), runs_.end(), [&](const JournalRun& r) { return r.Id == id; });
  if (run == runs_.end() || run->End != RunEnd::Open)
    return false;
  run->End = end;
  run->Attempted = std::min(attempted, run->PairCount());
  run->Failed = std::move(failed);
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
  return fd.Get() >= 0 && ::write(fd.Get(), line.data(), line.size()) == ssize_t(line.size());
}

void Journal::Write(const JournalRun* extra, std::size_t firstKept) {
  std::string text = format::HeaderLine();
  for (std::size_t i = firstKept; i < runs_.size(); ++i) {
    text += format::RunLines(runs_[i]);
    if (runs_[i].End != RunEnd::Open)
      text += format::EndLine(runs_[i]);
  }
  if (extra)
    text += format::RunLines(*extra);
  if (ReplaceFile(path_, text) != ReplaceResult::Replaced)
    platform::ThrowIoError(EACCES);
  cutShort_ = false;
}

}  // namespace corvane::store
