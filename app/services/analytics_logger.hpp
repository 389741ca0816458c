#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/core/analytics_logging.hpp"
#include "app/storage/defaults_storage.hpp"
#include "platform/analytics/analytics_service.hpp"
#include "tracking/route.hpp"
#include "tracking/statistics_calculator.hpp"
#include "tracking/units.hpp"

namespace korvane {

/// Names the app's events and user properties and hands them to the analytics service. Holds no
/// state of its own: the settings store (read for the launch properties, written only for the
/// one-time history flag) and the service are given at creation.
///
/// Values are sent in stored units (metres, m/s, seconds), never the user's display units:
/// doubles as the shortest decimal text that reads back as the same value, integers in plain
/// digits, Booleans as "on"/"off".
class AnalyticsLogger final : public IAnalyticsLogger {
 public:
  /// Subjects of events; each text is the case's own name.
  struct EventKeys {
    static constexpr std::string_view rate = "rate";
    static constexpr std::string_view review = "review";
    static constexpr std::string_view export_trip = "export_trip";
    static constexpr std::string_view share_trip = "share_trip";
    static constexpr std::string_view route = "route";
    static constexpr std::string_view alert_no_data = "alert_no_data";
  };
  /// Verbs of events; an event is named subject "_" verb.
  struct EventAction {
    static constexpr std::string_view prompt = "prompt";
    static constexpr std::string_view start = "start";
    static constexpr std::string_view deleted = "deleted";
    static constexpr std::string_view recorded = "recorded";
    static constexpr std::string_view discarded = "discarded";
    static constexpr std::string_view impression = "impression";
    static constexpr std::string_view delete_ = "delete";
    static constexpr std::string_view resume = "resume";
    static constexpr std::string_view action = "action";
  };
  /// Names of user properties ("speedometer_view_skale" is spelled so on purpose: the dashboards
  /// know it by that name).
  struct PropertyKeys {
    static constexpr std::string_view avg_speed_total = "avg_speed_total";
    static constexpr std::string_view avg_speed_travel = "avg_speed_travel";
    static constexpr std::string_view distance = "distance";
    static constexpr std::string_view max_speed = "max_speed";
    static constexpr std::string_view stopped_time = "stopped_time";
    static constexpr std::string_view total_time = "total_time";
    static constexpr std::string_view travel_time = "travel_time";
    static constexpr std::string_view trip_count = "trip_count";
    static constexpr std::string_view digitalspeed_view = "digitalspeed_view";
    static constexpr std::string_view speedometer_view = "speedometer_view";
    static constexpr std::string_view odometer_view = "odometer_view";
    static constexpr std::string_view measurement_system = "measurement_system";
    static constexpr std::string_view speedometer_view_skale = "speedometer_view_skale";
    static constexpr std::string_view average_speed = "average_speed";
    static constexpr std::string_view iCloud = "iCloud";
  };

  /// Neither may be null (a null one stops the program).
  AnalyticsLogger(std::shared_ptr<IDefaultsStorage> defaults,
                  std::shared_ptr<platform::IAnalyticsService> service);

  void logRouteStart(TripOrigin origin) override;
  void logRouteStartShortcut() override;
  void logRouteEnded(const trellium::Route& route, TripEnding ending, TripOrigin origin) override;
  void logRouteDeleted(const trellium::Route& route) override;
  void logRecordedRoutesOnce(std::span<const trellium::RoutePtr> routes) override;
  void logExportTrip(std::string_view format) override;
  void logShareTrip() override;
  void logRateAction() override;
  void logReviewPrompt() override;
  void logAlertNoDataImpression() override;
  void logAlertNoDataResume() override;
  void logAlertNoDataDelete() override;

  void setSpeedometerView(SpeedometerType type) override;
  void setOdometerView(OdometerType type) override;
  void setDigitalSpeedView(bool isOn) override;
  void setSpeedometerScale(SpeedometerScaleEnum scale) override;
  void setMeasurementSystem(trellium::Units units) override;
  void setAverageSpeedType(SettingsAverageSpeedType type) override;
  void setICloud(bool isOn) override;
  void setStatistics(const trellium::RoutesStatistics& statistics) override;
  void setAppearanceProperties(const trellium::RoutesStatistics& statistics) override;

  /// The texts, for whoever shows or checks them.
  static std::string eventName(std::string_view key, std::string_view action);
  static std::string odometerText(OdometerType type);  // "off", "on_current", "on_all"
  static std::string scaleText(SpeedometerScaleEnum scale, trellium::Units units);  // "0-240"
  static std::string_view switchText(bool isOn);                                    // "on", "off"
  static std::string numberText(double value);  // shortest round-trip decimal
  /// The parameters of a route end or deletion.
  static platform::AnalyticsParameters routeParameters(const trellium::Route& route);

 private:
  void send(std::string_view name,
            std::optional<platform::AnalyticsParameters> parameters = std::nullopt);
  void setProperty(std::string_view name, std::string_view value);

  std::shared_ptr<IDefaultsStorage> defaults_;
  std::shared_ptr<platform::IAnalyticsService> service_;
};

}  // namespace korvane
