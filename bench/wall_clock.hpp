#pragma once

// The wall time of one run, for the baselines a benchmark measures beside its own work (a bare
// loop, a bare Cairo path, a bare SELECT) to print the ratio between them.

#include <algorithm>
#include <chrono>
#include <vector>

namespace korvane::bench {

template <typename F>
double secondsOf(F&& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// The middle of the times measured (the upper one of the two middles for an even count): what a
/// benchmark prints, so one slow pass on a busy machine does not move it.
inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2),
                   values.end());
  return values[values.size() / 2];
}

}  // namespace korvane::bench
