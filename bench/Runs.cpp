/*
 * Times one renaming run by the engine or the floor program, and measures a run's peak memory in a
 * child process. RunOnce works in the calling process; PeakRssKiB starts a program again with a
 * flag, and MaybeRunChild recognises that flag and calls RunOnce there. A program that measures
 * itself must therefore hand its arguments to MaybeRunChild before reading them as its own.
 */
#include "bench/Runs.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "bench/Figures.h"
#include "bench/floor.h"
#include "engine/FolderRun.h"
#include "engine/TextTable.h"

namespace corvane::bench {

namespace {

constexpr const char* kChildFlag = "--child-run";

long CountRenamed(const std::vector<std::string>& log) {
  // Language 1 is the one BenchOptions sets; with another, renamed lines could begin differently
  // and go uncounted.
  const std::string& renamed = Text(1, TxtRenamed);
  long count = 0;
  for (const std::string& line : log)
    count += line.starts_with(renamed) ? 1 : 0;
  return count;
}

}  // namespace

const char* RunnerName(Runner runner) {
  return runner == Runner::Engine ? "engine" : "floor";
}

RunResult RunOnce(Runner runner, const std::string& folder, bool recursive) {
  using Clock = std::chrono::steady_clock;
  RunResult result;
  if (runner == Runner::Floor) {
    const auto start = Clock::now();
    result.Renamed = floor_run(folder.c_str(), recursive ? 1 : 0);
    result.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (result.Renamed < 0)
      throw std::runtime_error("floor run failed: " + std::string(std::strerror(errno)));
    return result;
  }
  std::vector<std::string> log;
  const NamingOptions options = BenchOptions();
  const LogSink sink = [&log](const std::string& line) { log.push_back(line); };
  const std::string path = folder.ends_with('/') ? folder : folder + "/";
  const auto start = Clock::now();
  ProcessFolder(path, recursive, nullptr, options, sink);
  // The clock stops before the log is counted, but collecting the lines is part of the time.
  result.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
  result.Renamed = CountRenamed(log);
  return result;
}

long PeakRssKiB(const std::string& self, Runner runner, const std::string& folder, bool recursive) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0)
    throw std::runtime_error("fork failed");
  if (pid == 0) {
    // A fresh image, so the figure holds nothing of the parent's memory.
    const char* argv[] = {self.c_str(),          kChildFlag, RunnerName(runner), folder.c_str(),
                          recursive ? "1" : "0", nullptr};
    ::execv(self.c_str(), const_cast<char* const*>(argv));
    // Reached only when execv fails; the non-zero status makes the parent throw.
    std::_Exit(127);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid)
    throw std::runtime_error("wait4 failed");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(std::string("the ") + RunnerName(runner) + " child run failed");
  // The usage is that of this one child; Linux gives ru_maxrss in KiB.
  return usage.ru_maxrss;
}

int MaybeRunChild(int argc, char** argv) {
  // -1 means an ordinary start; 0 or 1 is the exit status for the child.
  if (argc != 5 || std::strcmp(argv[1], kChildFlag) != 0)
    return -1;
  const Runner runner = std::strcmp(argv[2], "engine") == 0 ? Runner::Engine : Runner::Floor;
  try {
    const RunResult result = RunOnce(runner, argv[3], std::strcmp(argv[4], "1") == 0);
    // A run that renamed nothing counts as failed, so PeakRssKiB throws for an empty folder too.
    return result.Renamed > 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}

}  // namespace corvane::bench
