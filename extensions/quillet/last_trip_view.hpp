#pragma once

// The last-trip widget's content: the map preview and the name in the medium family; the map,
// an information band with name, time and distance, and the speed graph in the large family.
// Every area opens the app on the matching screen of the last trip.

#include <filesystem>

#include "app/bridge/shared/trip.hpp"
#include "platform/widgets/view.hpp"

namespace quillet {

/// By family, over the last-trip background: MediumLastTripView or LargeLastTripView, else
/// NotAvailableView. Previews are read from `previewsFolder` only (see TripImageView).
platform::widgets::View LastTripView(const korvane::Trip& trip,
                                     const std::filesystem::path& previewsFolder);

/// The map area above the name band; the band keeps its ideal height.
platform::widgets::View MediumLastTripView(const korvane::Trip& trip,
                                           const std::filesystem::path& previewsFolder);

/// Map, information band and speed graph as three equally flexible areas; map and band alone
/// while the trip's curve is pending (still being made by the app).
platform::widgets::View LargeLastTripView(const korvane::Trip& trip,
                                          const std::filesystem::path& previewsFolder);

}  // namespace quillet
