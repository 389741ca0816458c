#pragma once

// What the fuzz harnesses share: a check that stops the run (and so reports the input) when an
// invariant does not hold, in every build type.

#include <cstdio>
#include <cstdlib>

namespace korvane::fuzz {

inline void check(bool holds, const char* invariant) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\n", invariant);
  std::abort();
}

}  // namespace korvane::fuzz
