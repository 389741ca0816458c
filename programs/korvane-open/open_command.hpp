#pragma once

// korvane-open: hands an URL, a user activity or an app intent to the running korvane, or starts
// one that carries it out.
//
//   korvane-open [URL]              open URL; without one, "orrashi-korvane://" (brings the app
//                                   forward and nothing more)
//   korvane-open --activity TYPE    continue the user activity TYPE
//   korvane-open --app-intent NAME  perform the app intent NAME; prints its dialog
//   --socket PATH   the app's request socket (default: the app's own)
//   --launch CMD    when no app answers, start CMD with --listen and the request (also
//                   KORVANE_LAUNCH)
//   --timeout MS    how long to wait for the app's answer
//   --help          prints the usage and exits 0
// Exit codes: 0 delivered or launched, 2 usage, 3 no app answered (and no launch command, or it
// could not start), 4 the app refused the request.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/bridge/shared/open_report.hpp"

namespace korvane {

/// Runs korvane-open with `arguments` (without the program name); `environment` looks up
/// KORVANE_LAUNCH. Returns the exit code.
int runOpenCommand(const std::vector<std::string>& arguments,
                   const std::function<const char*(const char*)>& environment, std::ostream& out,
                   std::ostream& err);

}  // namespace korvane
