/*
 * Puts graph results on the route map as annotations. Neither function keeps state, so the caller
 * repeats the first whenever the option or the marker's visibility changes.
 */
#include "app/modules/saved_trip/saved_trip_map_updates.hpp"

namespace korvane {

void updateMaxValueMarker(trellium::RouteMapView& map, TripMapAndGraphsViewModelInput& viewModel,
                          bool showing) {
  if (!showing) {
    map.removeMaxValueAnnotation();
    return;
  }
  // Every option other than altitude takes the speed branch, so a third option would need its own
  // case here.
  const auto point = viewModel.selectedGraphOption() == TripMapAndGraphsGraphOption::altitude
                         ? viewModel.maxAltitudePoint()
                         : viewModel.maxSpeedPoint();
  if (!point) {
    map.removeMaxValueAnnotation();
    return;
  }
  map.showMaxValueAnnotation(viewModel.maxValueTitle(), viewModel.maxValueDescription(*point),
                             point->coordinate());
}

void showTripPointDescription(LocationDescriptionView& description, trellium::RouteMapView& map,
                              const TripPointDescription& point) {
  description.configure(point.locationDescription);
  map.showPointAnnotation(point.value, point.coordinate);
}

}  // namespace korvane
