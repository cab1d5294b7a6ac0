#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <queue>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Descriptor.h"
#include "platform/Rename.h"

namespace corvane {

// What a pipeline of renames asks of the run it serves.
class RenameSteps {
 public:
  // On the executing thread, as the folder comes within the window: opens it below its
  // parent's descriptor (-1 for a folder without parent, or one whose parent did not open).
  virtual platform::Descriptor OpenFolder(std::size_t folder, int parentFd) = 0;
  // On a worker: the step's rename, in the folder `dirFd` (-1 when it did not open).
  virtual platform::RenameResult Attempt(std::size_t folder, std::size_t file, int dirFd) = 0;
  // On the executing thread, in the steps' order: a folder's start, a file's end.
  virtual void Started(std::size_t folder) = 0;
  virtual void Finished(std::size_t folder, std::size_t file, platform::RenameResult result) = 0;
  // Checked before each file's end is taken.
  virtual bool StopAsked() const = 0;
  // When a step throws: each step begun after the last one finished, and whether it renamed.
  virtual void Abandoned(std::size_t folder, std::size_t file, bool renamed) = 0;
  // Asked once the folder is open: whether its files wait until every step before them has
  // finished (a folder already met under another name, whose renames must not overlap).
  virtual bool WaitsForEarlier(std::size_t /*folder*/) const { return false; }

 protected:
  ~RenameSteps() = default;
};

// The renames of different folders on several threads, each folder's files in order on one
// of them, while the executing thread logs, counts and journals every step in the run's
// order. Workers stay within a window of steps ahead of that thread, so a stop ends the few
// files begun ahead and every file before them; what was done is the run's first steps.
class RenamePipeline {
 public:
  static constexpr std::size_t kStart = static_cast<std::size_t>(-1);
  struct Step {
    std::size_t Folder;
    std::size_t File;  // kStart: the folder's start
  };

  // `parents`: each folder's parent (kStart for none); `steps`: in the run's order, a
  // folder's start before its files and before the starts of the folders below it, its files
  // one after another.
  RenamePipeline(RenameSteps& run, const std::vector<std::size_t>& parents, std::vector<Step> steps,
                 std::size_t threads);
  ~RenamePipeline();
  RenamePipeline(const RenamePipeline&) = delete;
  RenamePipeline& operator=(const RenamePipeline&) = delete;

  // Every step, or those up to a stop; true when stopped with files left.
  bool Run();

 private:
  static constexpr std::size_t kNone = kStart;
  static constexpr std::size_t kWindow = 1024;   // steps begun ahead of the one logged
  static constexpr std::size_t kOpenAhead = 64;  // folders opened ahead, besides those needed
  static constexpr std::size_t kWakeEvery = 32;

  struct Folder {
    platform::Descriptor Fd;
    std::size_t Parent = kNone;
    std::size_t FirstFile = 0;  // the step of its first file
    std::size_t Files = 0;
    std::size_t Last = 0;  // its last step: its last file, or the last below it
  };
  struct Slot {
    platform::RenameResult Result;
    std::exception_ptr Failure;
    bool Ready = false;
  };

  void Dispatch();
  std::size_t Limit();
  void Work();
  Slot Take(std::size_t at);
  void Consume();
  void AccountBegun();
  void Quit();

  RenameSteps& run_;
  std::vector<Step> steps_;
  std::vector<std::size_t> starts_;  // the steps that start a folder
  std::vector<Folder> folders_;
  std::priority_queue<std::pair<std::size_t, std::size_t>,
                      std::vector<std::pair<std::size_t, std::size_t>>, std::greater<>>
      waiting_;  // (first file's step, folder), opened but not yet handed on
  std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>>
      barriers_;  // first file steps of folders that wait for the earlier ones
  std::size_t nextStart_ = 0, open_ = 0, logged_ = 0;
  std::size_t counted_ = 0;  // the steps before it are finished
  bool stopping_ = false, stopped_ = false;

  std::mutex mutex_;  // guards what follows
  std::condition_variable jobs_, window_, taken_;
  std::deque<std::size_t> queue_;  // folders whose files wait for a worker
  std::vector<Slot> ring_;         // results of the steps in the window, by step
  std::size_t limit_ = 0;          // no step at or after this one begins
  std::size_t begun_ = 0;          // every step begun is before this one
  std::size_t awaited_ = kNone;    // the step the executing thread waits for
  std::size_t windowWaiters_ = 0;
  bool quit_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace corvane
