#pragma once

#include <sys/types.h>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/IoError.h"
#include "store/JournalLock.h"
#include "store/JournalPairs.h"

namespace corvane::store {

// How many runs the journal keeps; the oldest goes first.
inline constexpr std::size_t kJournalRuns = 20;

inline constexpr std::size_t kNoFolder = static_cast<std::size_t>(-1);

struct JournalFolder {
  JournalFolder() = default;
  JournalFolder(std::string path, JournalPairs pairs, std::size_t parent = kNoFolder)
      : Path(std::move(path)), Pairs(std::move(pairs)), Parent(parent) {}
  // With no Parent: the whole path, disk bytes, absolute, ending in '/'. Else the folder's
  // own name inside folder Parent of the run, so that a deep tree is not kept as a whole
  // path per level.
  std::string Path;
  JournalPairs Pairs;
  std::size_t Parent = kNoFolder;
};

enum class RunKind : std::uint8_t { Rename, Undo };

enum class RunEnd : std::uint8_t {
  Open,       // no end record: the program stopped inside the run
  Finished,   // every pair was tried
  Stopped,    // stopped on request between two files
  Failed,     // a read failure ended the run
  Recovered,  // settled at a later start from what the disk held
};

struct JournalRun {
  std::uint64_t Id = 0;
  RunKind Kind = RunKind::Rename;
  std::uint64_t UndoOf = 0;  // for an undo: the run it takes back
  std::int64_t Started = 0;  // seconds since the epoch
  std::vector<JournalFolder> Folders;
  RunEnd End = RunEnd::Open;
  // Pairs are numbered through the whole run, folder after folder. Pairs from Attempted on
  // were never tried; Failed lists the tried ones that did not happen, ascending.
  std::size_t Attempted = 0;
  std::vector<std::size_t> Failed;
  // Settled runs: folders that could not be reached, ascending. Their pairs are listed in
  // Failed too, until a later start settles them.
  std::vector<std::size_t> Pending;

  std::size_t PairCount() const;
  // Whether pair `index` was renamed (only known once the run has its end record).
  bool Done(std::size_t index) const;
};

// The whole path of folder `folder` of `run` (disk bytes, ending in '/').
std::string FolderPath(const JournalRun& run, std::size_t folder);

// The records of a new run, encoded as they are given. Handed out by Begin, it sends them to
// the file a piece at a time, so that beginning a run of any size holds one piece; made on
// its own, it holds them whole until Begin(JournalWriter) writes them.
class JournalWriter {
 public:
  JournalWriter(RunKind kind = RunKind::Rename, std::uint64_t undoOf = 0)
      : kind_(kind), undoOf_(undoOf) {}
  // The folder of the pairs that follow, by its whole path (made absolute here), or by its
  // name inside folder `parent` (the number Folder gave it; it may be given later). Returns
  // the folder's number in the run.
  std::size_t Folder(std::string_view path);
  std::size_t Folder(std::size_t parent, std::string_view name);
  void Pair(std::string_view from, std::string_view to, bool caseOnly, FileIdentity id = {});

 private:
  friend class Journal;
  void Spill(bool all);
  RunKind kind_;
  std::uint64_t undoOf_;
  std::string text_;
  std::string record_;  // the record in hand, its room reused
  std::size_t pairs_ = 0, folders_ = 0;
  std::function<void(std::string_view)> spill_;  // takes each piece while Begin writes
};

// The journal cannot be written: the message as an IoError says it, and the journal's path.
class JournalError : public platform::IoError {
 public:
  JournalError(const std::string& message, std::string path)
      : platform::IoError(message), path_(std::move(path)) {}
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// How a run without an end record was settled from what the disk holds.
struct Settlement {
  std::size_t Attempted = 0;
  std::vector<std::size_t> Failed;   // ascending; the pairs of pending folders too
  std::vector<std::size_t> Pending;  // folders that could not be reached, ascending
  // A run settled before whose pending folders are still out of reach: nothing to record.
  bool Unchanged = false;
};

// The journal of the last runs, `corvane.journal` beside the settings file. One line per
// record, readable as text, each with its own CRC-32; names are percent-encoded bytes. A new
// run is appended and forced to disk before its first rename; its end record is appended
// after it. The file is rewritten only to drop runs beyond the last 20 (once they make up
// half of it), so a run begins as fast beside a full journal as beside an empty one. Only
// the runs' heads stay in memory; a run's pairs are read back from the file when asked for.
// A damaged record loses its run only: the file is copied aside once, reported, and the
// other runs are kept. A journal of a newer version is set aside whole.
class Journal {
 public:
  // Reads the journal at `path` (disk bytes); a missing file is an empty journal. Its folder
  // is made when missing, so the lock beside it always exists.
  static Journal Open(std::string path);
  Journal(Journal&&) noexcept;
  Journal& operator=(Journal&&) noexcept;
  ~Journal();

