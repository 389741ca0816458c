#pragma once

// How the tools that hand something to the app (korvane-open, tamsel's tap, korvane-assistant)
// report AppOpener's answer: the same lines and exit codes for all of them.

#include <ostream>
#include <string>
#include <string_view>

#include "platform/foundation/app_opener.hpp"

namespace korvane {

inline constexpr int kOpenExitDelivered = 0;
inline constexpr int kOpenExitUsage = 2;
inline constexpr int kOpenExitNoApp = 3;
inline constexpr int kOpenExitRefused = 4;

/// Prints "delivered VALUE" (or the intent's dialog) or "launched VALUE" on `out`, or why not on
/// `err` after "PROGRAM: ", and returns the exit code: 0 delivered or launched, 3 no app
/// answered, 4 the app refused.
int reportAppOpenResult(const platform::AppOpenResult& result, const std::string& value,
                        std::string_view program, std::ostream& out, std::ostream& err);

}  // namespace korvane
