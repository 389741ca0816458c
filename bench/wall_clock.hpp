#pragma once

// The wall time of one run, for the baselines a benchmark measures beside its own work (a bare
// loop, a bare Cairo path, a bare SELECT) to print the ratio between them.

#include <chrono>

namespace korvane::bench {

template <typename F>
double secondsOf(F&& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace korvane::bench
