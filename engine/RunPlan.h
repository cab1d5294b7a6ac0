#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/FolderRun.h"
#include "engine/NamingOptions.h"
#include "engine/TagInfo.h"
#include "platform/Directory.h"
#include "platform/File.h"

namespace corvane {

// What a run is expected to do with one file, decided before anything is renamed.
enum class PlannedOutcome : std::uint8_t {
  Renamed,         // the new name is free
  Unchanged,       // the new name is the old one
  NoTag,           // no tag: logged, then nothing to name from
  NothingToName,   // a tag without title and artist: passed without a line
  TooLong,         // ShortOnly: the name is longer than the title + 4
  TargetTaken,     // another file holds the new name
  SameTarget,      // an earlier file of the run takes the same new name
  NameNotAllowed,  // the new name is too long for the folder or holds what a name may not
  CannotOpen,
  ReadFailure,  // the run ends at this file (the plan's last file)
  Unreadable,   // SkipUnreadable: the read failed, logged and passed over
};
inline constexpr std::size_t kOutcomeCount = 11;

// Whether the run tries to rename the file (and so logs "renamed" or "cannot rename").
inline bool TriesRename(PlannedOutcome outcome) {
  return outcome == PlannedOutcome::Renamed || outcome == PlannedOutcome::Unchanged ||
         outcome == PlannedOutcome::TargetTaken || outcome == PlannedOutcome::SameTarget ||
         outcome == PlannedOutcome::NameNotAllowed;
}

// One file of the plan. Its texts and stamp lie packed in a block it shares with the other
// files of its folder (PlannedFileBatch), so a plan of a million files stays small; a copy
// shares the block, which goes when the last file holding it does. Safe to read and copy
// from several threads at once.
class PlannedFile {
 public:
  struct Fields {
    std::string_view DiskName;  // exact disk bytes
    std::string_view Text;      // Windows-1251, as logged
    std::string_view Title;     // the tag's texts as read (UTF-8)
    std::string_view Artist;
    std::string_view Track;
    std::string_view NewName;      // Windows-1251, as logged; empty when no name was built
    std::string_view NewDiskName;  // the bytes the rename gives the file
    std::string_view Failure;      // Unreadable: the read failure's message
  };
  PlannedFile() = default;
  // A file with a block of its own; a folder's files are built together by PlannedFileBatch.
  PlannedFile(const Fields& fields, bool tagFound, PlannedOutcome outcome, bool caseOnly = false,
              const platform::FileStamp& stamp = {});
  PlannedFile(const PlannedFile& other) noexcept;
  PlannedFile(PlannedFile&& other) noexcept;
  PlannedFile& operator=(const PlannedFile& other) noexcept;
  PlannedFile& operator=(PlannedFile&& other) noexcept;
  ~PlannedFile();

  std::string_view DiskName() const { return Field(0); }
  std::string_view Text() const { return Field(1); }
  std::string_view Title() const { return Field(2); }
  std::string_view Artist() const { return Field(3); }
  std::string_view Track() const { return Field(4); }
  std::string_view NewName() const { return Field(5); }
  std::string_view NewDiskName() const { return Field(6); }
  std::string_view Failure() const { return Field(7); }
  bool TagFound() const { return (flags_ & kTagFound) != 0; }
  PlannedOutcome Outcome() const { return outcome_; }
  // The new name is another name of the same file (a case-only change where the file system
  // ignores case), so the rename goes through a temporary name.
  bool CaseOnly() const { return (flags_ & kCaseOnly) != 0; }
  // The file as the plan opened it to read its tags; unknown when it was not opened. The run
  // renames only this very file, as it was read.
  platform::NodeId Id() const { return Stamp().Id; }
  platform::FileStamp Stamp() const;

 private:
  friend class PlannedFileBatch;
  struct Block;
  enum : std::uint8_t {
    kTagFound = 1,
    kCaseOnly = 2,
    kTextSame = 4,  // Text is DiskName: kept once
    kNewSame = 8,   // NewName is NewDiskName: kept once
    kHasTags = 16,  // Title, Artist or Track
    kHasNew = 32,   // NewName or NewDiskName
    kHasFailure = 64,
    kHasStamp = 128,
  };
  std::string_view Field(std::size_t i) const;
  // Reads the record's lengths (0 for a text not there); returns where its texts start.
  const char* Lengths(std::uint64_t (&length)[8]) const;
  void Release() noexcept;

