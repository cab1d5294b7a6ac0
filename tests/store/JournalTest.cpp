#include "store/Journal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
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

// A kill while a new run is written (of several pieces: it may land between them) leaves the
// journal as it was or with the whole new run.
TEST(Journal, AKillWhileARunIsWrittenLeavesAWholeJournal) {
  TempDir t;
  const std::string path = t.Folder() + "corvane.journal";
  constexpr std::size_t kPairs = 60000;
  JournalRun big;
  big.Folders.push_back({t.Folder(), {}});
  for (std::size_t k = 0; k < kPairs; ++k)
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
      EXPECT_EQ(run.PairCount(), kPairs);
  }
}

// A run of `pairs` renames over two folders, its names such as need encoding; about 80
// bytes of records a pair.
JournalRun BigRun(const std::string& folder, std::size_t pairs) {
  JournalRun run;
  run.Folders.push_back({folder, {}});
  run.Folders.push_back({"Песня %", {}, 0});
  for (std::size_t k = 0; k < pairs; ++k) {
    const std::string n = std::to_string(k);
    run.Folders[k % 2].Pairs.push_back(
        {"track " + n + " \xff.mp3", "Title " + n + " – Песня.mp3", k % 7 == 0, {3, k + 1}});
  }
  return run;
}

// Gives `run`'s records to `writer`, calling `before` with each pair's number first; with
// `caught`, a failure to write them is caught, `caught` called, and the feed goes on.
void Feed(const JournalRun& run, JournalWriter& writer,
          const std::function<void(std::size_t)>& before = {},
          const std::function<void()>& caught = {}) {
  const auto step = [&](const std::function<void()>& record) {
    try {
      record();
    } catch (const JournalError&) {
      if (!caught)
        throw;
      caught();
    }
  };
  std::size_t n = 0;
  for (const JournalFolder& folder : run.Folders) {
    step([&] {
      if (folder.Parent == kNoFolder)
        writer.Folder(folder.Path);
      else
        writer.Folder(folder.Parent, folder.Path);
    });
    for (const JournalPairView pair : folder.Pairs) {
      if (before)
        before(n);
      step([&] { writer.Pair(pair.Old, pair.New, pair.CaseOnly, pair.Id); });
      ++n;
    }
  }
}

constexpr off_t kMiB = off_t(1) << 20;

