// The heap a plan holds, per file: the benchmark corpus in folders of 100, planned once,
// with the heap in use measured before and after (malloc's own count, so the figure is what
// the plan keeps, not what the allocator has taken from the system).
//   corvane_plan_heap_bench [--dir FOLDER] [--keep] [FILES...]   (default 100000)
// --keep leaves the corpus for another call with the same count.
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/Corpus.h"
#include "bench/Figures.h"
#include "engine/RunPlan.h"

namespace fs = std::filesystem;
using namespace corvane;

namespace {

std::size_t HeapInUse() {
  const struct mallinfo2 info = ::mallinfo2();
  return info.uordblks + info.hblkhd;
}

}  // namespace

int main(int argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  fs::path dir = tmp && *tmp ? tmp : "/tmp";
  bool keep = false;
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc)
      dir = argv[++i];
    else if (std::strcmp(argv[i], "--keep") == 0)
      keep = true;
    else
      counts.push_back(std::atoi(argv[i]));
  }
  if (counts.empty())
    counts = {100'000};
  std::printf("plan heap: %ld CPUs, sizeof(PlannedFile) %zu, sizeof(PlannedFolder) %zu\n",
              ::sysconf(_SC_NPROCESSORS_ONLN), sizeof(PlannedFile), sizeof(PlannedFolder));
  for (const int files : counts) {
    const fs::path root = dir / ("plan_heap_" + std::to_string(files));
    if (!fs::exists(root))
      bench::WriteCorpus(root, files, 100);
    ::malloc_trim(0);
    const std::size_t before = HeapInUse();
    const auto start = std::chrono::steady_clock::now();
    RunPlan plan = PlanRun(root.string() + "/", true, nullptr, bench::BenchOptions());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::size_t after = HeapInUse();
    std::printf("  %d files in %zu folders: planned in %.2f s, heap %.1f MB, %.1f bytes a file\n",
                files, plan.Folders.size(), seconds, double(after - before) / 1e6,
                double(after - before) / double(plan.FileCount ? plan.FileCount : 1));
    plan = RunPlan();
    if (!keep)
      fs::remove_all(root);
  }
  return 0;
}
