#pragma once

// What the whole-run benchmarks share: the options every timed run uses, and the median they
// report.
#include <algorithm>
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

}  // namespace corvane::bench
