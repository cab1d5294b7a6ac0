// The pipeline on its own: its steps end in order however many threads rename, and a folder
// that waits for the earlier ones begins only once they are done.
#include "engine/RenamePipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace corvane::test {
namespace {

using Step = RenamePipeline::Step;

// Top folders with the given counts of files, each folder's start before its files.
std::vector<Step> StepsOf(const std::vector<std::size_t>& files) {
  std::vector<Step> steps;
  for (std::size_t f = 0; f < files.size(); ++f) {
    steps.push_back({f, RenamePipeline::kStart});
    for (std::size_t k = 0; k < files[f]; ++k)
      steps.push_back({f, k});
  }
  return steps;
}

class Recorder final : public RenameSteps {
 public:
  Recorder(std::vector<std::size_t> files, std::size_t waiting)
      : files_(std::move(files)), waiting_(waiting) {}

  platform::Descriptor OpenFolder(std::size_t, int) override { return platform::Descriptor(); }
  platform::RenameResult Attempt(std::size_t f, std::size_t k, int) override {
    if (f == waiting_ && k == 0)
      doneWhenWaitingBegan = earlierDone.load();
    std::this_thread::sleep_for(std::chrono::microseconds(f < waiting_ ? 300 : 50));
    if (f < waiting_)
      ++earlierDone;
    return {};
  }
  void Started(std::size_t f) override { ended.push_back({f, RenamePipeline::kStart}); }
  void Finished(std::size_t f, std::size_t k, platform::RenameResult) override {
    ended.push_back({f, k});
  }
  bool StopAsked() const override { return false; }
  void Abandoned(std::size_t, std::size_t, bool) override {}
  bool WaitsForEarlier(std::size_t f) const override { return f == waiting_; }

  std::atomic<std::size_t> earlierDone{0};  // renames of the folders before the one that waits
  std::size_t doneWhenWaitingBegan = 0;     // written by a worker, read once the pipeline is done
  std::vector<Step> ended;

 private:
  std::vector<std::size_t> files_;
  std::size_t waiting_;
};

TEST(RenamePipeline, AFolderThatWaitsBeginsOnceEveryEarlierStepIsDone) {
  const std::vector<std::size_t> files = {12, 30, 7, 20, 15};
  constexpr std::size_t kWaiting = 3;
  for (std::size_t threads : {1, 2, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    Recorder steps(files, kWaiting);
    const std::vector<Step> order = StepsOf(files);
    RenamePipeline pipeline(steps, std::vector<std::size_t>(files.size(), RenamePipeline::kStart),
                            order, threads);
    EXPECT_FALSE(pipeline.Run());
    ASSERT_EQ(steps.ended.size(), order.size());
    for (std::size_t at = 0; at < order.size(); ++at) {
      EXPECT_EQ(steps.ended[at].Folder, order[at].Folder) << "step " << at;
      EXPECT_EQ(steps.ended[at].File, order[at].File) << "step " << at;
    }
    EXPECT_EQ(steps.doneWhenWaitingBegan, 12u + 30 + 7);
  }
}

}  // namespace
}  // namespace corvane::test
