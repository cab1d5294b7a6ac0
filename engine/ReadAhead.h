#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/NamingOptions.h"
#include "engine/TagReader.h"
#include "platform/File.h"

namespace corvane {

// Threads for reading tags ahead: twice the cores, since a cold disk keeps threads waiting,
// at least 4 and at most 16.
std::size_t DefaultReadThreads();

// A few threads that run one batch of indexed jobs at a time; the calling thread works on
// the batch too. With one thread everything runs on the caller.
class ReadPool {
 public:
  explicit ReadPool(std::size_t threads);
  ~ReadPool();
  ReadPool(const ReadPool&) = delete;
  ReadPool& operator=(const ReadPool&) = delete;

  // Calls job(i) for every i below count, spread over the threads, and returns when all are
  // done. A job must not throw.
  void ForEach(std::size_t count, const std::function<void(std::size_t)>& job);

 private:
  void Work();
  void Drain(std::unique_lock<std::mutex>& lock);

  void Start();

  const std::size_t wanted_;  // threads besides the caller
  bool started_ = false;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  const std::function<void(std::size_t)>* job_ = nullptr;
  std::size_t count_ = 0, next_ = 0, busy_ = 0;
  unsigned long batch_ = 0;
  bool quit_ = false;
};

// One file's tag read as the run does it: opened read-only, read, closed.
struct TagRead {
  enum class State { Read, CannotOpen, Failed } What = State::CannotOpen;
  TagResult Tags;
  platform::FileStamp Stamp;  // the file as opened (Read, Failed)
  std::string Failure;        // the IoError's message (Failed)
  bool NoDescriptor = false;  // Failed for want of a descriptor: not the file's fault
  std::exception_ptr Other;   // any other failure, thrown again by the planner
};

// Reads the tags of `name` inside the open folder `dirFd`; never throws.
TagRead ReadOneTag(int dirFd, const std::string& name, const NamingOptions& options);

}  // namespace corvane
