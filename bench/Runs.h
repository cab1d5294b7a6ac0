#pragma once

// One timed run of the engine or of the floor program over a folder of the corpus.
#include <filesystem>
#include <string>

namespace corvane::bench {

enum class Runner { Engine, Floor };

const char* RunnerName(Runner runner);

struct RunResult {
  double Seconds = 0;  // wall time of the run alone
  long Renamed = 0;
};

// The engine runs with Numbering and AddAuthor on, ShortOnly off, the ID3v2 tag first and a
// log sink that keeps every line, as the window's list does.
RunResult RunOnce(Runner runner, const std::string& folder, bool recursive);

// Runs `runner` over `folder` in a fresh process (`self` started with the child arguments
// ParseChild takes) and returns that process's peak resident set size in KiB.
long PeakRssKiB(const std::string& self, Runner runner, const std::string& folder, bool recursive);

// The child's side of PeakRssKiB: handles argv when it asks for a child run and returns the
// exit code; returns -1 when argv is not a child's.
int MaybeRunChild(int argc, char** argv);

}  // namespace corvane::bench
