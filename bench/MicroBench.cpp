// Micro-benchmarks of the routines a folder run spends its time in.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/Corpus.h"
#include "engine/NameBuilder.h"
#include "engine/NamePattern.h"
#include "engine/TagReader.h"
#include "platform/CodePage.h"
#include "platform/Collator.h"
#include "tests/support/Id3Fixture.h"
#include "tests/support/MemorySource.h"

namespace {

using namespace corvane;

// Arg 0: ID3v1 first (the tail's 125 bytes); arg 1: ID3v2 first (the 512-byte frame walk).
void BM_ReadTags(benchmark::State& state) {
  test::MemorySource file(bench::CorpusFile(17));
  NamingOptions options;
  options.TagOrder = static_cast<int>(state.range(0));
  options.TrackFromTags = true;
  for (auto _ : state) {
    TagResult result = ReadTags(file, options);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_ReadTags)->ArgName("TagOrder")->Arg(0)->Arg(1);

// A Cyrillic ID3v2.3 tag of encoding 0 (ID3v2 first) read as each single-byte encoding:
// arg 0 Windows-1251, 1 ISO-8859-1, 2 automatic (the choice weighs title and artist).
void BM_ReadTagsSingleByte(benchmark::State& state) {
  const std::string title = platform::Utf8ToCp1251("Что такое осень");
  const std::string artist = platform::Utf8ToCp1251("ДДТ");
  test::MemorySource file(test::Concat(
      {test::Id3v2({test::TextFrame("TIT2", title), test::TextFrame("TPE1", artist)}, 3, 1024),
       test::Audio(3000)}));
  NamingOptions options;
  options.TagOrder = 1;
  options.SingleByteText = static_cast<SingleByteEncoding>(state.range(0));
  for (auto _ : state) {
    TagResult result = ReadTags(file, options);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_ReadTagsSingleByte)->ArgName("encoding")->Arg(0)->Arg(1)->Arg(2);

// Arg 0: number and author, as the whole-run benchmark names files; arg 1: with FixCase.
void BM_BuildName(benchmark::State& state) {
  NamingOptions options;
  options.Numbering = true;
  options.AddAuthor = true;
  options.FixCase = state.range(0) != 0;
  const std::string title = "Jump in the fire: live? at the Hammersmith Odeon";
  const std::string artist = "METALLICA";
  const std::string folder = "/home/user/Music/best Metallica/";
  for (auto _ : state) {
    std::string name = BuildName(title, artist, folder, "7", 150, options);
    benchmark::DoNotOptimize(name);
  }
}
BENCHMARK(BM_BuildName)->ArgName("FixCase")->Arg(0)->Arg(1);

// A name pattern with every field, parsed once as a run parses it; arg 1: with FixCase.
void BM_BuildNamePattern(benchmark::State& state) {
  NamingOptions options;
  options.FixCase = state.range(0) != 0;
  options.Pattern = "[%n - ][%a - ][%b (%y) - ][CD%c ]%t [%d]";
  const NamePattern pattern(options.Pattern);
  TagInfo tags;
  tags.Title = "Jump in the fire: live? at the Hammersmith Odeon";
  tags.Artist = "METALLICA";
  tags.Album = "Greatest Hits";
  tags.Year = "1983-07-25";
  tags.Disc = "1/2";
  const std::string folder = "/home/user/Music/best Metallica/";
  for (auto _ : state) {
    std::string name = BuildName(pattern, tags, folder, "7", 150, options);
    benchmark::DoNotOptimize(name);
  }
}
BENCHMARK(BM_BuildNamePattern)->ArgName("FixCase")->Arg(0)->Arg(1);

// Names as a music folder holds them: Latin and Cyrillic words, numbers, hyphens, apostrophes
// and mixed case, in a scrambled order. Deterministic, so every run sorts the same list.
std::vector<std::string> MixedNames(std::size_t count) {
  static const char* const kWords[] = {"track", "Intro",     "don't", "Rock-n-Roll", "the",
                                       "Fire",  "METALLICA", "live",  "AC_DC",       "Осень",
                                       "ДДТ",   "что",       "такое", "Ёлка",        "ёжик",
                                       "Кино",  "группа",    "крови", "Жить"};
  constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];
  std::vector<std::string> words;
  for (const char* w : kWords)
    words.push_back(platform::Utf8ToCp1251(w));
  std::uint32_t seed = 12345;
  const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  std::vector<std::string> names(count);
  for (std::string& name : names) {
    name = std::to_string(next() % 100);
    name += " -";
    for (std::uint32_t n = 1 + next() % 4; n > 0; --n) {
      name += ' ';
      name += words[next() % kWordCount];
    }
    name += ' ';
    name += std::to_string(next() % 100000);
    name += ".mp3";
  }
  return names;
}

// The run's sort with numbering on; arg ru 0: the root collation (C.UTF-8), 1: Russian; arg
// utf8 1: the names as UTF-8 disk names, as a run sorts them, 0: as Windows-1251 texts.
void BM_SortNames(benchmark::State& state) {
  const platform::Collator collator(state.range(0) ? "ru_RU" : "");
  const bool utf8 = state.range(1) != 0;
  std::vector<std::string> names = MixedNames(100'000);
  if (utf8) {
    for (std::string& name : names)
      name = platform::Cp1251ToUtf8(name);
  }
  const auto encoding =
      utf8 ? platform::Collator::Encoding::Utf8 : platform::Collator::Encoding::Cp1251;
  for (auto _ : state) {
    std::vector<std::size_t> order = collator.SortedOrder(names, encoding);
    benchmark::DoNotOptimize(order);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(names.size()));
}
BENCHMARK(BM_SortNames)
    ->ArgNames({"ru", "utf8"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// What a collator costs to open (the locale's rules plus the word-sort tailoring).
void BM_CollatorOpen(benchmark::State& state) {
  for (auto _ : state) {
    platform::Collator collator(state.range(0) ? "ru_RU" : "");
    benchmark::DoNotOptimize(collator);
  }
}
BENCHMARK(BM_CollatorOpen)->ArgName("ru")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