// A run of many pieces is written as it is encoded: the file holds the very bytes of its
// records made whole, whichever way the run is given.
TEST(Journal, ARunOfManyPiecesIsWrittenAsItsWholeRecords) {
  TempDir t;
  const std::string path = t.Folder() + "corvane.journal";
  const JournalRun big = BigRun(t.Folder(), 40000);
  const struct {
    const char* label;
    std::function<std::uint64_t(Journal&)> begin;
  } rows[] = {
      {"given whole", [&](Journal& j) { return j.Begin(big); }},
      {"fed as it is encoded",
       [&](Journal& j) {
         return j.Begin(big.PairCount(), [&](JournalWriter& w) { Feed(big, w); });
       }},
      {"encoded beforehand",
       [&](Journal& j) {
         JournalWriter w;
         Feed(big, w);
         return j.Begin(std::move(w));
       }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    fs::remove(path);
    Journal j = Journal::Open(path);
    r.begin(j);
    JournalRun expected = big;
    expected.Id = j.Heads().at(0).Id;
    expected.Started = j.Heads()[0].Started;
    const std::string text = Slurp(path);
    EXPECT_GT(text.size(), std::size_t(3 * kMiB));
    EXPECT_TRUE(text == journal_format::HeaderLine() + journal_format::RunLines(expected));
    const Journal again = Journal::Open(path);
    EXPECT_TRUE(again.SetAsidePath().empty());
    ASSERT_EQ(again.Heads().size(), 1u);
    const JournalRun read = again.Read(0);  // a piece at a time too
    ASSERT_EQ(read.Folders.size(), big.Folders.size());
    for (std::size_t f = 0; f < big.Folders.size(); ++f) {
      EXPECT_EQ(read.Folders[f].Path, big.Folders[f].Path);
      EXPECT_EQ(read.Folders[f].Parent, big.Folders[f].Parent);
      const auto& got = read.Folders[f].Pairs;
      const auto& given = big.Folders[f].Pairs;
      ASSERT_EQ(got.size(), given.size());
      for (std::size_t k = 0; k < got.size(); ++k) {
        if (got[k].Old != given[k].Old || got[k].New != given[k].New ||
            got[k].CaseOnly != given[k].CaseOnly || got[k].Id != given[k].Id) {
          ADD_FAILURE() << "pair " << k << " of folder " << f << " read back otherwise";
          break;
        }
      }
    }
  }
}

// A run read back after the file changed under it (a byte of its last piece, or its end cut
// off) is refused rather than read as some other run.
TEST(Journal, ARunTheFileNoLongerHoldsIsNotReadBack) {
  TempDir t;
  const std::string path = t.Folder() + "corvane.journal";
  Journal j = Journal::Open(path);
  j.Begin(BigRun(t.Folder(), 40000));
  const std::string good = Slurp(path);
  std::string flipped = good;
  flipped[good.rfind(" *") - 3] ^= 1;
  for (const std::string& bytes : {flipped, good.substr(0, good.size() - kMiB / 2)}) {
    Spit(path, bytes);
    EXPECT_THROW(j.Read(0), JournalError);
    Spit(path, good);
    EXPECT_EQ(j.Read(0).PairCount(), 40000u);
  }
}

// A begin that fails anywhere in a run of many pieces leaves the journal byte for byte as it
// was (no file when there was none), and the next run goes right after the last one.
TEST(Journal, ABeginThatFailsLeavesNoTrace) {
  TempDir t;
  const std::string path = t.Folder() + "corvane.journal";
  const JournalRun big = BigRun(t.Folder(), 40000);
  enum class Fault { DiskFull, DiskFullCaught, Throws, Miscounts };
  const struct {
    const char* label;
    Fault fault;
    off_t room;       // for DiskFull: the bytes the file may still grow by
    bool pastAPiece;  // the fault comes once a piece of the records is in the file
  } rows[] = {
      {"the disk full inside its first line", Fault::DiskFull, 10, false},
      {"the disk full past its first piece", Fault::DiskFull, kMiB + 5000, true},
      {"the same, the records catching it and going on once there is room again",
       Fault::DiskFullCaught, kMiB + 5000, true},
      {"its records throwing past the first piece", Fault::Throws, 0, true},
      {"a pair fewer than it counts", Fault::Miscounts, 0, true},
  };
  for (const bool existing : {true, false}) {
    for (const auto& r : rows) {
      SCOPED_TRACE(std::string(r.label) + (existing ? ", beside a run" : ", no journal yet"));
      fs::remove(path);
      if (existing) {
        Journal j = Journal::Open(path);
        j.End(j.Begin(OneRun(t.Folder())), RunEnd::Finished, 3, {});
      }
      const std::string before = existing ? Slurp(path) : std::string();
      const int code = test::RunInChild(
          [&] {
            Journal j = Journal::Open(path);
            if (r.fault == Fault::DiskFull || r.fault == Fault::DiskFullCaught) {
              ::signal(SIGXFSZ, SIG_IGN);  // writes past the limit fail (EFBIG), as on a full disk
              rlimit limit{};
              ::getrlimit(RLIMIT_FSIZE, &limit);
              limit.rlim_cur = rlim_t(off_t(before.size()) + r.room);
              ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            off_t grown = 0;
            const std::size_t counted = big.PairCount() + (r.fault == Fault::Miscounts);
            try {
              j.Begin(counted, [&](JournalWriter& w) {
                Feed(
                    big, w,
                    [&](std::size_t n) {
                      std::error_code error;
                      grown =
                          std::max(grown, off_t(fs::file_size(path, error)) - off_t(before.size()));
                      if (r.fault == Fault::Throws && n == big.PairCount() * 3 / 4)
                        throw std::logic_error("records cut short");
                    },
                    r.fault != Fault::DiskFullCaught ? std::function<void()>() : [] {
                      rlimit limit{};
                      ::getrlimit(RLIMIT_FSIZE, &limit);
                      limit.rlim_cur = limit.rlim_max;
                      ::setrlimit(RLIMIT_FSIZE, &limit);
                    });
              });
              return 1;  // begun
            } catch (const JournalError&) {
              if (r.fault == Fault::Throws)
                return 2;
            } catch (const std::logic_error&) {
              if (r.fault != Fault::Throws)
                return 3;
            }
            return r.pastAPiece && grown < kMiB ? 4 : 0;
          },
          false);
      EXPECT_EQ(code, 0);
      if (existing)
        EXPECT_TRUE(Slurp(path) == before);
      else
        EXPECT_FALSE(fs::exists(path));
      Journal j = Journal::Open(path);
      EXPECT_TRUE(j.SetAsidePath().empty());
      EXPECT_EQ(j.Heads().size(), existing ? 1u : 0u);
      j.Begin(OneRun(t.Folder()));
      EXPECT_TRUE(Slurp(path).starts_with(before));
      EXPECT_EQ(Journal::Open(path).Heads().size(), existing ? 2u : 1u);
    }
  }
}

// A kill early in the first run's begin (its first piece still encoded, or being written)
// leaves no journal or one that reads whole: never an empty file taken for a damaged one.
TEST(Journal, AKillEarlyInTheFirstBeginLeavesNoDamagedJournal) {
  TempDir t;
  const std::string path = t.Folder() + "corvane.journal";
  const JournalRun big = BigRun(t.Folder(), 40000);
  for (int k = 0; k < 16; ++k) {
    fs::remove(path);
    const pid_t pid = ::fork();
    if (pid == 0) {
      Journal::Open(path).Begin(big);
      ::_exit(0);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(400 * k));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    const Journal j = Journal::Open(path);
    EXPECT_TRUE(j.SetAsidePath().empty()) << "killed after " << 400 * k << " us";
    EXPECT_LE(j.Heads().size(), 1u);
  }
}

// While a run of many pieces is written, another copy neither reads it half-written nor
// writes beside it: it waits, then finds the run whole and open, and leaves it alone.
TEST(Journal, AnotherCopyWaitsWhileARunIsWritten) {
  TempDir t;
  const std::string path = t.Folder() + "corvane.journal";
  const JournalRun big = BigRun(t.Folder(), 40000);
  Journal mine = Journal::Open(path);
  std::atomic<bool> done{false};
  std::size_t interrupted = 99, settled = 99;
  std::uint64_t theirs = 0;
  std::thread other;
  const std::uint64_t id = mine.Begin(big.PairCount(), [&](JournalWriter& w) {
    Feed(big, w, [&](std::size_t n) {
      if (n != big.PairCount() / 2)
        return;
      EXPECT_GT(fs::file_size(path), std::uintmax_t(kMiB)) << "nothing written yet";
      other = std::thread([&] {
        Journal copy = Journal::Open(path);
        interrupted = copy.Interrupted().size();
        settled = copy.SettleInterrupted([](const JournalRun&) { return Settlement{}; });
        theirs = copy.Begin(OneRun(t.Folder()));
        done = true;
      });
      // Time for the other copy to reach the journal; it must not get past it.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      EXPECT_FALSE(done) << "the other copy went on while the run was half written";
    });
  });
  other.join();
  EXPECT_EQ(interrupted, 0u);
  EXPECT_EQ(settled, 0u);
  const Journal again = Journal::Open(path);
  EXPECT_TRUE(again.SetAsidePath().empty());
  ASSERT_EQ(again.Heads().size(), 2u);
  EXPECT_EQ(again.Heads()[0].Id, id);
  EXPECT_EQ(again.PairCount(0), big.PairCount());
  EXPECT_EQ(again.Heads()[0].End, RunEnd::Open);
  EXPECT_EQ(again.Heads()[1].Id, theirs);
}

}  // namespace
}  // namespace corvane::store

