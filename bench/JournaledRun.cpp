// The run as the window does it (plan, journal, renames) and its undo, against the floor
// program, on fresh copies of the corpus; warm and cold cache, planning alone, peak memory and
// the journal's size.
//   corvane_journal_bench [--rounds N] [--dir FOLDER] [--only FIGURE]
// FIGURE: 10k, 100k, tree (10,000 in folders of 100), cold, plan, undo (10,000 in one folder,
// then in folders of 100), memory, begin (a run's begin beside a full journal), undo-memory (the
// peak of an undo of 100,000 and of 1,000,000 renames, on request only), or stick (the
// run of 3,000 in folders of 100 and its undo, the target bench/stick_run.sh uses on an exFAT
// image through FUSE). The corpus goes under FOLDER; the
// journal stays on the disk of $TMPDIR, beside the settings file.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/Corpus.h"
#include "bench/Figures.h"
#include "bench/floor.h"
#include "engine/ReadAhead.h"
#include "engine/RunExecute.h"
#include "engine/RunUndo.h"
#include "platform/Descriptor.h"

namespace fs = std::filesystem;
using namespace corvane;
using namespace corvane::bench;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kChildFlag = "--child-journaled-run";
constexpr const char* kUndoChildFlag = "--child-undo";

struct Shape {
  const char* Label;
  int Files;
  int PerFolder;  // 0: all in one folder
};

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// This program again with `args`, in a fresh process so that its peak memory is the figure's
// alone; what it used, once it has ended well.
rusage RunChild(std::initializer_list<const char*> args, const char* failure) {
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  std::vector<const char*> argv{self.c_str()};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execv(self.c_str(), const_cast<char* const*>(argv.data()));
    std::_Exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    throw std::runtime_error(failure);
  return usage;
}

std::string Folder(const fs::path& root) {
  return root.string() + "/";
}

// Empties the page cache, so that the next run reads from the disk; false when not allowed.
bool DropCaches() {
  ::sync();
  std::ofstream drop("/proc/sys/vm/drop_caches");
  drop << "3\n";
  drop.flush();
  return drop.good();
}

// Plan, journal and renames, with a log that keeps every line as the window's list does.
double JournaledRun(const fs::path& root, const std::string& journalPath, bool recursive) {
  std::vector<std::string> log;
  const LogSink sink = [&log](const std::string& line) { log.push_back(line); };
  const auto start = Clock::now();
  store::Journal journal = store::Journal::Open(journalPath);
  ExecuteRun(PlanRun(Folder(root), recursive, nullptr, BenchOptions()), 1, sink, &journal);
  return Seconds(start);
}

double FloorRun(const fs::path& root, bool recursive) {
  const auto start = Clock::now();
  if (floor_run(root.c_str(), recursive ? 1 : 0) < 0)
    throw std::runtime_error("floor run failed");
  return Seconds(start);
}

// The journal's folder: on the disk of $TMPDIR, also when the corpus is on a stick.
fs::path journalDir;
std::string JournalPath() {
  return (journalDir / "corvane.journal").string();
}

void CheckAllRenamed(const fs::path& root, const char* who) {
  if (const int left = CountUnrenamed(root); left != 0)
    throw std::runtime_error(std::string(who) + " left " + std::to_string(left) + " files");
}

// Where a journaled run's time goes: planning (the reads), then the execution with its journal.
void Phases(const Shape& shape, const fs::path& scratch, int rounds) {
  std::vector<double> plans, runs, floors;
  const fs::path root = scratch / "corpus";
  for (int round = 0; round < rounds; ++round) {
    fs::remove(JournalPath());
    WriteCorpus(root, shape.Files, shape.PerFolder);
    const auto start = Clock::now();
    store::Journal journal = store::Journal::Open(JournalPath());
    const RunPlan plan = PlanRun(Folder(root), shape.PerFolder > 0, nullptr, BenchOptions());
    plans.push_back(Seconds(start));
    const auto run = Clock::now();
    ExecuteRun(
        plan, 1, [](const std::string&) {}, &journal);
    runs.push_back(Seconds(run));
    CheckAllRenamed(root, "the engine");
    fs::remove_all(root);
    WriteCorpus(root, shape.Files, shape.PerFolder);
    floors.push_back(FloorRun(root, shape.PerFolder > 0));
    fs::remove_all(root);
  }
  std::printf(
      "\n%s: planning %.3f s, execution with journal %.3f s; floor %.3f s (medians of %d)\n",
      shape.Label, Median(plans), Median(runs), Median(floors), rounds);
}

