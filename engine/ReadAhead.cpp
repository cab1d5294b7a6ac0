#include "engine/ReadAhead.h"

#include <errno.h>

#include <algorithm>
#include <system_error>

#include "platform/File.h"
#include "platform/IoError.h"

namespace corvane {

std::size_t DefaultReadThreads() {
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::clamp<std::size_t>(2 * cores, 4, 16);
}

ReadPool::ReadPool(std::size_t threads) : wanted_(threads > 1 ? threads - 1 : 0) {}

// The threads start with the first batch that can use them, so a plan of one file (or of
// none, when the first folder cannot be opened) starts none; one that cannot start leaves
// its share to the others, down to the caller alone.
void ReadPool::Start() {
  started_ = true;
  for (std::size_t i = 0; i < wanted_; ++i) {
    try {
      threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      break;
    }
  }
}

ReadPool::~ReadPool() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_)
    t.join();
}

// Takes jobs of the current batch until none is left.
void ReadPool::Drain(std::unique_lock<std::mutex>& lock) {
  while (next_ < count_) {
    const std::size_t i = next_++;
    ++busy_;
    lock.unlock();
    (*job_)(i);
    lock.lock();
    --busy_;
  }
  if (busy_ == 0)
    idle_.notify_all();
}

void ReadPool::Work() {
  std::unique_lock lock(mutex_);
  unsigned long seen = 0;
  for (;;) {
    wake_.wait(lock, [&] { return quit_ || batch_ != seen; });
    if (quit_)
      return;
    seen = batch_;
    Drain(lock);
  }
}

void ReadPool::ForEach(std::size_t count, const std::function<void(std::size_t)>& job) {
  if (!started_ && count >= 2)
    Start();
  if (threads_.empty() || count < 2) {
    for (std::size_t i = 0; i < count; ++i)
      job(i);
    return;
  }
  std::unique_lock lock(mutex_);
  job_ = &job;
  count_ = count;
  next_ = 0;
  ++batch_;
  wake_.notify_all();
  Drain(lock);
  idle_.wait(lock, [&] { return next_ >= count_ && busy_ == 0; });
  job_ = nullptr;
  count_ = next_ = 0;
}

TagRead ReadOneTag(int dirFd, const std::string& name, const NamingOptions& options) {
  TagRead r;
  try {
    int error = 0;
    std::unique_ptr<platform::InFile> file = platform::InFile::OpenAt(dirFd, name, &error);
    // No descriptor left is no fault of the file: it ends the run there.
    if (!file && (error == EMFILE || error == ENFILE)) {
      r.NoDescriptor = true;
      platform::ThrowIoError(error);
    }
    if (!file)
      return r;
    r.Stamp = file->Stamp();
    r.Tags = ReadTags(*file, options);
    file->Close();
    r.What = TagRead::State::Read;
  } catch (const platform::IoError& e) {
    r.What = TagRead::State::Failed;
    r.Failure = e.what();
  } catch (...) {
    r.What = TagRead::State::Failed;
    r.Other = std::current_exception();
  }
  return r;
}

}  // namespace corvane
