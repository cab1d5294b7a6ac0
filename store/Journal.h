#pragma once

#include <sys/types.h>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/JournalLock.h"

namespace corvane::store {

// How many runs the journal keeps; the oldest goes first.
inline constexpr std::size_t kJournalRuns = 20;

// One rename of a run: names inside the folder, exact disk bytes.
struct JournalPair {
  std::string Old;
  std::string New;
  // A case-only change on a file system that ignores case moves the file through the
  // temporary name "." + Old + ".corvane-move-<pid>-<n>" first; recorded so a reader knows.
  bool CaseOnly = false;
};

struct JournalFolder {
  std::string Path;  // disk bytes, ending in '/'
  std::vector<JournalPair> Pairs;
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

  std::size_t PairCount() const;
  // Whether pair `index` was renamed (only known once the run has its end record).
  bool Done(std::size_t index) const;
};

// The records of a new run, encoded as they are given, so that a large run is not held in
// memory twice before it is written.
class JournalWriter {
 public:
  JournalWriter(RunKind kind = RunKind::Rename, std::uint64_t undoOf = 0)
      : kind_(kind), undoOf_(undoOf) {}
  void Folder(std::string_view path);  // the folder of the pairs that follow
  void Pair(std::string_view from, std::string_view to, bool caseOnly);

 private:
  friend class Journal;
  RunKind kind_;
  std::uint64_t undoOf_;
  std::string text_;
  std::string record_;  // the record in hand, its room reused
  std::size_t pairs_ = 0;
};

// The journal of the last runs, `corvane.journal` beside the settings file. One line per
// record, readable as text, each with its own CRC-32; names are percent-encoded bytes. A new
// run replaces the file atomically and is forced to disk before its first rename; its end
// record is appended after it. A damaged, truncated or newer-version journal is never
// trusted: it is renamed beside itself and the journal starts empty.
class Journal {
 public:
  // Reads the journal at `path` (disk bytes); a missing file is an empty journal. A final
  // line cut short by a stop while its end record was written counts as no end record.
  static Journal Open(std::string path);

  const std::string& Path() const { return path_; }
  const std::vector<JournalRun>& Runs() const;
  // The runs without reading back the pairs of one begun from a JournalWriter: every field
  // but Folders is right, and PairCount(index) gives the count of pairs of run `index`.
  // Enough to tell which run can be undone right after a large run.
  const std::vector<JournalRun>& Heads() const { return runs_; }
  std::size_t PairCount(std::size_t index) const { return stored_[index].Pairs; }
  // Where a damaged journal was set aside at Open (empty when it was not); reported once,
  // since the file is gone from its place afterwards.
  const std::string& SetAsidePath() const { return setAside_; }

  // Adds `run` as the newest (its Id, Started and end fields are set here), drops runs
  // beyond the last 20, and replaces the file, synced with its folder. Returns the run's id.
  // Throws IoError when the file cannot be written; the journal on disk is then unchanged.
  std::uint64_t Begin(const JournalRun& run);
  std::uint64_t Begin(JournalWriter run);
  // Records the end of run `id` (one that has none yet) in Runs() and appends it to the file.
  // False when the file could not take it; the next start then settles the run again.
  bool End(std::uint64_t id, RunEnd end, std::size_t attempted, std::vector<std::size_t> failed);

  // Another copy of the program may share the file: Begin and End first take in what it
  // wrote since, and Refresh does so on its own (before choosing the run to undo, say).
  void Refresh();
  // The runs without an end record whose copy of the program has stopped, to be settled.
  // None while another copy has a run open: its run cannot be told from one cut short.
  std::vector<std::uint64_t> Interrupted();

 private:
  explicit Journal(std::string path);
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
  FileMark Mark() const;
  // Reads the file into Runs(), or sets it aside when it does not read.
  void Load();
  // Under the change lock: reads the file again when another copy changed it.
  void TakeInChanges();
  // A run's records as the file holds them; a run begun here is read back from them only
  // when its pairs are asked for.
  struct Stored {
    std::string Head, Body;
    std::size_t Pairs = 0;
    bool Loaded = true;
  };
  // The journal from run `firstKept` on, with `extra` as its newest run, in place of the file.
  void Write(const Stored* extra, std::size_t firstKept);

  std::string path_;
  JournalLock lock_;
  FileMark seen_;
  mutable std::vector<JournalRun> runs_;
  mutable std::vector<Stored> stored_;
  std::string setAside_;
  bool blocked_ = false;   // a damaged journal that could not be set aside is left alone
  bool cutShort_ = false;  // the file ends in a record cut short: rewrite, never append
};

}  // namespace corvane::store
