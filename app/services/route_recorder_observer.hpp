#pragma once

#include "tracking/route.hpp"

namespace korvane {

/// An observer of the route recorder, called on the main thread. The recorder holds its observers
/// weakly and drops one when its subscription token ends (keep the token as a member) or when it
/// is removed.
class RouteRecorderObserver {
 public:
  virtual ~RouteRecorderObserver() = default;
  /// The recorded route changed: every timer tick, and after a recovery.
  virtual void didUpdate(const trellium::RoutePtr& route) = 0;
  /// The state changed; read `state()` (and `route()`) from the recorder.
  virtual void didChangeState() = 0;
};

}  // namespace korvane
