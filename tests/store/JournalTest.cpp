#include "store/Journal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "store/JournalFormat.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Id3Fixture.h"

namespace corvane::store {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Spit(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

JournalRun OneRun(const std::string& folder) {
  JournalRun run;
  run.Folders.push_back({folder, {{"a b%.mp3", "A.mp3", false}, {"\xff\x01.mp3", "B.mp3", true}}});
  run.Folders.push_back({folder + "Песня/", {{"x.mp3", "Песня.mp3", false}}});
  return run;
}

TEST(JournalFormat, KeepsEveryByteAndReadsAsText) {
  namespace f = journal_format;
  const struct {
    std::string bytes, text;
  } rows[] = {
      {"song.mp3", "song.mp3"},
      {"a b%c", "a%20b%25c"},
      {"\xff\xfe", "%FF%FE"},
      {"Песня", "Песня"},                    // whole UTF-8 characters stay
      {"\x01\x7f\xc2\x85", "%01%7F%C2%85"},  // control characters, C1 included
      {"\xed\xa0\x80", "%ED%A0%80"},         // a surrogate is no character
      {"\xd0", "%D0"},                       // a character cut short
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(f::Encode(r.bytes), r.text);
    EXPECT_EQ(f::Decode(r.text), r.bytes);
  }
  std::string all;
  for (int c = 0; c < 256; ++c)
    all += static_cast<char>(c);
  EXPECT_EQ(f::Decode(f::Encode(all)), all);
  for (const char* bad : {"%G1", "%4", "%"})
    EXPECT_FALSE(f::Decode(bad)) << bad;
}

TEST(Journal, KeepsRunsAcrossARestart) {
  TempDir t;
  const std::string path = t.Folder() + "corvane.journal";
  std::uint64_t id = 0;
  {
    Journal j = Journal::Open(path);
    EXPECT_TRUE(j.Runs().empty());
    id = j.Begin(OneRun(t.Folder()));
    EXPECT_TRUE(j.End(id, RunEnd::Stopped, 2, {1}));
  }
  const Journal j = Journal::Open(path);
  EXPECT_TRUE(j.SetAsidePath().empty());
  ASSERT_EQ(j.Runs().size(), 1u);
  const JournalRun& run = j.Runs()[0];
  EXPECT_EQ(run.Id, id);
  EXPECT_EQ(run.Kind, RunKind::Rename);
  EXPECT_EQ(run.End, RunEnd::Stopped);
  EXPECT_EQ(run.Attempted, 2u);
  EXPECT_EQ(run.Failed, std::vector<std::size_t>{1});
  EXPECT_TRUE(run.Done(0));
  EXPECT_FALSE(run.Done(1));
  EXPECT_FALSE(run.Done(2));  // never tried
  ASSERT_EQ(run.Folders.size(), 2u);
  EXPECT_EQ(run.Folders[1].Path, t.Folder() + "Песня/");
  EXPECT_EQ(run.Folders[0].Pairs[0].Old, "a b%.mp3");
  EXPECT_EQ(run.Folders[0].Pairs[1].Old, "\xff\x01.mp3");
  EXPECT_TRUE(run.Folders[0].Pairs[1].CaseOnly);
  EXPECT_EQ(run.Folders[1].Pairs[0].New, "Песня.mp3");
}

TEST(Journal, KeepsTheLastTwentyRuns) {
  TempDir t;
  const std::string path = t.Folder() + "corvane.journal";
  Journal j = Journal::Open(path);
  std::vector<std::uint64_t> ids;
  for (int k = 0; k < 22; ++k) {
    ids.push_back(j.Begin(OneRun(t.Folder())));
    j.End(ids.back(), RunEnd::Finished, 3, {});
  }
  const Journal again = Journal::Open(path);
  ASSERT_EQ(again.Runs().size(), kJournalRuns);
  EXPECT_EQ(again.Runs().front().Id, ids[2]);
  EXPECT_EQ(again.Runs().back().Id, ids.back());
}

// Two copies of the program on one journal: each takes in what the other wrote before it
// writes, so no run is lost, ids stay ascending and the file reads whole.
TEST(Journal, TwoCopiesKeepEachOthersRuns) {
  TempDir t;
  const std::string path = t.Folder() + "corvane.journal";
  Journal a = Journal::Open(path), b = Journal::Open(path);
  const std::uint64_t first = a.Begin(OneRun(t.Folder()));
  const std::uint64_t second = b.Begin(OneRun(t.Folder()));  // begun while the first is open
  EXPECT_GT(second, first);
  EXPECT_TRUE(a.End(first, RunEnd::Finished, 3, {}));
  EXPECT_TRUE(b.End(second, RunEnd::Stopped, 1, {}));
  const std::uint64_t third = a.Begin(OneRun(t.Folder()));
  EXPECT_TRUE(a.End(third, RunEnd::Finished, 3, {2}));

  const Journal again = Journal::Open(path);
  EXPECT_TRUE(again.SetAsidePath().empty());
  ASSERT_EQ(again.Runs().size(), 3u);
  EXPECT_EQ(again.Runs()[0].Id, first);
  EXPECT_EQ(again.Runs()[1].Id, second);
  EXPECT_EQ(again.Runs()[1].End, RunEnd::Stopped);
  EXPECT_EQ(again.Runs()[2].Id, third);
  EXPECT_EQ(again.Runs()[2].Failed, std::vector<std::size_t>{2});

  // A run the other copy's twenty later runs pushed out ends without a record to write.
  const std::uint64_t pushedOut = b.Begin(OneRun(t.Folder()));
  for (std::size_t k = 0; k < kJournalRuns; ++k)
    a.End(a.Begin(OneRun(t.Folder())), RunEnd::Finished, 3, {});
  EXPECT_FALSE(b.End(pushedOut, RunEnd::Finished, 3, {}));
  const Journal last = Journal::Open(path);
  EXPECT_TRUE(last.SetAsidePath().empty());
  EXPECT_EQ(last.Runs().size(), kJournalRuns);
  EXPECT_GT(last.Runs().front().Id, pushedOut);
}

// A journal that cannot be trusted at all is set aside whole, reported once, and a new one
// begins.
TEST(Journal, SetsADamagedJournalAside) {
  TempDir t;
  const std::string path = t.Folder() + "corvane.journal";
  {
    Journal j = Journal::Open(path);
    j.End(j.Begin(OneRun(t.Folder())), RunEnd::Finished, 3, {});
  }
  const std::string good = Slurp(path);
  const std::size_t secondLine = good.find('\n') + 1;
  std::string flipped = good;
  flipped[3] ^= 1;  // in the header
  std::string newer = good;
  newer.replace(0, secondLine, journal_format::Line("corvane-journal 3"));
  const struct {
    const char* label;
    std::string bytes;
  } rows[] = {
      {"a byte of the header changed", flipped},
      {"a newer version", newer},
      {"not a journal", "hello\n"},
      {"empty", ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    Spit(path, r.bytes);
    Journal j = Journal::Open(path);
    EXPECT_TRUE(j.Runs().empty());
    ASSERT_FALSE(j.SetAsidePath().empty());
    EXPECT_EQ(Slurp(j.SetAsidePath()), r.bytes);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(Journal::Open(path).SetAsidePath().empty()) << "reported twice";
    j.Begin(OneRun(t.Folder()));
    EXPECT_EQ(Journal::Open(path).Runs().size(), 1u);
    fs::remove(j.SetAsidePath());
  }
}

// A stop while the end record was appended leaves part of a line: the run has no end yet,
// and the next end record rewrites the file instead of appending after the fragment.
TEST(Journal, AnEndRecordCutShortCountsAsNone) {
  TempDir t;
  const std::string path = t.Folder() + "corvane.journal";
  std::uint64_t id = 0;
  {
    Journal j = Journal::Open(path);
    id = j.Begin(OneRun(t.Folder()));
  }
  std::ofstream(path, std::ios::binary | std::ios::app) << "E " << id << " fini";
  Journal j = Journal::Open(path);
  EXPECT_TRUE(j.SetAsidePath().empty());
  ASSERT_EQ(j.Runs().size(), 1u);
  EXPECT_EQ(j.Runs()[0].End, RunEnd::Open);
  EXPECT_TRUE(j.End(id, RunEnd::Recovered, 3, {2}));
  const Journal again = Journal::Open(path);
  EXPECT_TRUE(again.SetAsidePath().empty());
  EXPECT_EQ(again.Runs()[0].End, RunEnd::Recovered);
}

// A kill while a new run is written leaves the journal as it was or with the whole new run.
TEST(Journal, AKillWhileARunIsWrittenLeavesAWholeJournal) {
  TempDir t;
  const std::string path = t.Folder() + "corvane.journal";
  JournalRun big;
  big.Folders.push_back({t.Folder(), {}});
  for (int k = 0; k < 20000; ++k)
    big.Folders[0].Pairs.push_back({"track" + std::to_string(k) + ".mp3", "Title.mp3", false});
  std::mt19937 random(7);
  for (int round = 0; round < 6; ++round) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      Journal j = Journal::Open(path);
      for (;;)
        j.End(j.Begin(big), RunEnd::Finished, 0, {});
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 60));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    const Journal j = Journal::Open(path);
    EXPECT_TRUE(j.SetAsidePath().empty()) << "round " << round;
    for (const JournalRun& run : j.Runs())
      EXPECT_EQ(run.PairCount(), 20000u);
  }
}

}  // namespace
}  // namespace corvane::store