namespace corvane::store {
namespace {

// A journal of three finished runs over one folder, and its text.
std::string ThreeRuns(const std::string& path, const std::string& folder,
                      std::vector<std::uint64_t>& ids) {
  Journal j = Journal::Open(path);
  for (int k = 0; k < 3; ++k) {
    ids.push_back(j.Begin(OneRun(folder)));
    j.End(ids.back(), RunEnd::Finished, 3, {});
  }
  return Slurp(path);
}

// The text with the line at `line` (0-based) replaced by `record` under a right CRC, or by
// `raw` as it stands.
std::string WithLine(const std::string& text, std::size_t line, const std::string& record,
                     bool raw = false) {
  std::size_t begin = 0;
  for (std::size_t k = 0; k < line; ++k)
    begin = text.find('\n', begin) + 1;
  const std::size_t end = text.find('\n', begin) + 1;
  return text.substr(0, begin) + (raw ? record : journal_format::Line(record)) + text.substr(end);
}

// One damaged or crafted record costs its own run only: the others stay, the damaged copy is
// kept aside and reported once, and the journal in place reads whole again.
TEST(Journal, ADamagedRecordLosesOnlyItsRun) {
  TempDir t;
  const std::string path = t.Folder() + "corvane.journal";
  std::vector<std::uint64_t> ids;
  const std::string good = ThreeRuns(path, t.Folder(), ids);
  // Lines: header; per run R, D, P, P, D, P, E. The second run starts at line 8.
  const std::string folder = journal_format::Encode(t.Folder());
  std::string flipped = good;
  flipped[good.find("\nP ", good.find("\nR " + std::to_string(ids[1]))) + 4] ^= 1;
  const std::string cutInside = WithLine(good, 10, "P a.mp3 b", true);  // cut, no CRC
  const struct {
    const char* label;
    std::string bytes;
  } rows[] = {
      {"a byte of a pair changed", flipped},
      {"a line cut in the middle", cutInside},
      {"a name leaving its folder", WithLine(good, 10, "P ..%2F..%2Fetc%2Fx A.mp3 - ")},
      {"a name holding NUL", WithLine(good, 10, "P a%00b A.mp3 -")},
      {"a name that is a dot", WithLine(good, 10, "P . A.mp3 -")},
      {"a folder not absolute", WithLine(good, 9, "D - music/")},
      {"a folder with a .. part", WithLine(good, 9, "D - " + folder + "..%2F")},
      {"a name of a folder holding a slash", WithLine(good, 12, "D 0 a%2Fb")},
      {"a folder inside itself", WithLine(good, 12, "D 1 sub")},
      {"a pair too many",
       WithLine(good, 13,
                journal_format::Line("P x.mp3 y.mp3 -") + journal_format::Line("P z.mp3 w.mp3 -"),
                true)},
      {"an unknown record", WithLine(good, 10, "Q what")},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    ASSERT_NE(r.bytes, good);
    Spit(path, r.bytes);
    {
      Journal j = Journal::Open(path);
      ASSERT_FALSE(j.SetAsidePath().empty());
      EXPECT_EQ(Slurp(j.SetAsidePath()), r.bytes);
      ASSERT_EQ(j.Runs().size(), 2u);
      EXPECT_EQ(j.Runs()[0].Id, ids[0]);
      EXPECT_EQ(j.Runs()[1].Id, ids[2]);
      EXPECT_EQ(j.Runs()[1].Folders[1].Pairs[0].New, "Песня.mp3");
      EXPECT_EQ(j.Runs()[1].End, RunEnd::Finished);
      fs::remove(j.SetAsidePath());
    }
    const Journal again = Journal::Open(path);
    EXPECT_TRUE(again.SetAsidePath().empty()) << "reported twice";
    EXPECT_EQ(again.Heads().size(), 2u);
  }
}

// A kill inside the append of a run leaves its records short, or its last line cut: that run
// never began renaming. It is left out without a report, and the next run goes after the
// others, not after the fragment.
TEST(Journal, ARunCutWhileAppendedIsLeftOut) {
  TempDir t;
  const std::string path = t.Folder() + "corvane.journal";
  std::vector<std::uint64_t> ids;
  const std::string good = ThreeRuns(path, t.Folder(), ids);
  const std::size_t last = good.find("\nR " + std::to_string(ids[2])) + 1;
  const std::size_t pair = good.find("\nP ", last) + 1;
  for (const std::string& bytes :
       {good.substr(0, good.find('\n', pair) + 1), good.substr(0, pair + 5)}) {
    Spit(path, bytes);
    Journal j = Journal::Open(path);
    EXPECT_TRUE(j.SetAsidePath().empty());
    ASSERT_EQ(j.Heads().size(), 2u);
    const std::uint64_t next = j.Begin(OneRun(t.Folder()));
    const Journal again = Journal::Open(path);
    EXPECT_TRUE(again.SetAsidePath().empty());
    ASSERT_EQ(again.Runs().size(), 3u);
    EXPECT_EQ(again.Runs()[2].Id, next);
    EXPECT_EQ(again.Runs()[2].PairCount(), 3u);
  }
}

// A run is appended: what the file held stays byte for byte, and the file is rewritten only
// to drop old runs, so it never grows past about twice the last 20 runs.
TEST(Journal, GrowsByAppendingAndStaysSmall) {
  TempDir t;
  const std::string path = t.Folder() + "corvane.journal";
  Journal j = Journal::Open(path);
  j.End(j.Begin(OneRun(t.Folder())), RunEnd::Finished, 3, {});
  const std::string before = Slurp(path);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  const ino_t first = st.st_ino;
  j.End(j.Begin(OneRun(t.Folder())), RunEnd::Finished, 3, {1});
  const std::string after = Slurp(path);
  EXPECT_TRUE(after.starts_with(before));
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_ino, first) << "the file was rewritten";
  const std::size_t runBytes = after.size() - before.size();
  for (int k = 0; k < 70; ++k) {
    j.End(j.Begin(OneRun(t.Folder())), RunEnd::Finished, 3, {});
    EXPECT_LE(fs::file_size(path), before.size() + 2 * (kJournalRuns + 1) * runBytes) << k;
  }
  const Journal again = Journal::Open(path);
  EXPECT_TRUE(again.SetAsidePath().empty());
  EXPECT_EQ(again.Runs().size(), kJournalRuns);
  EXPECT_EQ(again.Runs().back().Id, j.Heads().back().Id);
}

// A journal of the first format (no identities, whole paths only) still reads, and the next
// run writes it anew in the second, where each pair keeps its file's identity.
TEST(Journal, ReadsTheFirstFormatAndKeepsIdentitiesInTheSecond) {
  TempDir t;
  const std::string path = t.Folder() + "corvane.journal";
  namespace f = journal_format;
  Spit(path, f::Line("corvane-journal 1") + f::Line("R 5 100 2 rename") + f::Line("D /music/") +
                 f::Line("P a.mp3 A.mp3") + f::Line("P b.mp3 B.mp3 case") +
                 f::Line("E 5 finished 2 1"));
  Journal j = Journal::Open(path);
  EXPECT_TRUE(j.SetAsidePath().empty());
  ASSERT_EQ(j.Runs().size(), 1u);
  EXPECT_EQ(j.Runs()[0].Folders[0].Path, "/music/");
  EXPECT_TRUE(j.Runs()[0].Done(0));
  EXPECT_FALSE(j.Runs()[0].Done(1));
  EXPECT_TRUE(j.Runs()[0].Folders[0].Pairs[1].CaseOnly);
  EXPECT_FALSE(j.Runs()[0].Folders[0].Pairs[0].Id.Known());
  JournalRun run;
  run.Folders.push_back({t.Folder(), {{"x.mp3", "X.mp3", false, {7, 123456789012}}}});
  run.Folders.push_back({"Песня", {{"y.mp3", "Y.mp3"}}, 0});  // by its name inside folder 0
  j.Begin(run);
  EXPECT_TRUE(Slurp(path).starts_with(f::Line("corvane-journal 2")));
  const Journal again = Journal::Open(path);
  ASSERT_EQ(again.Runs().size(), 2u);
  EXPECT_EQ(again.Runs()[0].Id, 5u);
  EXPECT_TRUE(again.Runs()[0].Done(0));
  EXPECT_EQ(again.Runs()[0].Folders.at(0).Path, "/music/");  // written anew in the second
  EXPECT_EQ(again.Runs()[0].Folders[0].Pairs.at(1).New, "B.mp3");
  EXPECT_TRUE(again.Runs()[0].Folders[0].Pairs[1].CaseOnly);
  EXPECT_EQ(again.Runs()[1].Folders[0].Pairs[0].Id, (FileIdentity{7, 123456789012}));
  EXPECT_EQ(FolderPath(again.Runs()[1], 1), t.Folder() + "Песня/");
}

// The first start of an installed copy has no state folder yet: the journal makes it, so the
// lock beside the journal exists from the first run on and a second copy sees the run open.
TEST(Journal, LocksFromTheFirstStart) {
  TempDir t;
  const std::string path = t.Folder() + "state/corvane/corvane.journal";
  Journal first = Journal::Open(path);
  EXPECT_TRUE(fs::exists(path + ".lock"));
  first.Begin(OneRun(t.Folder()));
  Journal second = Journal::Open(path);
  EXPECT_TRUE(second.Interrupted().empty()) << "the running copy's run taken for a cut one";
}

}  // namespace
}  // namespace corvane::store
