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

/// The median of `values` (the upper one of an even count); 0 for none.
inline double medianOf(std::vector<double> values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

}  // namespace korvane::bench
