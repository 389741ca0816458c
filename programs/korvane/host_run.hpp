#pragma once

// The korvane host's run: builds the platform around the app (device, sandbox, clock, location
// manager, analytics), launches the app delegate, drives the main run loop on a virtual clock,
// delivers outside requests (from the command line and, with --listen, from the request
// socket), answers alerts and writes screenshots, then drains the store's write
// queue before it returns.

#include <iosfwd>

#include "programs/korvane/host_options.hpp"

namespace korvane::host {

enum ExitCode {
  kSuccess = 0,
  kBadFlag = 2,
  kUnreadableFile = 3,
  kUnansweredAlert = 4,
  kListenFailed = 5
};

/// Runs the app; messages go to `out` (events) and `err` (problems). Returns the exit status.
int runHost(const HostOptions& options, std::ostream& out, std::ostream& err);

}  // namespace korvane::host
