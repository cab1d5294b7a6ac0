#include "engine/RunUndo.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <tuple>
#include <unordered_set>

#include "engine/JournalFolders.h"
#include "engine/LeftOver.h"
#include "engine/OpenFolder.h"
#include "engine/ReadAhead.h"
#include "engine/RenamePipeline.h"
#include "engine/TextTable.h"
#include "platform/CodePage.h"
#include "platform/Directory.h"
#include "platform/File.h"
#include "platform/Rename.h"
#include "platform/TemporaryName.h"

namespace corvane {
namespace {

using store::Journal;
using store::JournalRun;
using store::RunEnd;

std::optional<std::size_t> IndexOf(const Journal& journal, std::uint64_t id) {
  const std::vector<JournalRun>& runs = journal.Heads();
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].Id == id)
      return i;
  }
  return std::nullopt;
}

// A run stands while the undos of it that stand themselves have taken back fewer files than
// it renamed: after an undo that left files, or once a later start settled more of it, it
// can be undone again, and only what is not back yet is tried. Undos come after what they
// take back, so the newest decide first; no recursion.
std::vector<bool> Standing(const Journal& journal) {
  const std::vector<JournalRun>& runs = journal.Heads();
  std::vector<bool> stands(runs.size(), true);
  std::vector<std::size_t> taken(runs.size(), 0);
  const auto renamed = [](const JournalRun& run) {
    return run.End == RunEnd::Open ? 0 : run.Attempted - std::min(run.Attempted, run.Failed.size());
  };
  for (std::size_t i = runs.size(); i-- > 0;) {
    stands[i] = taken[i] == 0 || taken[i] < renamed(runs[i]);
    if (runs[i].Kind != store::RunKind::Undo || !stands[i])
      continue;
    for (std::size_t j = i; j-- > 0;) {
      if (runs[j].Id == runs[i].UndoOf) {
        taken[j] += renamed(runs[i]);
        break;
      }
    }
  }
  return stands;
}

bool RenamedAny(const JournalRun& run) {
  return run.End != RunEnd::Open && run.Attempted > run.Failed.size();
}

// Whether an undo of run `index` is under way (begun by this or another copy, no end yet).
bool BeingUndone(const Journal& journal, std::size_t index) {
  for (const JournalRun& r : journal.Heads()) {
    if (r.Kind == store::RunKind::Undo && r.UndoOf == journal.Heads()[index].Id &&
        r.End == RunEnd::Open)
      return true;
  }
  return false;
}

bool Undoable(const Journal& journal, const std::vector<bool>& stands, std::size_t i) {
  const JournalRun& run = journal.Heads()[i];
  return run.Kind == store::RunKind::Rename && RenamedAny(run) && stands[i] &&
         !BeingUndone(journal, i);
}

// The renames of a run that earlier undos of it, still standing, took back already. Those
// undos are read before the run itself, so that an undo of a large run never holds two runs at
// once; the names are kept packed in one buffer, by the undo's folder until the run is in hand.
class TakenBack {
 public:
  TakenBack(const Journal& journal, std::uint64_t id, const std::vector<bool>& stands) {
    for (std::size_t u = 0; u < journal.Heads().size(); ++u) {
      const JournalRun& head = journal.Heads()[u];
      if (head.Kind == store::RunKind::Undo && head.UndoOf == id && stands[u] &&
          head.End != RunEnd::Open)
        Add(journal.Read(u));
    }
  }

