// Writes a journal of finished runs, for timing the start with a full journal:
//   corvane_journal_fill JOURNAL [RUNS] [RENAMES]   (defaults: 20 runs of 500 renames)
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "store/Journal.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s JOURNAL [RUNS] [RENAMES]\n", argv[0]);
    return 2;
  }
  const int runs = argc > 2 ? std::atoi(argv[2]) : 20;
  const int renames = argc > 3 ? std::atoi(argv[3]) : 500;
  try {
    corvane::store::Journal journal = corvane::store::Journal::Open(argv[1]);
    for (int run = 0; run < runs; ++run) {
      // A new record for each run, as Begin takes it by move.
      corvane::store::JournalRun record;
      // One folder per run, with an invented path; the pairs are invented too, and nothing here
      // creates or renames such files. The first pair is "track0.mp3" and "1 - Artist - Title
      // 0.mp3".
      record.Folders.push_back({"/music/album " + std::to_string(run) + "/", {}});
      for (int i = 0; i < renames; ++i)
        record.Folders.back().Pairs.push_back(
            {"track" + std::to_string(i) + ".mp3",
             std::to_string(i + 1) + " - Artist - Title " + std::to_string(i) + ".mp3"});
      const auto id = journal.Begin(std::move(record));
      // Needs the id from Begin, and closes the run as finished with every rename counted as done.
      journal.End(id, corvane::store::RunEnd::Finished, static_cast<std::size_t>(renames), {});
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    return 1;
  }
  return 0;
}
