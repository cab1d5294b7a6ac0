#pragma once

#include <string>

#include "platform/Descriptor.h"

namespace corvane::store {

// Two copies of the program may share one journal. Its lock file beside it,
// "<journal>.lock", carries two locks (open file description locks, so two journals of one
// process exclude each other as two processes do):
//  - the change lock: one copy at a time reads back and rewrites or appends to the journal;
//  - the run lock, held shared by every copy while one of its runs is open, so that the start
//    of another copy leaves such a run alone instead of settling it under the running copy.
// The lock file is made again when it is missing (a first start before its folder existed,
// or the file removed), unless this copy holds its run lock on the old one. Where it cannot
// be made or the file system has no such locks, nothing is locked and the journal works as
// one copy's.
class JournalLock {
 public:
  explicit JournalLock(const std::string& journalPath);

  // Held until it goes out of scope; waits while another copy changes the journal.
  class Change {
   public:
    explicit Change(int fd);
    ~Change();
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;

   private:
    int fd_;
  };
  Change HoldChange();

  void HoldRun();
  void ReleaseRun();
  // Whether another copy has a run open now.
  bool OtherRunOpen() const;

 private:
  void Reopen();
  std::string path_;
  platform::Descriptor fd_;
  bool runHeld_ = false;
};

}  // namespace corvane::store