  // Keys the renames by the folders of `run`: an undo keeps the folders of the run it takes
  // back in the opposite order (its folder k is folder n - 1 - k of the run); one of an older
  // journal keeps only the folders it renamed in, matched by path.
  void Match(const JournalRun& run) {
    const std::size_t n = run.Folders.size();
    std::vector<std::string> paths;
    for (const Undo& undo : undos_) {
      const bool mirrored = undo.Shape.Folders.size() == n;
      if (!mirrored && paths.empty()) {
        for (std::size_t f = 0; f < n; ++f)
          paths.push_back(store::FolderPath(run, f));
      }
      std::vector<std::size_t> folder(undo.Shape.Folders.size(), n);
      for (std::size_t k = 0; k < folder.size(); ++k) {
        if (mirrored) {
          folder[k] = n - 1 - k;
        } else {
          const auto at = std::find(paths.begin(), paths.end(), store::FolderPath(undo.Shape, k));
          folder[k] = std::size_t(at - paths.begin());
        }
      }
      for (std::size_t e = undo.First; e < undo.Last; ++e)
        entries_[e].Folder = folder[entries_[e].Folder];
    }
    undos_.clear();
    std::erase_if(entries_, [n](const Entry& e) { return e.Folder == n; });
    std::sort(entries_.begin(), entries_.end(),
              [this](const Entry& a, const Entry& b) { return KeyOf(a) < KeyOf(b); });
  }

  bool Has(std::size_t folder, std::string_view old, std::string_view to) const {
    const Key key{folder, old, to};
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), key,
                                     [this](const Entry& e, const Key& k) { return KeyOf(e) < k; });
    return at != entries_.end() && KeyOf(*at) == key;
  }

 private:
  // A run's rename taken back: its old and new names, one after the other at `At`.
  struct Entry {
    std::size_t Folder;
    std::size_t At;
    std::uint32_t OldSize, NewSize;
  };
  using Key = std::tuple<std::size_t, std::string_view, std::string_view>;
  struct Undo {
    JournalRun Shape;  // its folders without their pairs
    std::size_t First, Last;
  };

  Key KeyOf(const Entry& e) const {
    const std::string_view names(names_);
    return {e.Folder, names.substr(e.At, e.OldSize), names.substr(e.At + e.OldSize, e.NewSize)};
  }

  void Add(JournalRun undo) {
    std::size_t count = 0, bytes = 0;
    for (std::size_t k = 0, index = 0; k < undo.Folders.size(); ++k) {
      for (const store::JournalPairView pair : undo.Folders[k].Pairs) {
        if (undo.Done(index++)) {
          ++count;
          bytes += pair.Old.size() + pair.New.size();
        }
      }
    }
    names_.reserve(names_.size() + bytes);
    entries_.reserve(entries_.size() + count);
    const std::size_t first = entries_.size();
    for (std::size_t k = 0, index = 0; k < undo.Folders.size(); ++k) {
      for (const store::JournalPairView pair : undo.Folders[k].Pairs) {
        if (!undo.Done(index++))
          continue;
        // The undo's pair goes from the run's new name back to its old one.
        entries_.push_back(
            {k, names_.size(), std::uint32_t(pair.New.size()), std::uint32_t(pair.Old.size())});
        names_ += pair.New;
        names_ += pair.Old;
      }
      undo.Folders[k].Pairs = store::JournalPairs();  // its room goes too
    }
    undo.Failed = std::vector<std::size_t>();
    undos_.push_back({std::move(undo), first, entries_.size()});
  }

  std::string names_;
  std::vector<Entry> entries_;
  std::vector<Undo> undos_;
};

