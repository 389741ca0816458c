#pragma once

// The two analytics operations the saved-routes service raises. The app's analytics logger
// implements them beside its other events and properties; tests record them.

#include "tracking/route.hpp"
#include "tracking/statistics_calculator.hpp"

namespace korvane {

class ISavedRoutesAnalytics {
 public:
  virtual ~ISavedRoutesAnalytics() = default;
  /// The "route_deleted" event with the route's parameters. Main thread.
  virtual void logRouteDeleted(const trellium::Route& route) = 0;
  /// The statistics user properties over every saved trip. Main thread.
  virtual void setStatistics(const trellium::RoutesStatistics& statistics) = 0;
};

}  // namespace korvane
