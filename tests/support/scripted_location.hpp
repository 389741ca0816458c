#pragma once

// The location set-up most tests start from: a scripted source on the test's run loop under a
// location manager in a chosen authorization state. Tests feed fixes and state changes through
// the source and hand the manager to the code under test:
//
//   std::tie(source, manager) = scriptedLocation(runLoop, {status, servicesEnabled});

#include <memory>
#include <utility>

#include "platform/foundation/run_loop.hpp"
#include "platform/location/location_manager.hpp"
#include "platform/location/testing/scripted_location_source.hpp"

namespace korvane::testing_support {

using ScriptedLocation = std::pair<std::shared_ptr<platform::ScriptedLocationSource>,
                                   std::shared_ptr<platform::LocationManager>>;

/// A source on `runLoop` and a manager over it that starts in `initial`; by default the user has
/// allowed location always and location services are on.
inline ScriptedLocation scriptedLocation(platform::RunLoop& runLoop,
                                         platform::LocationManager::InitialState initial = {
                                             platform::AuthorizationStatus::authorizedAlways,
                                             true}) {
  auto source = platform::ScriptedLocationSource::create(runLoop);
  auto manager = platform::LocationManager::create(source, initial);
  return {std::move(source), std::move(manager)};
}

}  // namespace korvane::testing_support
