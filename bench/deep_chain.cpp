// A chain of nested folders planned and run by the engine, timed, with the run's peak memory,
// at 20,000 and 100,000 levels (or the depths given). Each run happens in a fresh process, so
// the figure holds nothing else.
//   corvane_deep_chain_bench [--dir FOLDER] [--every N] [--journal] [DEPTH...]
// A file sits at every N-th level (default 1000) and at the deepest; --journal records the run
// in a journal beside the chain, as the window does.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/Figures.h"
#include "engine/RunExecute.h"
#include "platform/Descriptor.h"
#include "tests/support/Id3Fixture.h"

namespace fs = std::filesystem;
using namespace corvane;
using Clock = std::chrono::steady_clock;
using platform::Descriptor;

namespace {

constexpr int kOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

void Make(const fs::path& top, int depth, int every) {
  Descriptor at(::open(top.c_str(), kOpenFlags));
  for (int i = 1; i <= depth; ++i) {
    if (::mkdirat(at.Get(), "d", 0755) != 0)
      throw std::runtime_error("mkdir failed at level " + std::to_string(i));
    at = Descriptor(::openat(at.Get(), "d", kOpenFlags));
    if (i % every == 0 || i == depth) {
      const test::Bytes bytes =
          test::Concat({test::Audio(200), test::Id3v1("T" + std::to_string(i), "A")});
      const Descriptor fd(::openat(at.Get(), "x.mp3", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
      if (::write(fd.Get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("write failed");
    }
  }
}

// Moves every level up to the top, so the top can be removed by path.
void Flatten(const fs::path& top) {
  const Descriptor root(::open(top.c_str(), kOpenFlags));
  Descriptor at(::openat(root.Get(), "d", kOpenFlags));
  for (int i = 2; at.Get() >= 0; ++i) {
    const std::string flat = "flat" + std::to_string(i);
    if (::renameat(at.Get(), "d", root.Get(), flat.c_str()) != 0)
      break;
    at = Descriptor(::openat(root.Get(), flat.c_str(), kOpenFlags));
  }
}

// The child: plans and runs the chain, prints its times and line count.
int Child(const std::string& top, const char* journalPath) {
  NamingOptions options;
  options.Language = 1;
  std::size_t lines = 0, bytes = 0;
  const LogSink sink = [&](const std::string& line) {
    ++lines;
    bytes += line.size();
  };
  const auto start = Clock::now();
  const RunPlan plan = PlanRun(top + "/", true, nullptr, options);
  const auto planned = Clock::now();
  std::optional<store::Journal> journal;
  if (journalPath)
    journal = store::Journal::Open(journalPath);
  const RunSummary summary = ExecuteRun(plan, 1, sink, journal ? &*journal : nullptr);
  const auto done = Clock::now();
  std::printf("%zu %zu %zu %zu %.3f %.3f\n", plan.Folders.size(), summary.Renamed, lines, bytes,
              std::chrono::duration<double>(planned - start).count(),
              std::chrono::duration<double>(done - planned).count());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--child") == 0)
    return Child(argv[2], argc >= 4 ? argv[3] : nullptr);
  try {
    const char* tmp = std::getenv("TMPDIR");
    fs::path dir = tmp && *tmp ? tmp : "/tmp";
    int every = 1000;
    bool journaled = false;
    std::vector<int> depths;
    for (int i = 1; i < argc; ++i) {
      if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc)
        dir = argv[++i];
      else if (std::strcmp(argv[i], "--every") == 0 && i + 1 < argc)
        every = std::max(1, std::atoi(argv[++i]));
      else if (std::strcmp(argv[i], "--journal") == 0)
        journaled = true;
      else
        depths.push_back(std::atoi(argv[i]));
    }
    if (depths.empty())
      depths = {20'000, 100'000};
    std::printf("deep chain: %u CPUs, a file every %d levels%s\n",
                ::sysconf(_SC_NPROCESSORS_ONLN) > 0
                    ? static_cast<unsigned>(::sysconf(_SC_NPROCESSORS_ONLN))
                    : 0u,
                every, journaled ? ", journaled" : "");
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    for (const int depth : depths) {
      const fs::path top = dir / ("corvane-chain-" + std::to_string(::getpid()));
      fs::create_directories(top);
      const std::string journal = top.string() + ".journal";
      Make(top, depth, every);
      std::fflush(nullptr);
      const pid_t pid = ::fork();
      if (pid == 0) {
        const char* args[] = {self.c_str(), "--child", top.c_str(),
                              journaled ? journal.c_str() : nullptr, nullptr};
        ::execv(self.c_str(), const_cast<char* const*>(args));
        std::_Exit(127);
      }
      int status = 0;
      rusage usage{};
      if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::printf("  %d levels: the run FAILED (status %d)\n", depth, status);
      else
        std::printf("  %d levels: peak memory %.1f MB\n", depth, usage.ru_maxrss * 1024.0 / 1e6);
      std::fflush(stdout);
      Flatten(top);
      fs::remove_all(top);
      fs::remove(journal);
      fs::remove(journal + ".lock");
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
