#pragma once

// What the benchmarks share: the options every timed run uses, the median they report, and
// the heap they look at.
#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/NamingOptions.h"

namespace corvane::bench {

// Numbering and AddAuthor on, ShortOnly off, the ID3v2 tag first, English log lines.
inline NamingOptions BenchOptions() {
  NamingOptions options;
  options.Language = 1;
  options.Numbering = true;
  options.AddAuthor = true;
  options.ShortOnly = false;
  options.TagOrder = 1;
  return options;
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The bytes the heap holds now: every thread's arena and the large blocks together.
inline std::size_t HeapInUse() {
  const struct mallinfo2 info = ::mallinfo2();
  return info.uordblks + info.hblkhd;
}

}  // namespace corvane::bench
