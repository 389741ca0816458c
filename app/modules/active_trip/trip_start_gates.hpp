#pragma once

// The gates in front of starting (and resuming) a trip, shared by the phone's tab container and
// the tablet's trip screen so the two cannot drift apart: location services must be available
// and the store loaded. A closed gate presents the alert that says why and nothing is recorded.

#include <functional>
#include <memory>

#include "app/modules/saved_trip/trip_store_alerts.hpp"
#include "app/services/location_service.hpp"
#include "app/services/route_recorder.hpp"
#include "app/storage/database_provider.hpp"
#include "platform/ui/view_controller.hpp"

namespace korvane {

enum class StartGate { open, locationOff, storeNotReady };

/// Location services first, then the store.
StartGate startGate(ILocationService& location, const DatabaseProvider& store);

/// "Alert__SignalOffTitle" with "Alert__OpenSettings" (runs `openAppSettings`) then "Action__OK",
/// which pauses a trip still recording while `screen` exists. Both alerts go over whatever
/// stands on `presenter`'s screen (presentOnTop).
void presentSignalOffAlert(platform::ViewController& presenter, std::weak_ptr<const void> screen,
                           std::shared_ptr<IRouteRecorder> recorder,
                           std::function<void()> openAppSettings);

/// A closed store gate says why with presentStoreNotReadyAlert() (trip_store_alerts.hpp), as
/// the trip log does.

}  // namespace korvane
