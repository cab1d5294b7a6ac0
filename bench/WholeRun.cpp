// Times whole folder runs of the engine against the floor program, round by round, on fresh
// copies of the corpus, and measures the peak memory of a large engine run.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/Corpus.h"
#include "bench/Figures.h"
#include "bench/Runs.h"

namespace fs = std::filesystem;
using namespace corvane::bench;

namespace {

// One corpus size to measure. PerFolder goes to WriteCorpus and also decides how the run walks:
// above zero makes it recursive, so {"100k", 100'000, 100} is run as a tree and {"10k", 10'000, 0}
// as a single folder.
struct Shape {
  const char* Label;
  int Files;
  int PerFolder;  // 0: all in one folder
};

// Scratch has no default here; ParseArgs fills it in before it looks at the options.
struct Args {
  fs::path Scratch;
  int Rounds = 5;
};

// The scratch folder goes away with its contents on every path.
class Scratch {
 public:
  // create_directories returns false for a folder that is already there. Throwing then matters
  // because the destructor deletes everything under path_: a constructor that throws gets no
  // destructor call, so a folder from elsewhere keeps its contents.
  explicit Scratch(fs::path path) : path_(std::move(path)) {
    if (!fs::create_directories(path_))
      throw std::runtime_error("scratch folder exists already: " + path_.string());
  }
  ~Scratch() {
    // The error_code overload reports failure without throwing; an exception from a destructor,
    // perhaps while another one unwinds, would end the program.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // A copy would delete the folder while the other object still uses it.
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// A fresh corpus, one run over it, a check that every file was renamed, and the corpus gone.
RunResult FreshRun(Runner runner, const Shape& shape, const fs::path& scratch) {
  const fs::path root = scratch / "corpus";
  WriteCorpus(root, shape.Files, shape.PerFolder);
  const RunResult result = RunOnce(runner, root.string(), shape.PerFolder > 0);
  // Must come before the removal below, as it looks at the files on disk.
  const int left = CountUnrenamed(root);
  // Removed before the check, so the name "corpus" is free for the next call, which uses the same
  // path.
  fs::remove_all(root);
  // The runner's own count and the state of the disk must both agree with the shape; a run that
  // skipped files would otherwise show up as a fast one.
  if (result.Renamed != shape.Files || left != 0)
    throw std::runtime_error(std::string(RunnerName(runner)) + " renamed " +
                             std::to_string(result.Renamed) + " of " + std::to_string(shape.Files) +
                             " files, " + std::to_string(left) + " left unrenamed");
  return result;
}

// Medians over the rounds, with the times divided by the file count so that 10k and 100k files can
// be compared.
struct SizeFigures {
  double MedianRatio = 0;
  double EngineMicrosPerFile = 0;
  double FloorMicrosPerFile = 0;
};

SizeFigures CompareAt(const Shape& shape, const Args& args, const fs::path& scratch) {
  std::printf("\n%s: %d files%s, %d rounds\n", shape.Label, shape.Files,
              shape.PerFolder ? " in folders of 100" : " in one folder", args.Rounds);
  std::vector<double> ratios, engine, floor;
  for (int round = 1; round <= args.Rounds; ++round) {
    // Alternate which goes first, so drift in the machine's state favours neither.
    const bool engineFirst = round % 2 == 1;
    RunResult e, f;
    if (engineFirst) {
      e = FreshRun(Runner::Engine, shape, scratch);
      f = FreshRun(Runner::Floor, shape, scratch);
    } else {
      f = FreshRun(Runner::Floor, shape, scratch);
      e = FreshRun(Runner::Engine, shape, scratch);
    }
    // The ratio is taken within a round, whose two runs lie close together in time, and the median
    // comes later. 1.2 s against 1.0 s gives 1.200; above 1 means the engine was slower.
    ratios.push_back(e.Seconds / f.Seconds);
    engine.push_back(e.Seconds);
    floor.push_back(f.Seconds);
    std::printf(
        "  round %d: engine %8.0f files/s (%.3f s)  floor %8.0f files/s (%.3f s)  "
        "ratio %.3f\n",
        round, shape.Files / e.Seconds, e.Seconds, shape.Files / f.Seconds, f.Seconds,
        ratios.back());
    std::fflush(stdout);
  }
  SizeFigures figures;
  figures.MedianRatio = Median(ratios);
  // A median of 0.5 s over 10,000 files gives 50 us per file; the line printed below turns that
  // back into 1e6 / 50 = 20,000 files/s.
  figures.EngineMicrosPerFile = Median(engine) * 1e6 / shape.Files;
  figures.FloorMicrosPerFile = Median(floor) * 1e6 / shape.Files;
  std::printf(
      "  median: engine %.0f files/s, floor %.0f files/s, ratio %.3f (target <= 1.30: %s)\n",
      1e6 / figures.EngineMicrosPerFile, 1e6 / figures.FloorMicrosPerFile, figures.MedianRatio,
      figures.MedianRatio <= 1.30 ? "met" : "MISSED");
  return figures;
}

// Peak resident size is a high-water mark for a whole process, so the run gets a child of its own
// and the earlier timed runs don't count. /proc/self/exe names this program whatever argv[0] says,
// and the child then enters through MaybeRunChild in main.
long PeakRssOf(const Shape& shape, const fs::path& scratch) {
  const fs::path root = scratch / "corpus";
  WriteCorpus(root, shape.Files, shape.PerFolder);
  const long kib = PeakRssKiB(fs::read_symlink("/proc/self/exe").string(), Runner::Engine,
                              root.string(), shape.PerFolder > 0);
  const int left = CountUnrenamed(root);
  fs::remove_all(root);
  if (left != 0)
    throw std::runtime_error("the engine child left " + std::to_string(left) + " files");
  return kib;
}

Args ParseArgs(int argc, char** argv) {
  Args args;
  const char* tmp = std::getenv("TMPDIR");
  // The process id keeps the folders of two benchmarks running at once apart. An empty TMPDIR
  // counts as unset.
  args.Scratch =
      fs::path(tmp && *tmp ? tmp : "/tmp") / ("corvane-bench-" + std::to_string(::getpid()));
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      // atoi gives 0 for text that is no number; the lower bound of 1 means Median gets at least
      // one value. A trailing --rounds without a value falls through to the usage error.
      args.Rounds = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) {
      args.Scratch = fs::path(argv[++i]) / ("corvane-bench-" + std::to_string(::getpid()));
    } else {
      throw std::runtime_error(std::string("usage: ") + argv[0] + " [--rounds N] [--dir FOLDER]");
    }
  }
  return args;
}

void Run(const Args& args) {
  // Declared before any run, so the folder outlives them all and goes away when one throws.
  const Scratch scratch(args.Scratch);
  std::printf("scratch folder: %s\n", scratch.Path().c_str());
  // An untimed round first: the collator, the code page tables and the allocator warm up.
  const Shape warmUp{"warm-up", 200, 0};
  FreshRun(Runner::Engine, warmUp, scratch.Path());
  FreshRun(Runner::Floor, warmUp, scratch.Path());

  const Shape flat{"10k", 10'000, 0};
  const Shape tree{"100k", 100'000, 100};
  const SizeFigures small = CompareAt(flat, args, scratch.Path());
  const SizeFigures large = CompareAt(tree, args, scratch.Path());
  std::printf(
      "\nper-file cost: engine %.1f us at 10k, %.1f us at 100k (x%.2f); "
      "floor %.1f us, %.1f us (x%.2f)\n",
      small.EngineMicrosPerFile, large.EngineMicrosPerFile,
      large.EngineMicrosPerFile / small.EngineMicrosPerFile, small.FloorMicrosPerFile,
      large.FloorMicrosPerFile, large.FloorMicrosPerFile / small.FloorMicrosPerFile);

  const long smallKib = PeakRssOf(flat, scratch.Path());
  const long largeKib = PeakRssOf(tree, scratch.Path());
  // The child's figure is in KiB and the target in decimal megabytes: 48,000 KiB is 49.152 MB and
  // meets it.
  const double largeMb = largeKib * 1024.0 / 1e6;
  std::printf(
      "peak memory (max RSS) of an engine run: %.1f MB at 10k, %.1f MB at 100k "
      "(target < 50 MB: %s)\n",
      smallKib * 1024.0 / 1e6, largeMb, largeMb < 50 ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come before ParseArgs, which would reject a child's arguments as a usage error.
  if (const int code = MaybeRunChild(argc, argv); code >= 0)
    return code;
  try {
    Run(ParseArgs(argc, argv));
    // A missed target is just printed; the exit code is 1 when something threw.
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