// The pairs of run `index` that happened and are not back yet, newest first. Made from the run
// read back a folder at a time, each folder's old pairs let go once its new ones are made, so
// that an undo of a large run holds its pairs about once.
JournalRun Reversed(const Journal& journal, std::size_t index, const std::vector<bool>& stands) {
  TakenBack back(journal, journal.Heads()[index].Id, stands);
  JournalRun run = journal.Read(index);
  back.Match(run);
  const std::size_t n = run.Folders.size();
  std::vector<std::size_t> keep;
  for (std::size_t f = 0, at = 0; f < n; ++f) {
    store::JournalPairs& pairs = run.Folders[f].Pairs;
    keep.clear();
    std::size_t bytes = 0;
    for (std::size_t k = 0; k < pairs.size(); ++k, ++at) {
      const store::JournalPairView pair = pairs[k];
      if (run.Done(at) && !back.Has(f, pair.Old, pair.New)) {
        keep.push_back(k);
        bytes += pair.Old.size() + pair.New.size() + 2;
      }
    }
    store::JournalPairs undone;
    undone.reserve(keep.size(), bytes);
    for (std::size_t k = keep.size(); k-- > 0;) {
      const store::JournalPairView pair = pairs[keep[k]];
      undone.emplace_back(pair.New, pair.Old, pair.CaseOnly, pair.Id);
    }
    pairs = std::move(undone);
  }
  std::reverse(run.Folders.begin(), run.Folders.end());
  for (store::JournalFolder& folder : run.Folders) {
    if (folder.Parent != store::kNoFolder)
      folder.Parent = n - 1 - folder.Parent;
  }
  JournalRun undo;
  undo.Kind = store::RunKind::Undo;
  undo.UndoOf = run.Id;
  undo.Folders = std::move(run.Folders);
  return undo;
}