// One timed run on a fresh corpus; the corpus goes afterwards.
double Fresh(bool engine, const Shape& shape, const fs::path& scratch, bool cold) {
  const fs::path root = scratch / "corpus";
  const std::string journal = JournalPath();
  fs::remove(journal);
  WriteCorpus(root, shape.Files, shape.PerFolder);
  if (cold && !DropCaches())
    throw std::runtime_error("cannot drop the page cache (needs root)");
  const double seconds = engine ? JournaledRun(root, journal, shape.PerFolder > 0)
                                : FloorRun(root, shape.PerFolder > 0);
  CheckAllRenamed(root, engine ? "the engine" : "the floor");
  fs::remove_all(root);
  return seconds;
}

void Compare(const Shape& shape, int rounds, const fs::path& scratch, bool cold, double limit) {
  std::printf("\n%s: %d files%s, %s cache, %d rounds\n", shape.Label, shape.Files,
              shape.PerFolder ? " in folders of 100" : " in one folder", cold ? "cold" : "warm",
              rounds);
  std::vector<double> ratios, engine, floor;
  for (int round = 1; round <= rounds; ++round) {
    const bool engineFirst = round % 2 == 1;  // drift in the machine favours neither
    double e = 0, f = 0;
    if (engineFirst) {
      e = Fresh(true, shape, scratch, cold);
      f = Fresh(false, shape, scratch, cold);
    } else {
      f = Fresh(false, shape, scratch, cold);
      e = Fresh(true, shape, scratch, cold);
    }
    ratios.push_back(e / f);
    engine.push_back(e);
    floor.push_back(f);
    std::printf("  round %d: journaled run %.3f s, floor %.3f s, ratio %.3f\n", round, e, f,
                ratios.back());
    std::fflush(stdout);
  }
  const double ratio = Median(ratios);
  std::printf("  median: journaled run %.3f s, floor %.3f s, ratio %.3f (target <= %.2f: %s)\n",
              Median(engine), Median(floor), ratio, limit, ratio <= limit ? "met" : "MISSED");
}

