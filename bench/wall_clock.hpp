#pragma once

// The wall time of one run, for the baselines a benchmark measures beside its own work (a bare
// loop, a bare Cairo path, a bare SELECT) to print the ratio between them, and the median of
// several runs.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <limits>
#include <vector>

namespace korvane::bench {

template <typename F>
double secondsOf(F&& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// The median of `values`; infinite when there are none.
inline double medianOf(std::vector<double> values) {
  if (values.empty()) return std::numeric_limits<double>::infinity();
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  if (values.size() % 2 == 1) return *middle;
  return (*middle + *std::max_element(values.begin(), middle)) / 2;
}

}  // namespace korvane::bench