  Block* block_ = nullptr;
  std::uint32_t at_ = 0;  // where the file's record starts in the block
  PlannedOutcome outcome_ = PlannedOutcome::CannotOpen;
  std::uint8_t flags_ = 0;
};

// Builds a folder's files, in order, with their texts packed in one block (more than one
// only past `blockBytes` of texts, so no offset overflows).
class PlannedFileBatch {
 public:
  static constexpr std::size_t kBlockBytes = std::size_t(1) << 30;
  explicit PlannedFileBatch(std::size_t blockBytes = kBlockBytes);
  void Reserve(std::size_t files);
  void Add(const PlannedFile::Fields& fields, bool tagFound, PlannedOutcome outcome,
           bool caseOnly = false, const platform::FileStamp& stamp = {});
  // The files added since the last Take, in order.
  std::vector<PlannedFile> Take();

 private:
  void Seal();
  std::size_t blockBytes_;
  std::string bytes_;  // the records of the block not sealed yet
  platform::FileStamp base_;
  bool baseSet_ = false;
  std::size_t open_ = 0;  // the last files added, still without a block
  std::vector<PlannedFile> files_;
};

inline constexpr std::size_t kNoFolder = static_cast<std::size_t>(-1);

// One folder of the plan. Its path is its parents' names before its own (FolderPath), so a
// plan of a deep tree holds each name once.
struct PlannedFolder {
  // Disk bytes: the run's folder as given (ending in '/') for the first; else the folder's
  // own name.
  std::string Name;
  std::size_t Parent = kNoFolder;  // index in the plan's Folders; kNoFolder for the first
  platform::FolderId Id;
  // The folders below this one are Folders[index + 1, SubtreeEnd) of the plan; their files
  // come before this folder's own, as the run processes them.
  std::size_t SubtreeEnd = 0;
  std::vector<PlannedFile> Files;  // in the run's order (sorted with Numbering)
  // Files an earlier run left under a temporary name (disk bytes), whose own names were free
  // when planned: the run puts them back as the folder starts. Such a file is planned under
  // its own name.
  std::vector<std::string> Leftovers;
};

// The failure that would end the run at a file: its message and the file's whole path.
struct PlannedFailure {
  std::string Message;  // as the IoError says it ("Read beyond end of file")
  std::string Path;     // disk bytes
};

struct RunPlan {
  // Folders in the order the run starts them (each folder's line before those below it).
  std::vector<PlannedFolder> Folders;
  std::array<std::size_t, kOutcomeCount> Counts{};  // files per PlannedOutcome
  std::size_t FileCount = 0;
  std::optional<PlannedFailure> Failure;  // set when the run would end at a read failure
  bool Stopped = false;  // the stop flag ended planning: the plan is partial and never run

  std::size_t Count(PlannedOutcome outcome) const {
    return Counts[static_cast<std::size_t>(outcome)];
  }
};

// The whole path of folder `folder` of the plan (disk bytes, ending in '/'), and the same as
// the log shows it (Windows-1251).
std::string FolderPath(const RunPlan& plan, std::size_t folder);
std::string FolderText(const RunPlan& plan, std::size_t folder);

// The folder indices in the order their files are processed (each folder after those below
// it). Walking these folders' files in turn visits the plan's files in the run's order.
std::vector<std::size_t> FileOrder(const RunPlan& plan);

// How a caller on another thread follows and stops planning.
struct PlanControl {
  // Checked between files, also by the read-ahead threads: once true, planning ends within
  // the reads in hand and the plan comes back Stopped.
  const std::atomic<bool>* Stop = nullptr;
  // Files read so far, rising; called often, on any of the planning threads but never on two
  // at once, so the caller throttles.
  std::function<void(std::size_t filesRead)> Progress;
  // The listing's system call; null for the system's own. Tests substitute it.
  const platform::DirectoryCalls* Listing = nullptr;
};

// Plans a run as ProcessFolder would do it, renaming nothing: the same folders, the same
// files in the same order, their tags and new names, and what each rename is expected to
// do against the folders as they are now. A read failure ends the plan at that file, as it
// would end the run. Tags are read ahead by a small pool of threads; the result is the one
// a sequential read gives. Renames and writes nothing. Safe to call from any thread.
RunPlan PlanRun(const std::string& folder, bool recursive, const SelectionList* selection,
                const NamingOptions& options);
// The same with `readThreads` threads reading tags (1: all on the calling thread).
RunPlan PlanRun(const std::string& folder, bool recursive, const SelectionList* selection,
                const NamingOptions& options, std::size_t readThreads);
RunPlan PlanRun(const std::string& folder, bool recursive, const SelectionList* selection,
                const NamingOptions& options, const PlanControl& control,
                std::size_t readThreads = 0);  // 0: DefaultReadThreads()

}  // namespace corvane