void PlanningAlone(const fs::path& scratch, int rounds) {
  const fs::path root = scratch / "corpus";
  WriteCorpus(root, 10'000, 0);
  std::vector<double> times;
  for (int round = 0; round <= rounds; ++round) {
    const auto start = Clock::now();
    const RunPlan plan = PlanRun(Folder(root), false, nullptr, BenchOptions());
    if (round > 0)  // the first warms the cache and the collator
      times.push_back(Seconds(start));
    if (plan.Count(PlannedOutcome::Renamed) != 10'000)
      throw std::runtime_error("the plan does not rename every file");
  }
  fs::remove_all(root);
  const double median = Median(times);
  std::printf(
      "\nplanning alone (a preview), 10000 files in one folder, warm: %.3f s "
      "(target < 0.3 s: %s)\n",
      median, median < 0.3 ? "met" : "MISSED");
}

// The floor of an undo: the same renames back, newest first, and nothing else. Where the file
// system lacks no-replace renames (a stick through FUSE), plain renames from the first refusal.
double FloorRenamesBack(const store::JournalRun& run) {
  const auto start = Clock::now();
  bool plain = false;
  for (std::size_t f = run.Folders.size(); f-- > 0;) {
    const store::JournalFolder& folder = run.Folders[f];
    const platform::Descriptor fd(
        ::open(store::FolderPath(run, f).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (auto pair = folder.Pairs.rbegin(); pair != folder.Pairs.rend(); ++pair) {
      const char* from = pair->New.data();  // followed by a NUL
      const char* to = pair->Old.data();
      if (!plain && ::renameat2(fd.Get(), from, fd.Get(), to, RENAME_NOREPLACE) == 0)
        continue;
      if (!plain && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        throw std::runtime_error("floor rename failed");
      plain = true;
      if (::renameat(fd.Get(), from, fd.Get(), to) != 0)
        throw std::runtime_error("floor rename failed");
    }
  }
  return Seconds(start);
}

void UndoAgainstFloor(const Shape& shape, const fs::path& scratch, int rounds, double limit) {
  std::printf("\nundo of a %d-file run%s, warm, %d rounds\n", shape.Files,
              shape.PerFolder ? " in folders of 100" : " in one folder", rounds);
  const fs::path root = scratch / "corpus";
  const std::string journalPath = JournalPath();
  std::vector<double> ratios, undos, floors;
  for (int round = 1; round <= rounds; ++round) {
    double times[2] = {0, 0};  // engine, floor
    for (int k = 0; k < 2; ++k) {
      const bool engine = (k == 0) == (round % 2 == 1);
      fs::remove(journalPath);
      WriteCorpus(root, shape.Files, shape.PerFolder);
      JournaledRun(root, journalPath, shape.PerFolder > 0);
      store::Journal journal = store::Journal::Open(journalPath);
      // What the setup left unwritten would otherwise be written during either timed part.
      ::sync();
      if (engine) {
        const auto start = Clock::now();
        const std::optional<UndoSummary> u = UndoLastRun(journal, 1, [](const std::string&) {});
        times[0] = Seconds(start);
        if (!u || u->Undone != static_cast<std::size_t>(shape.Files))
          throw std::runtime_error("undo did not take every file back");
      } else {
        times[1] = FloorRenamesBack(journal.Runs().back());
      }
      fs::remove_all(root);
    }
    ratios.push_back(times[0] / times[1]);
    undos.push_back(times[0]);
    floors.push_back(times[1]);
    std::printf("  round %d: undo %.3f s, floor renames only %.3f s, ratio %.3f\n", round, times[0],
                times[1], ratios.back());
    std::fflush(stdout);
  }
  const double ratio = Median(ratios);
  std::printf("  median: undo %.3f s, floor %.3f s, ratio %.3f (target <= %.2f: %s)\n",
              Median(undos), Median(floors), ratio, limit, ratio <= limit ? "met" : "MISSED");
}

// A journaled run of 100,000 files in folders of 100 in a fresh process: its peak memory and
// the journal it leaves.
void MemoryAndJournal(const fs::path& scratch) {
  const fs::path root = scratch / "corpus";
  const std::string journalPath = JournalPath();
  fs::remove(journalPath);
  WriteCorpus(root, 100'000, 100);
  const rusage usage =
      RunChild({kChildFlag, root.c_str(), journalPath.c_str()}, "the journaled child run failed");
  CheckAllRenamed(root, "the journaled child run");
  const double mb = usage.ru_maxrss * 1024.0 / 1e6;
  const double journalMb = fs::file_size(journalPath) / 1e6;
  fs::remove_all(root);
  std::printf(
      "\n100000 files in folders of 100: peak memory (max RSS) %.1f MB (target < 50 MB: "
      "%s); journal %.1f MB on disk (target < 20 MB: %s)\n",
      mb, mb < 50 ? "met" : "MISSED", journalMb, journalMb < 20 ? "met" : "MISSED");
}

// Begins a run of `pairs` renames in one folder, its records given as a run gives them.
std::uint64_t BeginRecords(store::Journal& journal, int run, int pairs) {
  return journal.Begin(std::size_t(pairs), [&](store::JournalWriter& writer) {
    writer.Folder("/music/album " + std::to_string(run) + "/");
    for (int i = 0; i < pairs; ++i)
      writer.Pair("track" + std::to_string(i) + ".mp3",
                  std::to_string(i + 1) + " - Artist - Title " + std::to_string(i) + ".mp3", false,
                  {1, std::uint64_t(i + 1)});
  });
}

// Fills the journal with `runs` finished runs of `pairs` renames each.
void Fill(const std::string& journalPath, int runs, int pairs) {
  store::Journal journal = store::Journal::Open(journalPath);
  for (int run = 0; run < runs; ++run)
    journal.End(BeginRecords(journal, run, pairs), store::RunEnd::Finished,
                static_cast<std::size_t>(pairs), {});
}

// A run's begin (its records written and synced before the first rename) and its end, beside
// an empty journal and beside a full one of 20 runs of 100,000 renames; the journal is opened
// beforehand, as the window opens it at start. The runs that follow the full journal's
// first one also show the rewrite that drops old runs, once they make up half the file.
void BeginBesideAFullJournal(const fs::path& scratch, int rounds) {
  constexpr int kPairs = 10'000;
  std::printf("\na run's begin (%d renames, records synced), %d rounds\n", kPairs, rounds);
  const std::string journalPath = (scratch / "corvane.journal").string();
  std::vector<double> empty, full;
  double fullMb = 0;
  for (int round = 1; round <= rounds; ++round) {
    for (int k = 0; k < 2; ++k) {
      const bool beside = (k == 0) == (round % 2 == 1);
      fs::remove(journalPath);
      if (beside) {
        Fill(journalPath, static_cast<int>(store::kJournalRuns), 100'000);
        fullMb = fs::file_size(journalPath) / 1e6;
      }
      store::Journal journal = store::Journal::Open(journalPath);
      ::sync();
      const auto start = Clock::now();
      const std::uint64_t id = BeginRecords(journal, 99, kPairs);
      const double begin = Seconds(start);
      journal.End(id, store::RunEnd::Finished, kPairs, {});
      (beside ? full : empty).push_back(begin);
    }
    std::printf(
        "  round %d: beside an empty journal %.1f ms, beside a full one (%.0f MB) %.1f ms\n", round,
        empty.back() * 1e3, fullMb, full.back() * 1e3);
  }
  const double gap = (Median(full) - Median(empty)) * 1e3;
  std::printf(
      "  median: empty %.1f ms, full %.1f ms, difference %.1f ms (target within 10 ms: %s)\n",
      Median(empty) * 1e3, Median(full) * 1e3, gap, gap <= 10 ? "met" : "MISSED");
  // The runs after it, each begun and ended; the first end beside the full journal (in the
  // last round, untimed) rewrote it without the runs beyond the last 20.
  store::Journal journal = store::Journal::Open(journalPath);
  double slowest = 0, total = 0;
  const int more = static_cast<int>(store::kJournalRuns) + 1;
  for (int run = 0; run < more; ++run) {
    const auto start = Clock::now();
    journal.End(BeginRecords(journal, run, kPairs), store::RunEnd::Finished, kPairs, {});
    const double took = Seconds(start);
    slowest = std::max(slowest, took);
    total += took;
  }
  std::printf(
      "  %d more runs begun and ended beside it: mean %.1f ms, slowest %.1f ms; journal now %.0f "
      "MB\n",
      more, total / more * 1e3, slowest * 1e3, fs::file_size(journalPath) / 1e6);
}

// A finished run of `pairs` renames in folders of 100 under `root`, which does not exist: its
// undo reads the whole run back and tries every pair, and each fails at once, so that the
// figure is the undo's own memory and no corpus of a million files has to be written.
void WriteAbsentRun(const std::string& journalPath, const fs::path& root, int pairs) {
  store::Journal journal = store::Journal::Open(journalPath);
  const std::uint64_t id = journal.Begin(std::size_t(pairs), [&](store::JournalWriter& writer) {
    for (int i = 0; i < pairs; ++i) {
      if (i % 100 == 0)
        writer.Folder(Folder(root / ("Artist " + std::to_string(i / 100))));
      const std::string title =
          "Artist " + std::to_string(i / 100) + " - Song " + std::to_string(i);
      writer.Pair(title + " (old).mp3", std::to_string(i % 100 + 1) + " - " + title + ".mp3", false,
                  {1, std::uint64_t(i + 1)});
    }
  });
  journal.End(id, store::RunEnd::Finished, std::size_t(pairs), {});
}

// The last run's undo in a fresh process, its log dropped: its peak memory (max RSS).
void UndoMemory(const fs::path& scratch, const fs::path& journals) {
  for (const int pairs : {100'000, 1'000'000}) {
    const std::string journalPath = (journals / "undo-memory.journal").string();
    fs::remove(journalPath);
    WriteAbsentRun(journalPath, scratch / "absent", pairs);
    const double journalMb = fs::file_size(journalPath) / 1e6;
    const auto start = Clock::now();
    const rusage usage = RunChild({kUndoChildFlag, journalPath.c_str()}, "the undo child failed");
    std::printf(
        "\nundo of %d renames (folders of 100, all absent): peak memory (max RSS) %.1f MB, "
        "%.2f s; journal %.1f MB\n",
        pairs, usage.ru_maxrss * 1024.0 / 1e6, Seconds(start), journalMb);
    fs::remove(journalPath);
  }
}

struct Args {
  fs::path Scratch;
  fs::path Journals;
  int Rounds = 5;
  std::string Only;  // empty: every figure

  bool Wants(const char* figure) const { return Only.empty() || Only == figure; }
};

Args ParseArgs(int argc, char** argv) {
  Args args;
  const char* tmp = std::getenv("TMPDIR");
  const fs::path tmpDir = tmp && *tmp ? tmp : "/tmp";
  fs::path base = tmpDir;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
      args.Rounds = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc)
      base = argv[++i];
    else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
      args.Only = argv[++i];
    else
      throw std::runtime_error(
          std::string("usage: ") + argv[0] +
          " [--rounds N] [--dir FOLDER] "
          "[--only 10k|100k|tree|cold|plan|undo|memory|begin|undo-memory|stick]");
  }
  args.Scratch = base / ("corvane-journal-bench-" + std::to_string(::getpid()));
  args.Journals = tmpDir / ("corvane-journal-bench-journal-" + std::to_string(::getpid()));
  return args;
}

void Run(const Args& args) {
  struct Remove {
    fs::path path;
    ~Remove() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  };
  if (!fs::create_directories(args.Scratch))
    throw std::runtime_error("scratch folder exists already: " + args.Scratch.string());
  const Remove remove{args.Scratch};
  if (!fs::create_directories(args.Journals))
    throw std::runtime_error("journal folder exists already: " + args.Journals.string());
  const Remove removeJournals{args.Journals};
  journalDir = args.Journals;
  std::printf("journaled runs: %u cores, %zu read-ahead threads; scratch folder %s\n",
              std::thread::hardware_concurrency(), DefaultReadThreads(), args.Scratch.c_str());
  Fresh(true, {"warm-up", 200, 0}, args.Scratch, false);
  Fresh(false, {"warm-up", 200, 0}, args.Scratch, false);
  if (args.Wants("10k"))
    Compare({"10k", 10'000, 0}, args.Rounds, args.Scratch, false, 1.0);
  if (args.Wants("100k"))
    Compare({"100k", 100'000, 100}, args.Rounds, args.Scratch, false, 1.0);
  if (args.Wants("tree"))
    Compare({"10k tree", 10'000, 100}, args.Rounds, args.Scratch, false, 0.7);
  if (args.Wants("cold") && DropCaches())
    Compare({"10k cold", 10'000, 100}, args.Rounds, args.Scratch, true, 0.35);
  else if (args.Wants("cold"))
    std::printf("\ncold cache: skipped, the page cache cannot be dropped here (needs root)\n");
  if (args.Wants("plan"))
    PlanningAlone(args.Scratch, args.Rounds);
  if (args.Wants("undo")) {
    UndoAgainstFloor({"undo", 10'000, 0}, args.Scratch, args.Rounds, 1.2);
    UndoAgainstFloor({"undo tree", 10'000, 100}, args.Scratch, args.Rounds, 1.2);
  }
  if (args.Wants("memory"))
    MemoryAndJournal(args.Scratch);
  if (args.Wants("begin"))
    BeginBesideAFullJournal(args.Journals, args.Rounds);
  if (args.Only == "phases")
    Phases({"10k tree", 10'000, 100}, args.Scratch, args.Rounds);
  if (args.Only == "undo-memory")
    UndoMemory(args.Scratch, args.Journals);
  // Only on request: it means something on a stick's file system alone.
  if (args.Only == "stick") {
    Compare({"3k stick", 3'000, 100}, args.Rounds, args.Scratch, false, 1.2);
    UndoAgainstFloor({"3k stick undo", 3'000, 100}, args.Scratch, args.Rounds, 1.2);
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 4 && std::strcmp(argv[1], kChildFlag) == 0) {
      JournaledRun(argv[2], argv[3], true);
      return 0;
    }
    // The undo of a run whose folders are absent: every pair fails.
    if (argc == 3 && std::strcmp(argv[1], kUndoChildFlag) == 0) {
      store::Journal journal = store::Journal::Open(argv[2]);
      const std::optional<UndoSummary> u = UndoLastRun(journal, 1, [](const std::string&) {});
      return u && u->Undone == 0 && u->Failed == journal.PairCount(0) ? 0 : 1;
    }
    // The last run's undo alone, for counting its system calls by hand.
    if (argc == 3 && std::strcmp(argv[1], "--undo-last") == 0) {
      store::Journal journal = store::Journal::Open(argv[2]);
      const std::optional<UndoSummary> u = UndoLastRun(journal, 1, [](const std::string&) {});
      std::printf("undone %zu, failed %zu\n", u ? u->Undone : 0, u ? u->Failed : 0);
      return u && u->Failed == 0 ? 0 : 1;
    }
    // A journal of one run whose folders are absent, for a heap profile of --child-undo.
    if (argc == 5 && std::strcmp(argv[1], "--write-absent-run") == 0) {
      WriteAbsentRun(argv[2], argv[3], std::atoi(argv[4]));
      return 0;
    }
    // A corpus alone, for counting a run's system calls by hand (strace -c -f).
    if (argc == 5 && std::strcmp(argv[1], "--write-corpus") == 0) {
      WriteCorpus(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
      return 0;
    }
    Run(ParseArgs(argc, argv));
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
