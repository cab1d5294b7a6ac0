// The heap a plan holds, per file: the benchmark corpus in folders of 100, planned once,
// with the heap in use measured before and after (malloc's own count, so the figure is what
// the plan keeps, not what the allocator has taken from the system).
//   corvane_plan_heap_bench [--dir FOLDER] [--keep | --run] [FILES...]   (default 100000)
// --keep leaves the corpus for another call with the same count. --run then runs the plan,
// its log kept in memory, once keeping the plan and once handing it over (each on a fresh
// corpus), with the heap's peak during the run sampled every millisecond.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/Corpus.h"
#include "bench/Figures.h"
#include "engine/RunExecute.h"
#include "engine/RunPlan.h"
#include "platform/FreedMemory.h"

namespace fs = std::filesystem;
using namespace corvane;

namespace {

// The heap's peak above `base` while `work` runs.
template <class Work>
std::size_t PeakDuring(std::size_t base, Work&& work) {
  std::atomic<bool> done{false};
  std::size_t peak = 0;
  std::thread sampler([&] {
    while (!done.load()) {
      peak = std::max(peak, bench::HeapInUse());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  work();
  done = true;
  sampler.join();
  return std::max(peak, bench::HeapInUse()) - base;
}

void RunFigure(const fs::path& dir, int files, bool handOver) {
  const fs::path root = dir / ("plan_run_" + std::to_string(files));
  fs::remove_all(root);
  bench::WriteCorpus(root, files, 100);
  platform::ReturnFreedMemory();
  const std::size_t before = bench::HeapInUse();
  RunPlan plan = PlanRun(root.string() + "/", true, nullptr, bench::BenchOptions());
  const std::size_t planned = bench::HeapInUse() - before;
  std::vector<std::string> lines;  // the log, kept as a window keeps it
  std::size_t logBytes = 0;
  const LogSink log = [&](const std::string& line) {
    logBytes += line.size();
    lines.push_back(line);
  };
  RunSummary summary;
  const std::size_t peak = PeakDuring(before, [&] {
    summary =
        handOver ? ExecuteRun(std::move(plan), 1, log) : ExecuteRun(std::as_const(plan), 1, log);
  });
  std::printf(
      "  %d files, plan %s: plan %.1f MB, heap at most %.1f MB during the run, %zu "
      "lines (%.1f MB of text) after it\n",
      files, handOver ? "handed over" : "kept", double(planned) / 1e6, double(peak) / 1e6,
      lines.size(), double(logBytes) / 1e6);
  if (summary.Renamed != std::size_t(files))
    std::printf("  (only %zu renamed)\n", summary.Renamed);
  fs::remove_all(root);
}

}  // namespace

int main(int argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  fs::path dir = tmp && *tmp ? tmp : "/tmp";
  bool keep = false, run = false;
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc)
      dir = argv[++i];
    else if (std::strcmp(argv[i], "--keep") == 0)
      keep = true;
    else if (std::strcmp(argv[i], "--run") == 0)
      run = true;
    else
      counts.push_back(std::atoi(argv[i]));
  }
  if (counts.empty())
    counts = {100'000};
  std::printf("plan heap: %ld CPUs, sizeof(PlannedFile) %zu, sizeof(PlannedFolder) %zu\n",
              ::sysconf(_SC_NPROCESSORS_ONLN), sizeof(PlannedFile), sizeof(PlannedFolder));
  for (const int files : counts) {
    if (run) {
      RunFigure(dir, files, false);
      RunFigure(dir, files, true);
      continue;
    }
    const fs::path root = dir / ("plan_heap_" + std::to_string(files));
    if (!fs::exists(root))
      bench::WriteCorpus(root, files, 100);
    platform::ReturnFreedMemory();
    const std::size_t before = bench::HeapInUse();
    const auto start = std::chrono::steady_clock::now();
    RunPlan plan = PlanRun(root.string() + "/", true, nullptr, bench::BenchOptions());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::size_t after = bench::HeapInUse();
    std::printf("  %d files in %zu folders: planned in %.2f s, heap %.1f MB, %.1f bytes a file\n",
                files, plan.Folders.size(), seconds, double(after - before) / 1e6,
                double(after - before) / double(plan.FileCount ? plan.FileCount : 1));
    plan = RunPlan();
    if (!keep)
      fs::remove_all(root);
  }
  return 0;
}
