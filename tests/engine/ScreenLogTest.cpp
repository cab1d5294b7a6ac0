/*
 * Plans and executes a run over a temporary folder of three files, then undoes it, comparing each
 * stored line with its screen twin. The undo works from the journal that the run was handed, so
 * the run has to come first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "engine/RunExecute.h"
#include "engine/RunUndo.h"
#include "tests/engine/FolderRunSupport.h"

// A run's and an undo's log lines in both forms: as the log file keeps them (Windows-1251,
// '?' for what it lacks) and as the screen shows them (names as on disk).
namespace corvane::test {
namespace {

namespace fs = std::filesystem;
using Pairs = std::vector<std::pair<std::string, std::string>>;  // stored (as UTF-8), screen

// The sink keeps a reference to `lines`, which must outlive it. Stored text is turned back into
// UTF-8 so both halves compare with plain literals.
LogSink Both(Pairs& lines) {
  return LogSink::WithScreen([&lines](const std::string& line, const std::string& screen) {
    lines.emplace_back(platform::Cp1251ToUtf8(line), screen);
  });
}

TEST(ScreenLog, NamesAsOnDiskBesideTheStoredLine) {
  TempDir music, state;
  const fs::path folder = music.Path() / "\xc3\xbc";  // ü
  fs::create_directory(folder);
  // A lone 0xFF byte is not valid UTF-8, so this old name shows as '?' even on screen, while ë is
  // lost only in the stored line.
  WriteFile(folder / "\xff.mp3", V2File({TextFrame("TIT2", "Zo\xc3\xab", 3)}));  // Zoë
  WriteFile(folder / "b.mp3", Audio(300));                                       // no tag
  WriteFile(folder / "c.mp3", V2File({TextFrame("TIT2", "Caf\xc3\xa9", 3)}));    // Café
  const std::string path = folder.string() + "/";
  const std::string shown = platform::ValidUtf8(path);
  // The round trip through Windows-1251, which has no ü, makes the stored path end in "?/".
  const std::string stored = platform::Cp1251ToUtf8(platform::Utf8ToCp1251(path));

  store::Journal journal = store::Journal::Open(state.Folder() + "corvane.journal");
  const RunPlan plan = PlanRun(path, false, nullptr, PlainOptions());
  Pairs lines;
  ExecuteRun(plan, 1, Both(lines), &journal);
  // Directory order is unspecified, so all but the heading is sorted; 'F' sorts before '[', which
  // puts b.mp3 last.
  std::sort(lines.begin() + 1, lines.end());  // the folder's order
  EXPECT_EQ(
      lines,
      (Pairs{
          {"Process directory [" + stored + "]", "Process directory [" + shown + "]"},
          {"File is renamed [?.mp3]->[Zo?.mp3]", "File is renamed [?.mp3]->[Zo\xc3\xab.mp3]"},
          {"File is renamed [c.mp3]->[Caf?.mp3]", "File is renamed [c.mp3]->[Caf\xc3\xa9.mp3]"},
          {"[b.mp3] TAG dont found", "[b.mp3] TAG dont found"},
      }));

  Pairs undone;
  UndoLastRun(journal, 1, Both(undone));
  // The heading and two renames; b.mp3 kept its name, so it has no line here.
  ASSERT_EQ(undone.size(), 3u);
  EXPECT_EQ(undone[0], std::make_pair("Undo in directory [" + stored + "]",
                                      "Undo in directory [" + shown + "]"));
  std::sort(undone.begin() + 1, undone.end());
  EXPECT_EQ(undone[1], std::make_pair(std::string("Rename is undone [Caf?.mp3]->[c.mp3]"),
                                      std::string("Rename is undone [Caf\xc3\xa9.mp3]->[c.mp3]")));
  EXPECT_EQ(undone[2], std::make_pair(std::string("Rename is undone [Zo?.mp3]->[?.mp3]"),
                                      std::string("Rename is undone [Zo\xc3\xab.mp3]->[?.mp3]")));
}

}  // namespace
}  // namespace corvane::test
