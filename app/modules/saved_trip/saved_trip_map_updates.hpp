#pragma once

// What the phone's map-and-graphs screen and the tablet's saved-trip screen do alike to their
// route map when the graph changes: the maximum-value marker of the selected option and the
// marker and description of the picked graph point.

#include "app/modules/saved_trip/location_description_view.hpp"
#include "app/modules/saved_trip/trip_map_and_graphs_view_model.hpp"
#include "tracking/route_map/route_map_view.hpp"

namespace korvane {

/// Shown: the maximum point of the selected option as the marker, or no marker when the option
/// has no maximum point (an old marker of the other kind would name the wrong maximum).
/// Not shown: no marker.
void updateMaxValueMarker(trellium::RouteMapView& map, TripMapAndGraphsViewModelInput& viewModel,
                          bool showing);

/// The picked point's location, date and time in the description, and the point marker with its
/// value at its coordinate.
void showTripPointDescription(LocationDescriptionView& description, trellium::RouteMapView& map,
                              const TripPointDescription& point);

}  // namespace korvane
