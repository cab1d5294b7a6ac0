/*
 * Checks JournalPairs against a plain vector of JournalPair, which serves as the model of what the
 * list must hold. Sample supplies the awkward pairs and ExpectSame compares a list with the model
 * by index, by view and as a whole. The tests build the list in several ways, walk it in both
 * directions, append to it from its own views, and empty a list after copying it.
 */
#include "store/JournalPairs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane::store {
namespace {

// Names short and long (past the small-string room), with bytes of any value but NUL.
std::vector<JournalPair> Sample() {
  // The 70004-byte name is longer than a 16-bit length can count (65535), and the empty names sit
  // once on each side of a pair.
  return {
      {"a.mp3", "A.mp3"},
      {"\xff\x01 track.mp3", "01 - Artist - A Title Longer Than Sixteen.mp3", true, {7, 9}},
      {std::string(70000, 'x') + ".mp3", "y.mp3", false, {1, 2}},
      {"Песня %.mp3", "", false, {}},
      {"", "z", true, {0, 5}},
  };
}

void ExpectSame(const JournalPairs& got, const std::vector<JournalPair>& want) {
  // A fatal check, since the loop indexes both sides up to want.size(); it leaves only this
  // helper, and the calling test goes on.
  ASSERT_EQ(got.size(), want.size());
  EXPECT_EQ(got.empty(), want.empty());
  for (std::size_t k = 0; k < want.size(); ++k) {
    SCOPED_TRACE("pair " + std::to_string(k));
    const JournalPairView pair = got[k];
    EXPECT_EQ(pair.Old, want[k].Old);
    EXPECT_EQ(pair.New, want[k].New);
    EXPECT_EQ(pair.CaseOnly, want[k].CaseOnly);
    EXPECT_EQ(pair.Id, want[k].Id);
    // Each name ends in a NUL, so that it can go to a system call as it is.
    EXPECT_EQ(pair.Old.data()[pair.Old.size()], '\0');
    EXPECT_EQ(pair.New.data()[pair.New.size()], '\0');
  }
  EXPECT_TRUE(got == want);
  EXPECT_EQ(got.ToVector().size(), want.size());
}

TEST(JournalPairs, KeepEveryPairAsItWasGivenHoweverItIsBuilt) {
  const std::vector<JournalPair> want = Sample();
  JournalPairs pushed, emplaced, reserved;
  reserved.reserve(want.size(), 100);
  for (const JournalPair& pair : want) {
    pushed.push_back(pair);
    emplaced.emplace_back(pair.Old, pair.New, pair.CaseOnly, pair.Id);
    reserved.emplace_back(JournalPairView{pair.Old, pair.New, pair.CaseOnly, pair.Id});
  }
  // The rows hold copies of the first three lists, so copying is checked here as well.
  const struct {
    const char* label;
    JournalPairs pairs;
  } rows[] = {
      {"pushed", pushed},
      {"emplaced", emplaced},
      {"reserved first", reserved},
      {"from a vector", JournalPairs(want)},
      {"from a list", {want[0], want[1], want[2], want[3], want[4]}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    ExpectSame(r.pairs, want);
    EXPECT_TRUE(r.pairs == pushed);
  }
}

TEST(JournalPairs, IterateBothWaysAndStopAtTheEnd) {
  const std::vector<JournalPair> want = Sample();
  const JournalPairs pairs(want);
  // One counter serves both walks: forward it climbs from 0 to 5, and the reverse walk steps it
  // down before each use, 4 to 0.
  std::size_t k = 0;
  for (const JournalPairView pair : pairs)
    EXPECT_TRUE(pair == want[k++]);
  EXPECT_EQ(k, want.size());
  for (auto p = pairs.rbegin(); p != pairs.rend(); ++p)
    EXPECT_EQ(p->Old, want[--k].Old);
  EXPECT_EQ(k, 0u);
  EXPECT_EQ(pairs.end() - pairs.begin(), std::ptrdiff_t(want.size()));
  EXPECT_EQ(pairs.at(1).New, want[1].New);
  EXPECT_THROW(pairs.at(want.size()), std::out_of_range);
  EXPECT_THROW(JournalPairs().at(0), std::out_of_range);
}

// A pair made from a pair of the same list, as the buffer under it grows.
TEST(JournalPairs, APairCopiedWithinItsListSurvivesTheBufferGrowing) {
  JournalPairs pairs;
  pairs.push_back({"first name of the list.mp3", "its new name, long enough.mp3", true, {3, 4}});
  // The view points into the list being appended to. Each round swaps the names and flips
  // CaseOnly, so after 12 rounds pair 12 equals pair 0, while pair 11 is its mirror.
  for (int round = 0; round < 12; ++round) {
    const JournalPairView last = pairs.back();
    pairs.emplace_back(last.New, last.Old, !last.CaseOnly, last.Id);
  }
  ASSERT_EQ(pairs.size(), 13u);
  EXPECT_EQ(pairs.back().Old, "first name of the list.mp3");
  EXPECT_EQ(pairs.back().New, "its new name, long enough.mp3");
  EXPECT_EQ(pairs[12].Id, (FileIdentity{3, 4}));
  EXPECT_TRUE(pairs[12].CaseOnly);
  EXPECT_EQ(pairs[11].Old, "its new name, long enough.mp3");
}

TEST(JournalPairs, ACopyStandsOnItsOwnAndClearLeavesNone) {
  const std::vector<JournalPair> want = Sample();
  JournalPairs pairs(want);
  const JournalPairs copy = pairs;
  pairs.clear();
  EXPECT_TRUE(pairs.empty());
  EXPECT_FALSE(pairs == copy);
  ExpectSame(copy, want);
  // With both capacities at zero, the push that follows has to start from no storage.
  pairs.shrink_to_fit();
  EXPECT_EQ(pairs.capacity(), 0u);
  EXPECT_EQ(pairs.NameCapacity(), 0u);
  pairs.push_back(want[1]);
  ExpectSame(pairs, {want[1]});
}

}  // namespace
}  // namespace corvane::store
