#pragma once

// tamsel: the Today widget shown as the Today view would show it.
//
//   tamsel show [--png FILE] [--text]   shows the widget once: prints its rows (title TAB value)
//                                       and/or writes its PNG; the rows by default
//   tamsel watch [--png FILE]           keeps it visible and prints the rows (and rewrites the
//                                       PNG) at every change of the app's payload, until SIGINT
//                                       or SIGTERM
//   tamsel update                       asks it to update and prints the result ("newData")
//   tamsel tap [--launch CMD] [--timeout MS]
//                                       taps it: it opens the app ("orrashi-korvane://");
//                                       --no-context taps a widget without an extension context
// The data folder is --data-dir, else KORVANE_DATA_DIR's (and the default's).
// Exit codes: 0 done; 1 the PNG could not be written or a tap opened nothing; 2 usage; a tap's
// answer as korvane-open's (3 no app answered and no launch command, 4 the app refused).

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace korvane {

inline constexpr int kTamselExitDone = 0;
inline constexpr int kTamselExitFailed = 1;
inline constexpr int kTamselExitUsage = 2;

/// Runs tamsel with `arguments` (without the program name) on the main run loop; `environment`
/// looks up KORVANE_LAUNCH. `watch` runs until a stop is requested (requestTamselStop()).
int runTamselCommand(const std::vector<std::string>& arguments,
                     const std::function<const char*(const char*)>& environment, std::ostream& out,
                     std::ostream& err);

/// Ends a running `watch` at its next turn; safe from a signal handler.
void requestTamselStop();

}  // namespace korvane
