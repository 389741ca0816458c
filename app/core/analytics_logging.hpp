#pragma once

// The analytics interface the app's screens and services log their events through.

#include <span>
#include <string_view>

#include "app/core/saved_routes_service_analytics.hpp"
#include "app/core/settings_types.hpp"
#include "app/core/speedometer_types.hpp"
#include "tracking/route.hpp"
#include "tracking/statistics_calculator.hpp"
#include "tracking/units.hpp"

namespace korvane {

/// The app's analytics: one operation per event or user property. Main thread, except
/// setStatistics(), which may follow store work on a background queue. The saved-routes service
/// sees it through the two operations it raises (logRouteDeleted, setStatistics).
/// Where a recording was started or ended from.
enum class TripOrigin : bool { phone, watch };
/// How a recording ended: kept in the trip log, or thrown away.
enum class TripEnding : bool { saved, discarded };

class IAnalyticsLogger : public ISavedRoutesAnalytics {
 public:
  // Events.
  virtual void logRouteStart(TripOrigin origin) = 0;
  virtual void logRouteStartShortcut() = 0;
  virtual void logRouteEnded(const trellium::Route& route, TripEnding ending,
                             TripOrigin origin) = 0;
  // logRouteDeleted(const trellium::Route&): from ISavedRoutesAnalytics.
  /// The history of saved trips (newest first), sent once per installation.
  virtual void logRecordedRoutesOnce(std::span<const trellium::RoutePtr> routes) = 0;
  virtual void logExportTrip(std::string_view format) = 0;
  virtual void logShareTrip() = 0;
  virtual void logRateAction() = 0;
  virtual void logReviewPrompt() = 0;
  virtual void logAlertNoDataImpression() = 0;
  virtual void logAlertNoDataResume() = 0;
  virtual void logAlertNoDataDelete() = 0;

  // User properties.
  virtual void setSpeedometerView(SpeedometerType type) = 0;
  virtual void setOdometerView(OdometerType type) = 0;
  virtual void setDigitalSpeedView(bool isOn) = 0;
  virtual void setSpeedometerScale(SpeedometerScaleEnum scale) = 0;
  virtual void setMeasurementSystem(trellium::Units units) = 0;
  virtual void setAverageSpeedType(SettingsAverageSpeedType type) = 0;
  virtual void setICloud(bool isOn) = 0;
  // setStatistics(const trellium::RoutesStatistics&): from ISavedRoutesAnalytics.
  /// Every appearance property from the stored settings, then the statistics (once after launch).
  virtual void setAppearanceProperties(const trellium::RoutesStatistics& statistics) = 0;
};

}  // namespace korvane
