#include "engine/RenamePipeline.h"

#include <algorithm>

namespace corvane {

RenamePipeline::RenamePipeline(RenameSteps& run, const std::vector<std::size_t>& parents,
                               std::vector<Step> steps, std::size_t threads)
    : run_(run), steps_(std::move(steps)), folders_(parents.size()) {
  for (std::size_t i = 0; i < parents.size(); ++i)
    folders_[i].Parent = parents[i];
  for (std::size_t at = 0; at < steps_.size(); ++at) {
    Folder& f = folders_[steps_[at].Folder];
    if (steps_[at].File == kNone) {
      starts_.push_back(at);
    } else if (f.Files++ == 0) {
      f.FirstFile = at;
    }
    f.Last = at;
  }
  // A folder is done once the folders below it are: they start after it, so the last start
  // passes its end up first.
  for (std::size_t s = starts_.size(); s-- > 0;) {
    const Folder& f = folders_[steps_[starts_[s]].Folder];
    if (f.Parent != kNone)
      folders_[f.Parent].Last = std::max(folders_[f.Parent].Last, f.Last);
  }
  ring_.resize(kWindow);
  limit_ = kWindow;
  for (std::size_t t = 0; t < threads; ++t)
    workers_.emplace_back([this] { Work(); });
}

RenamePipeline::~RenamePipeline() {
  Quit();
}

bool RenamePipeline::Run() {
  try {
    Consume();
  } catch (...) {
    Quit();
    AccountBegun();
    throw;
  }
  Quit();
  return stopped_;
}

// On the executing thread: opens the folders whose steps come within the window and hands
// their files to the workers in the order of those files.
void RenamePipeline::Dispatch() {
  while (nextStart_ < starts_.size()) {
    const std::size_t at = starts_[nextStart_];
    // The step in hand always goes: after a stop, the folders up to the next file still
    // start, as they do on one thread.
    if (at != logged_ && (at >= Limit() || open_ >= kOpenAhead))
      break;
    const std::size_t i = steps_[at].Folder;
    Folder& f = folders_[i];
    const std::size_t parent = f.Parent;
    f.Fd = run_.OpenFolder(i, parent == kNone ? -1 : folders_[parent].Fd.Get());
    ++open_;
    ++nextStart_;
    {
      const std::lock_guard lock(mutex_);
      begun_ = std::max(begun_, at + 1);
    }
    if (f.Files > 0) {
      waiting_.push({f.FirstFile, i});
      if (run_.WaitsForEarlier(i))
        barriers_.push(f.FirstFile);
    }
  }
  // A folder's files go to the workers only once every folder whose start comes before
  // them is open, so the workers take the files in the run's order; those of a folder that
  // waits, and all after them, once every step before it is finished.
  while (!barriers_.empty() && barriers_.top() <= logged_)
    barriers_.pop();
  const std::size_t ready =
      std::min({Limit(), nextStart_ < starts_.size() ? starts_[nextStart_] : steps_.size(),
                barriers_.empty() ? steps_.size() : barriers_.top()});
  bool handed = false;
  {
    const std::lock_guard lock(mutex_);
    while (!waiting_.empty() && waiting_.top().first < ready) {
      queue_.push_back(waiting_.top().second);
      waiting_.pop();
      handed = true;
    }
  }
  if (handed)
    jobs_.notify_all();
}

std::size_t RenamePipeline::Limit() {
  const std::lock_guard lock(mutex_);
  return limit_;
}

void RenamePipeline::Work() {
  std::unique_lock lock(mutex_);
  while (true) {
    jobs_.wait(lock, [this] { return quit_ || !queue_.empty(); });
    if (quit_)
      return;
    const std::size_t i = queue_.front();
    queue_.pop_front();
    const int fd = folders_[i].Fd.Get();
    for (std::size_t k = 0; k < folders_[i].Files; ++k) {
      const std::size_t at = folders_[i].FirstFile + k;
      if (!quit_ && at >= limit_) {
        ++windowWaiters_;
        window_.wait(lock, [&] { return quit_ || at < limit_; });
        --windowWaiters_;
      }
      if (quit_)
        return;
      begun_ = std::max(begun_, at + 1);
      lock.unlock();
      Slot done;
      try {
        done.Result = run_.Attempt(i, steps_[at].File, fd);
      } catch (...) {
        done.Failure = std::current_exception();
      }
      done.Ready = true;
      lock.lock();
      ring_[at % kWindow] = std::move(done);
      if (awaited_ == at)
        taken_.notify_one();
    }
  }
}

// Takes the step's result once its worker has it.
RenamePipeline::Slot RenamePipeline::Take(std::size_t at) {
  std::unique_lock lock(mutex_);
  awaited_ = at;
  taken_.wait(lock, [&] { return ring_[at % kWindow].Ready; });
  awaited_ = kNone;
  return std::exchange(ring_[at % kWindow], Slot{});
}

void RenamePipeline::Consume() {
  for (logged_ = 0; logged_ < steps_.size(); ++logged_) {
    const Step step = steps_[logged_];
    if (step.File != kNone && !stopping_ && (stopped_ || run_.StopAsked())) {
      // Whatever was begun ahead is ended, and so is every step before it.
      const std::lock_guard lock(mutex_);
      stopping_ = true;
      limit_ = begun_;
      window_.notify_all();
    }
    // Stopped only when a file is left: a stop that finds every file begun ends nothing.
    if (stopping_ && logged_ >= Limit() && step.File != kNone) {
      stopped_ = true;
      break;
    }
    Dispatch();
    if (step.File == kNone) {
      run_.Started(step.Folder);
    } else {
      Slot done = Take(logged_);
      if (done.Failure)
        std::rethrow_exception(done.Failure);
      counted_ = logged_ + 1;  // Finished counts the file before it logs it
      run_.Finished(step.Folder, step.File, std::move(done.Result));
    }
    for (std::size_t i = step.Folder; i != kNone && folders_[i].Last == logged_;
         i = folders_[i].Parent) {
      folders_[i].Fd = platform::Descriptor();
      --open_;
    }
    // Workers waiting at the window's end are woken now and then, not at every step.
    const std::lock_guard lock(mutex_);
    if (!stopping_)
      limit_ = logged_ + 1 + kWindow;
    if (windowWaiters_ > 0 && logged_ % kWakeEvery == 0)
      window_.notify_all();
  }
}

// When a step fails, the renames already begun are still accounted for, so the journal's end
// never leaves a renamed file out.
void RenamePipeline::AccountBegun() {
  for (std::size_t at = counted_; at < begun_ && at < steps_.size(); ++at) {
    const Step step = steps_[at];
    if (step.File == kNone)
      continue;
    const Slot& slot = ring_[at % kWindow];
    run_.Abandoned(step.Folder, step.File, slot.Ready && slot.Result);
  }
}

void RenamePipeline::Quit() {
  {
    const std::lock_guard lock(mutex_);
    quit_ = true;
  }
  jobs_.notify_all();
  window_.notify_all();
  for (std::thread& worker : workers_) {
    if (worker.joinable())
      worker.join();
  }
}

}  // namespace corvane
