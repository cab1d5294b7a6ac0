// Writes the seed journals for JournalFuzz into the folder given as the argument: both
// versions, folders by path and by name, identities, a case-only pair, a settled run with a
// folder pending, an undo, and a run cut short.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "store/JournalFormat.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  namespace f = corvane::store::journal_format;
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  const std::string second = f::Line("corvane-journal 2") + f::Line("R 10 10 3 rename") +
                             f::Line("D 1 sub") + f::Line("P a.mp3 A.mp3 2049:131 case") +
                             f::Line("D - /music/%FF/") + f::Line("P b%20c.mp3 Песня.mp3 -") +
                             f::Line("P d.mp3 D.mp3 2049:9") + f::Line("E 10 recovered 3 0,1 0") +
                             f::Line("R 11 11 1 undo 10") + f::Line("D - /music/%FF/") +
                             f::Line("P D.mp3 d.mp3 2049:9") + f::Line("E 11 finished 1 -") +
                             f::Line("R 12 12 2 rename");
  const std::string first = f::Line("corvane-journal 1") + f::Line("R 5 5 2 rename") +
                            f::Line("D /music/") + f::Line("P a.mp3 A.mp3") +
                            f::Line("P b.mp3 B.mp3 case") + f::Line("E 5 stopped 1 -");
  std::ofstream(folder / "second", std::ios::binary) << second;
  std::ofstream(folder / "first", std::ios::binary) << first;
  return 0;
}