// `name` is followed by a NUL: a std::string's, or a name of the journal's pairs.
bool Exists(int dirFd, std::string_view name, struct stat& st) {
  return ::fstatat(dirFd, name.data(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Whether the file under `name` is the one the run renamed: the same inode on the same
// device. Where the device differs (the volume was mounted again) or the identity is not
// known, the name alone has to do.
bool IsTheFile(const struct stat& st, const store::FileIdentity& id, bool trust) {
  if (!S_ISREG(st.st_mode))
    return false;
  return !trust || !id.Known() || std::uint64_t(st.st_dev) != id.Device ||
         std::uint64_t(st.st_ino) == id.Inode;
}

// Names looked up by a view, with no copy.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const {
    return std::hash<std::string_view>()(name);
  }
};
using NameSet = std::unordered_set<std::string, NameHash, std::equal_to<>>;

// The names the folder lists, by exact bytes (a file system that ignores case finds a file
// under any case of its name), and those of its files under a temporary name.
struct Listing {
  NameSet Names;
  NameSet Leftovers;  // own names of files under a temporary name
};

Listing List(int dirFd) {
  Listing listing;
  const std::unique_ptr<platform::Directory> dir = platform::Directory::OpenAt(dirFd, ".");
  platform::DirEntry entry;
  while (dir && dir->Next(entry)) {
    const std::optional<platform::TemporaryName> t = platform::ParseTemporaryName(entry.Name);
    if (t && t->Kind == platform::TemporaryKind::Moving)
      listing.Leftovers.insert(t->Name);
    listing.Names.insert(std::move(entry.Name));
  }
  return listing;
}

// Files of the folder left under a temporary name go back under their own; returns how many.
std::size_t PutBackLeftovers(int dirFd) {
  const std::unique_ptr<platform::Directory> dir = platform::Directory::OpenAt(dirFd, ".");
  std::size_t count = 0;
  platform::DirEntry entry;
  while (dir && dir->Next(entry)) {
    if (entry.IsDirectory)
      continue;
    if (platform::PutBackLeftover(dir->Fd(), entry.Name) != entry.Name) {
      ++count;
      continue;
    }
    // A stop right after the temporary name was reserved leaves it empty, the file still
    // under its own name: the reservation goes.
    const std::optional<platform::TemporaryName> t = platform::ParseTemporaryName(entry.Name);
    struct stat temp {
    }, own{};
    if (t && t->Kind == platform::TemporaryKind::Moving && platform::IsLeftover(*t) &&
        Exists(dir->Fd(), entry.Name, temp) && S_ISREG(temp.st_mode) && temp.st_size == 0 &&
        Exists(dir->Fd(), t->Name, own) && own.st_size > 0)
      ::unlinkat(dir->Fd(), entry.Name.c_str(), 0);
  }
  return count;
}

// Whether the rename of `pair` had happened when the program stopped.
bool FoundRenamed(int dirFd, const Listing& listing, const store::JournalPairView& pair,
                  bool trust) {
  struct stat at {
  }, before{};
  if (!Exists(dirFd, pair.New, at) || !IsTheFile(at, pair.Id, trust))
    return false;
  if (!Exists(dirFd, pair.Old, before))
    return true;
  // Both names answer: two files, or one file where case is ignored (and some FUSE drivers
  // give it another inode number at each look). The listing tells which name it has.
  return listing.Names.count(pair.New) && !listing.Names.count(pair.Old);
}

// Where a file system cannot refuse to replace, a rename first reserves the new name with an
// empty file. A stop between the two leaves that empty file, made during the run, while the
// file itself is still under its old or a temporary name. Only the pair in progress in its
// folder can have one: any other empty file is the user's and stays.
void RemoveReservation(int dirFd, const Listing& listing, const store::JournalPairView& pair,
                       std::int64_t started, bool trust) {
  struct stat at {
  }, before{};
  if (!Exists(dirFd, pair.New, at) || !S_ISREG(at.st_mode) || at.st_size != 0 ||
      at.st_mtime + 2 < started)  // FAT keeps times in steps of two seconds
    return;
  const bool leftover = listing.Leftovers.count(pair.Old) != 0;
  const bool atOld = Exists(dirFd, pair.Old, before) && S_ISREG(before.st_mode) &&
                     (before.st_dev != at.st_dev || before.st_ino != at.st_ino) &&
                     IsTheFile(before, pair.Id, trust);
  if (trust && pair.Id.Known() && std::uint64_t(at.st_dev) == pair.Id.Device &&
      std::uint64_t(at.st_ino) == pair.Id.Inode)
    return;  // the renamed file itself, emptied by its owner
  if (leftover || atOld)
    ::unlinkat(dirFd, pair.New.data(), 0);
}

// Settles one folder of a run; false when the folder cannot be reached (not there, or none
// of its pairs' files under either name: a volume not mounted where it was).
bool SettleFolder(int fd, const store::JournalFolder& folder, std::int64_t started, bool reached,
                  std::size_t first, std::vector<bool>& renamed, std::size_t& putBack) {
  if (fd < 0)
    return false;
  Listing listing = List(fd);
  const bool trust = platform::KeepsInodes(fd);
  const auto found = [&](std::size_t k) {
    return FoundRenamed(fd, listing, folder.Pairs[k], trust);
  };
  bool any = folder.Pairs.empty();
  std::size_t next = 0;  // the pair in progress in this folder: after the last one renamed
  for (std::size_t k = 0; k < folder.Pairs.size(); ++k) {
    const store::JournalPairView pair = folder.Pairs[k];
    if (found(k))
      next = k + 1;
    any = any || listing.Names.count(pair.Old) || listing.Names.count(pair.New) ||
          listing.Leftovers.count(pair.Old);
  }
  if (!any)
    return false;
  // A reservation beside a file under a temporary name first: on a file system that ignores
  // case, the reserved new name also answers for the old one, and the file cannot go back.
  for (const store::JournalPairView pair : folder.Pairs) {
    if (listing.Leftovers.count(pair.Old))
      RemoveReservation(fd, listing, pair, started, trust);
  }
  if (reached && next < folder.Pairs.size())
    RemoveReservation(fd, listing, folder.Pairs[next], started, trust);
  putBack += PutBackLeftovers(fd);
  listing = List(fd);
  for (std::size_t k = 0; k < folder.Pairs.size(); ++k)
    renamed[first + k] = found(k);
  return true;
}

// The count of the folder's pairs up to its last one found renamed (0 when none was).
std::size_t RenamedUpTo(int fd, const store::JournalFolder& folder) {
  if (fd < 0)
    return 0;
  const Listing listing = List(fd);
  const bool trust = platform::KeepsInodes(fd);
  for (std::size_t k = folder.Pairs.size(); k-- > 0;) {
    if (FoundRenamed(fd, listing, folder.Pairs[k], trust))
      return k + 1;
  }
  return 0;
}

// Settles a run without an end record, or the folders a later start could not reach.
store::Settlement Settle(const JournalRun& run, std::size_t& putBack, std::size_t& renamedCount) {
  const std::size_t total = run.PairCount();
  std::vector<std::size_t> firstPair;
  for (std::size_t f = 0, n = 0; f < run.Folders.size(); n += run.Folders[f++].Pairs.size())
    firstPair.push_back(n);
  // A settled run keeps what was settled; only its pending folders are looked at again.
  std::vector<bool> renamed(total, false), pending(run.Folders.size(), false);
  const bool again = run.End == RunEnd::Recovered;
  for (std::size_t i = 0; again && i < total; ++i)
    renamed[i] = run.Done(i);
  std::vector<bool> look(run.Folders.size(), !again);
  for (std::size_t f : run.Pending)
    look[f] = true;
  JournalFolders folders(run);
  // Only a pair near the run's last rename can have been in progress: the run renames several
  // folders at once, each in order, at most a window of files ahead of the one it has
  // recorded. A folder's candidate is its pair after its last one renamed.
  constexpr std::size_t kInProgress = 2048;
  std::vector<std::size_t> next(run.Folders.size(), 0);
  std::size_t last = 0;
  for (std::size_t f = run.Folders.size(); f-- > 0;) {
    if (look[f] && !run.Folders[f].Pairs.empty()) {
      next[f] = RenamedUpTo(folders.Open(f), run.Folders[f]);
      if (next[f] > 0)
        last = std::max(last, firstPair[f] + next[f]);
    }
  }
  std::vector<bool> reached(run.Folders.size(), false);
  for (std::size_t f = 0; f < run.Folders.size(); ++f) {
    const std::size_t at = firstPair[f] + next[f];
    reached[f] = at + kInProgress >= last && at <= last + kInProgress;
  }
  store::Settlement how;
  for (std::size_t f = run.Folders.size(); f-- > 0;) {
    // Newest first, so that a deep chain is walked down once.
    if (!look[f] || run.Folders[f].Pairs.empty())
      continue;
    if (!SettleFolder(folders.Open(f), run.Folders[f], run.Started, reached[f], firstPair[f],
                      renamed, putBack)) {
      pending[f] = true;
      for (std::size_t k = 0; k < run.Folders[f].Pairs.size(); ++k)
        renamed[firstPair[f] + k] = false;
    }
  }
  how.Attempted = total;
  for (std::size_t i = 0; i < total; ++i) {
    if (!renamed[i])
      how.Failed.push_back(i);
  }
  for (std::size_t f = 0; f < run.Folders.size(); ++f) {
    if (pending[f])
      how.Pending.push_back(f);
  }
  renamedCount = total - how.Failed.size();
  return how;
}

std::string Number(std::size_t n) {
  return std::to_string(n);
}

// The run Undo takes back: this window's last run when it still stands, else the newest.
std::optional<std::size_t> ToUndo(const Journal& journal, const std::vector<bool>& stands) {
  const std::vector<JournalRun>& runs = journal.Heads();
  if (const std::optional<std::size_t> own = IndexOf(journal, journal.LastOwnRun());
      own && Undoable(journal, stands, *own))
    return own;
  for (std::size_t i = runs.size(); i-- > 0;) {
    if (Undoable(journal, stands, i))
      return i;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> LastUndoableRun(const Journal& journal) {
  const std::optional<std::size_t> index = ToUndo(journal, Standing(journal));
  if (!index)
    return std::nullopt;
  return journal.Heads()[*index].Id;
}

namespace {

// Only the file the run renamed goes back: another one under its name stays. Safe on any
// thread.
platform::RenameResult TakeBackPair(int fd, const store::JournalPairView& pair, bool trust,
                                    const RunControl& control, platform::DeviceRenames* device) {
  struct stat st {};
  if (fd < 0 || !Exists(fd, pair.Old, st) || !IsTheFile(st, pair.Id, trust))
    return {ENOENT, {}, {}};
  return platform::RenameInFolderAt(
      fd, std::string(pair.Old), std::string(pair.New),
      control.Renames ? *control.Renames : platform::SystemRenameCalls(), device);
}

// Deeper than this, or with a folder listed before its parent (a journal of an older
// version), an undo renames on the executing thread alone.
constexpr std::size_t kParallelDepth = 64;

bool InParallel(const JournalRun& undo, std::size_t threads) {
  if (threads < 2)
    return false;
  std::vector<std::size_t> depth(undo.Folders.size(), 1);
  std::size_t withPairs = 0;
  for (std::size_t f = 0; f < undo.Folders.size(); ++f) {
    const std::size_t parent = undo.Folders[f].Parent;
    if (parent != store::kNoFolder && parent >= f)
      return false;
    if (parent != store::kNoFolder && (depth[f] = depth[parent] + 1) > kParallelDepth)
      return false;
    withPairs += !undo.Folders[f].Pairs.empty();
  }
  return withPairs > 1;
}

// Takes back the pairs of `undo`, begun in the journal as run `summary.RunId`: newest first,
// each folder's in order; the folders on several threads when the run had several, the log,
// the progress and the journal's end in the undo's order either way.
class TakeBack final : public RenameSteps {
 public:
  TakeBack(Journal& journal, const JournalRun& undo, int language, const LogSink& log,
           const RunControl& control, UndoSummary& summary)
      : journal_(journal),
        undo_(undo),
        language_(language),
        log_(log),
        control_(control),
        summary_(summary),
        total_(undo.PairCount()) {}

  // However the undo ends (a log sink or a progress call may throw), its end is recorded, so
  // it is neither left open nor left holding the journal's run lock.
  ~TakeBack() {
    if (ended_)
      return;
    try {
      journal_.End(summary_.RunId, RunEnd::Failed, index_, std::move(failed_));
    } catch (...) {
      // The undo without its end record is settled at the next start.
    }
  }
  TakeBack(const TakeBack&) = delete;
  TakeBack& operator=(const TakeBack&) = delete;

  void Run() {
    const std::size_t threads =
        control_.RenameThreads ? control_.RenameThreads : DefaultReadThreads();
    if (InParallel(undo_, threads))
      RunInParallel(threads);
    else
      Walk();
    ended_ = true;
    journal_.End(summary_.RunId, summary_.Stopped ? RunEnd::Stopped : RunEnd::Finished, index_,
                 std::move(failed_));
    JournalLeftOver(journal_, leftOver_);
  }

 private:
  // What the renames in a folder learn of its device, and whether its inode numbers tell
  // files apart.
  struct Place {
    platform::DeviceRenames* Device = nullptr;
    bool Trust = false;
    dev_t Dev = 0;
    ino_t Ino = 0;
  };

  Place PlaceOf(int fd) {
    Place place;
    place.Trust = platform::KeepsInodes(fd);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
      return place;
    place.Device = &memory_.Of(st.st_dev);
    place.Dev = st.st_dev;
    place.Ino = st.st_ino;
    return place;
  }

  void Walk() {
    JournalFolders folders(undo_);
    for (std::size_t f = 0; f < undo_.Folders.size() && !summary_.Stopped; ++f) {
      const store::JournalFolder& folder = undo_.Folders[f];
      if (folder.Pairs.empty())
        continue;
      const int fd = folders.Open(f);
      const Place place = PlaceOf(fd);
      Started(f);
      for (std::size_t k = 0; k < folder.Pairs.size(); ++k) {
        if (StopAsked()) {
          summary_.Stopped = true;
          break;
        }
        Finished(f, k, TakeBackPair(fd, folder.Pairs[k], place.Trust, control_, place.Device));
      }
    }
  }

  void RunInParallel(std::size_t threads) {
    places_.resize(undo_.Folders.size());
    waits_.assign(undo_.Folders.size(), false);
    std::vector<std::size_t> parents;
    std::vector<RenamePipeline::Step> steps;
    steps.reserve(undo_.Folders.size() + total_);
    for (std::size_t f = 0; f < undo_.Folders.size(); ++f) {
      const std::size_t parent = undo_.Folders[f].Parent;
      parents.push_back(parent == store::kNoFolder ? RenamePipeline::kStart : parent);
      steps.push_back({f, RenamePipeline::kStart});
      for (std::size_t k = 0; k < undo_.Folders[f].Pairs.size(); ++k)
        steps.push_back({f, k});
    }
    RenamePipeline pipeline(*this, parents, std::move(steps), threads);
    if (pipeline.Run())
      summary_.Stopped = true;
  }

  platform::Descriptor OpenFolder(std::size_t f, int parentFd) override {
    const store::JournalFolder& entry = undo_.Folders[f];
    platform::Descriptor fd;
    if (entry.Parent == store::kNoFolder)
      fd = OpenFolderPath(entry.Path);
    else if (parentFd >= 0)
      fd = platform::Descriptor(
          ::openat(parentFd, entry.Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (entry.Pairs.empty())
      return fd;
    places_[f] = PlaceOf(fd.Get());
    // Two folders of the journal that are one folder now (a link put in place of one): the
    // second one's renames wait for the first one's, as on one thread.
    if (places_[f].Device && !seen_.insert({places_[f].Dev, places_[f].Ino}).second)
      waits_[f] = true;
    return fd;
  }

  platform::RenameResult Attempt(std::size_t f, std::size_t k, int fd) override {
    return TakeBackPair(fd, undo_.Folders[f].Pairs[k], places_[f].Trust, control_,
                        places_[f].Device);
  }

  bool WaitsForEarlier(std::size_t f) const override { return waits_[f]; }

  void Started(std::size_t f) override {
    if (undo_.Folders[f].Pairs.empty())
      return;
    const std::string& started = Text(language_, TxtUndoFolder);
    const std::string path = store::FolderPath(undo_, f);
    SendLogLine(log_, started + " [" + platform::Utf8ToCp1251(path) + "]",
                [&] { return ScreenOfText(started) + " [" + ScreenOfName(path) + "]"; });
  }

  void Finished(std::size_t f, std::size_t k, platform::RenameResult moved) override {
    const store::JournalPairView pair = undo_.Folders[f].Pairs[k];
    const bool back = static_cast<bool>(moved);
    if (!back)
      failed_.push_back(index_);
    ++(back ? summary_.Undone : summary_.Failed);
    ++index_;  // counted before the line, so a throwing sink leaves no rename unrecorded
    const std::string& what = Text(language_, back ? TxtUndone : TxtCannotUndo);
    const char* arrow = back ? "]->[" : "]>[";
    std::string line = what + " [" + platform::Utf8ToCp1251(pair.Old) + arrow +
                       platform::Utf8ToCp1251(pair.New) + "]";
    std::string leftAs;
    if (!moved.LeftAs.empty()) {
      const std::string& text = Text(language_, TxtLeftAs);
      line += " " + text + " [" + platform::Utf8ToCp1251(moved.LeftAs) + "]";
      leftAs = " " + ScreenOfText(text) + " [" + ScreenOfName(moved.LeftAs) + "]";
      leftOver_.push_back(
          {store::FolderPath(undo_, f), std::string(pair.Old), std::move(moved.LeftAs), pair.Id});
    }
    SendLogLine(log_, std::move(line), [&] {
      return ScreenOfText(what) + " [" + ScreenOfName(pair.Old) + arrow + ScreenOfName(pair.New) +
             "]" + leftAs;
    });
    if (control_.Progress)
      control_.Progress(index_, total_);
  }

  bool StopAsked() const override { return control_.Stop && control_.Stop->load(); }

  void Abandoned(std::size_t, std::size_t, bool renamed) override {
    if (!renamed)
      failed_.push_back(index_);
    ++index_;
  }

  Journal& journal_;
  const JournalRun& undo_;
  const int language_;
  const LogSink& log_;
  const RunControl& control_;
  UndoSummary& summary_;
  const std::size_t total_;
  std::size_t index_ = 0;  // pairs tried, in the undo's order
  std::vector<std::size_t> failed_;
  std::vector<LeftOverFile> leftOver_;  // recorded once the undo has its end
  bool ended_ = false;
  platform::RenameMemory memory_;
  std::vector<Place> places_;  // by folder, for the threads
  std::vector<bool> waits_;
  std::set<std::pair<dev_t, ino_t>> seen_;
};

// Chooses the run and begins its undo under one hold of the journal's change lock, so that
// two copies never take back the same run. `id` 0: the run Undo takes back.
std::optional<UndoSummary> UndoChosen(Journal& journal, std::uint64_t id, int language,
                                      const LogSink& log, const RunControl& control) {
  JournalRun undo;
  UndoSummary summary;
  bool known = id == 0;
  summary.RunId = journal.BeginChosen([&](const Journal& j) -> const JournalRun* {
    std::vector<bool> stands = Standing(j);
    std::optional<std::size_t> index;
    if (id == 0) {
      index = ToUndo(j, stands);
    } else if ((index = IndexOf(j, id)) && j.Heads()[*index].End != RunEnd::Open) {
      known = true;
      if (BeingUndone(j, *index))
        index.reset();
    } else {
      index.reset();
    }
    // A run whose files are all back already (another copy took them) makes no record.
    for (; index; index = id == 0 ? ToUndo(j, stands) : std::nullopt) {
      undo = Reversed(j, *index, stands);
      summary.UndoneRun = j.Heads()[*index].Id;
      if (undo.PairCount() > 0)
        return &undo;
      if (id != 0)
        return nullptr;
      stands[*index] = false;  // nothing left of it: the next older one
    }
    return nullptr;
  });
  if (!known)
    throw std::invalid_argument("no finished run " + std::to_string(id) + " in the journal");
  if (summary.RunId == 0) {
    if (id == 0)
      return std::nullopt;
    return summary;  // nothing left to take back: no record
  }
  TakeBack(journal, undo, language, log, control, summary).Run();
  return summary;
}

}  // namespace

UndoSummary UndoRun(Journal& journal, std::uint64_t id, int language, const LogSink& log,
                    const RunControl& control) {
  return *UndoChosen(journal, id, language, log, control);
}

std::optional<UndoSummary> UndoLastRun(Journal& journal, int language, const LogSink& log,
                                       const RunControl& control) {
  return UndoChosen(journal, 0, language, log, control);
}

RecoverySummary RecoverRuns(Journal& journal, int language, const LogSink& log) {
  RecoverySummary summary;
  summary.SetAsidePath = journal.SetAsidePath();
  if (!summary.SetAsidePath.empty())
    SendLogLine(log,
                Text(language, TxtJournalSetAside) + " [" +
                    platform::Utf8ToCp1251(summary.SetAsidePath) + "]",
                [&] {
                  return ScreenOfText(Text(language, TxtJournalSetAside)) + " [" +
                         ScreenOfName(summary.SetAsidePath) + "]";
                });
  std::vector<std::size_t> counts;
  summary.SettledRuns = journal.SettleInterrupted([&](const JournalRun& run) {
    std::size_t renamed = 0;
    store::Settlement how = Settle(run, summary.PutBack, renamed);
    if (run.End == RunEnd::Recovered && how.Pending == run.Pending) {
      how.Unchanged = true;  // its folders are still out of reach: said at the start that left them
      return how;
    }
    summary.Renamed += renamed;
    summary.Pending += how.Pending.size();
    counts.push_back(renamed);
    return how;
  });
  for (std::size_t renamed : counts)
    SendLogLine(log, Text(language, TxtRunSettled) + " [" + Number(renamed) + "]");
  return summary;
}

}  // namespace corvane
