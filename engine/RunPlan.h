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

// One file of the plan. Its texts share one buffer, so a plan of 100,000 files stays small.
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
  PlannedFile(const Fields& fields, bool tagFound, PlannedOutcome outcome, bool caseOnly = false,
              const platform::FileStamp& stamp = {});

  std::string_view DiskName() const { return Field(0); }
  std::string_view Text() const { return textSame_ ? DiskName() : Field(1); }
  std::string_view Title() const { return Field(2); }
  std::string_view Artist() const { return Field(3); }
  std::string_view Track() const { return Field(4); }
  std::string_view NewName() const { return newSame_ ? NewDiskName() : Field(5); }
  std::string_view NewDiskName() const { return Field(6); }
  std::string_view Failure() const { return Field(7); }
  bool TagFound() const { return tagFound_; }
  PlannedOutcome Outcome() const { return outcome_; }
  // The new name is another name of the same file (a case-only change where the file system
  // ignores case), so the rename goes through a temporary name.
  bool CaseOnly() const { return caseOnly_; }
  // The file as the plan opened it to read its tags; unknown when it was not opened. The run
  // renames only this very file, as it was read.
  platform::NodeId Id() const { return stamp_.Id; }
  const platform::FileStamp& Stamp() const { return stamp_; }

 private:
  std::string_view Field(std::size_t i) const {
    const std::uint32_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(bytes_).substr(begin, ends_[i] - begin);
  }
  std::string bytes_;
  std::array<std::uint32_t, 8> ends_{};
  platform::FileStamp stamp_;
  bool tagFound_ = false;
  bool caseOnly_ = false;
  // A name in ASCII reads the same on disk and in the log: kept once.
  bool textSame_ = false, newSame_ = false;
  PlannedOutcome outcome_ = PlannedOutcome::CannotOpen;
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
