#pragma once

// A deletion the trip store cannot take (read-only media) is refused where the user asks for it,
// before any confirmation: no card goes, nothing is promised, and no write is queued to fail.

#include "app/storage/saved_routes_service.hpp"
#include "platform/ui/view_controller.hpp"

namespace korvane {

/// Whether the saved trips can be deleted now; when they cannot, presents on `presenter` the
/// alert that says so ("Alert__DeleteRefusedTitle", one "Action__OK") and the caller deletes
/// nothing.
bool deletionAllowed(const ISavedRoutesService& routes, platform::ViewController& presenter);

}  // namespace korvane
