#pragma once

// A change the trip store cannot take (read-only media) -- a rename, a deletion -- is refused
// where the user asks for it, before anything is typed or confirmed: no card goes, no name
// changes, nothing is promised, and no write is queued to fail.

#include "app/storage/saved_routes_service.hpp"
#include "platform/ui/view_controller.hpp"

namespace korvane {

/// Whether the saved trips can be changed now; when they cannot, presents over `presenter` the
/// one alert that says the trip storage is read-only ("Alert__ReadOnlyRefusedTitle", one
/// "Action__OK") and the caller changes nothing.
bool changeAllowed(const ISavedRoutesService& routes, platform::ViewController& presenter);

}  // namespace korvane
