#pragma once

// The korvane host's run: builds the platform around the app (device, sandbox, clock, location
// manager, analytics), launches the app delegate, drives the main run loop on a virtual clock,
// runs the scripted steps (taps, alerts, outside requests, screenshots; see host_steps.hpp) and
// the requests from the request socket, then drains the store's write queue before it returns.
// The steps of a run are HostSession's (host_session.hpp).

#include <iosfwd>

#include "programs/korvane/host_options.hpp"

namespace korvane::host {

enum ExitCode {
  kSuccess = 0,
  kBadFlag = 2,
  kUnreadableFile = 3,
  kUnansweredAlert = 4,
  kListenFailed = 5,
  kStepFailed = 6,
  kReplayNotStarted = 7,
  kStoreWriteLost = 8,
  kStoreFailedToLoad = 9,
  kDataFolderInUse = 10
};

/// Runs the app; messages go to `out` (events) and `err` (problems). Returns the exit status.
int runHost(const HostOptions& options, std::ostream& out, std::ostream& err);

}  // namespace korvane::host