  const std::string& Path() const { return path_; }
  // The runs, oldest first, with every field but Folders (which stays empty).
  const std::vector<JournalRun>& Heads() const { return heads_; }
  std::size_t PairCount(std::size_t index) const { return stored_[index].Pairs; }
  // Run `index` of Heads() whole, its pairs read back from the file. Throws JournalError
  // when the file no longer holds it as it did.
  JournalRun Read(std::size_t index) const;
  // Every run whole: for small journals and tests.
  const std::vector<JournalRun>& Runs() const;
  // Where a damaged journal was put aside at Open (empty when it was not); reported once.
  const std::string& SetAsidePath() const { return setAside_; }
  // The newest rename run begun through this object, 0 when none.
  std::uint64_t LastOwnRun() const { return lastOwn_; }

  // Adds `run` as the newest (its Id, Started and end fields are set here) and appends it,
  // synced. Returns the run's id. Throws JournalError when the file cannot be written; the
  // journal on disk then holds no trace of the run.
  std::uint64_t Begin(const JournalRun& run);
  std::uint64_t Begin(JournalWriter run);
  // The same for a run whose `pairs` renames `records` gives to the writer: they go to the
  // file as they are encoded, under the change lock, so that no other copy sees the run
  // until it is whole (so `records` must not use the journal). A count other than `pairs`, or
  // an exception from `records`, leaves no trace of the run either (the exception passes on);
  // so does a write failure that `records` catches.
  std::uint64_t Begin(std::size_t pairs, const std::function<void(JournalWriter&)>& records,
                      RunKind kind = RunKind::Rename, std::uint64_t undoOf = 0);
  // Under one hold of the change lock: `choose` looks at the journal as it is now and gives
  // the undo to begin (the caller's, read here and kept by it), or none (0 is returned).
  // Another copy choosing at the same time sees this one's undo begun.
  std::uint64_t BeginChosen(const std::function<const JournalRun*(const Journal&)>& choose);
  // Records the end of run `id` (one that has none yet) and appends it to the file.
  // False when the file could not take it; the next start then settles the run again.
  bool End(std::uint64_t id, RunEnd end, std::size_t attempted, std::vector<std::size_t> failed);

  // Another copy of the program may share the file: every change first takes in what it
  // wrote since, and Refresh does so on its own.
  void Refresh();
  // The runs to settle: without an end record and with their copy stopped, or settled with
  // folders left pending. None while another copy has a run open.
  std::vector<std::uint64_t> Interrupted();
  // Settles every such run under one hold of the change lock and with the run lock held, so
  // that two copies starting together never settle one run twice: `settle` gets each run
  // whole and says how it ended. Returns how many were settled.
  std::size_t SettleInterrupted(const std::function<Settlement(const JournalRun& run)>& settle);

 private:
  explicit Journal(std::string path);
  struct State;
  void Load();
  void TakeInChanges();
  std::uint64_t BeginLocked(RunKind kind, std::uint64_t undoOf, std::size_t pairs,
                            const std::function<void(JournalWriter&)>& records);
  bool EndLocked(std::uint64_t id, RunEnd end, std::size_t attempted,
                 std::vector<std::size_t> failed, std::vector<std::size_t> pending);
  class Appending;
  void Append(std::string_view bytes, bool sync);
  void Rewrite(bool salvage);
  void Trim();
  [[noreturn]] void Fail(int error) const;

  std::string path_;
  std::unique_ptr<JournalLock> lock_;
  std::unique_ptr<State> state_;
  std::vector<JournalRun> heads_;
  struct Stored {
    off_t Begin = 0, End = 0;
    std::size_t Pairs = 0;
  };
  std::vector<Stored> stored_;
  mutable std::vector<JournalRun> whole_;
  mutable bool wholeValid_ = false;
  std::string setAside_;
  std::uint64_t lastOwn_ = 0;
  bool blocked_ = false;  // a journal that could not be read or set aside is left alone
};

}  // namespace corvane::store
