// Micro-benchmarks of the routines a folder run spends its time in.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/Corpus.h"
#include "engine/NameBuilder.h"
#include "engine/TagReader.h"
#include "platform/MemorySource.h"

namespace {

using namespace corvane;

// Arg 0: ID3v1 first (the tail's 125 bytes); arg 1: ID3v2 first (the 512-byte frame walk).
void BM_ReadTags(benchmark::State& state) {
  platform::MemorySource file(bench::CorpusFile(17));
  NamingOptions options;
  options.TagOrder = static_cast<int>(state.range(0));
  options.TrackFromTags = true;
  for (auto _ : state) {
    TagResult result = ReadTags(file, options);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_ReadTags)->ArgName("TagOrder")->Arg(0)->Arg(1);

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

}  // namespace

BENCHMARK_MAIN();
