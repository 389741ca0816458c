#pragma once

// TripValueRules: how the live data page, the tablet's data panel and the paused-trip summary turn
// a trip's raw values into texts. Times are abbreviated durations without blanks; speeds and
// distances have one fraction digit with the unit title right after the number; the average
// speed follows the average-speed setting; a value not known yet shows the placeholder "-".

#include <string>

#include "app/core/settings_types.hpp"
#include "app/kit/app_formatter.hpp"
#include "platform/graphics/attributed_string.hpp"
#include "tracking/route.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {

/// Font sizes that grow with the screen: min(max(base * scale, base), cap).
struct ScaledSize {
  double base;
  double cap;
  double at(double screenScale) const;
};

class TripValueRules {
 public:
  static constexpr std::string_view kFontName = "HelveticaNeueLTPro-Bd";
  static constexpr std::string_view kPlaceholder = "-";

  explicit TripValueRules(const trellium::IUnitsProvider& units) : units_(units) {}

  /// An abbreviated duration ("1h 2m 3s") without its blanks; empty when it cannot be formatted.
  static std::string durationText(double seconds);
  /// All time minus stopped time; 0 without time info.
  static double travelTime(const trellium::Route& route);
  /// Overall: distance over all time (0 when all time is 0); moving: the route's moving average.
  static double averageSpeed(const trellium::Route& route, SettingsAverageSpeedType type);
  /// The mean of the route's lowest and highest elevation.
  static double averageAltitude(const trellium::Route& route);

  std::string speedText(double metresPerSecond) const;
  std::string distanceText(double metres) const;
  std::string altitudeText(double metres, int fractionDigits = 1) const;

  /// A trip's running figures as the live panels write them.
  struct RouteTexts {
    std::string allTime;
    std::string travelTime;
    std::string stoppedTime;
    std::string maxSpeed;
    std::string averageSpeed;
    std::string distance;
  };
  RouteTexts routeTexts(const trellium::Route& route, SettingsAverageSpeedType averageType) const;

  /// The text in the value font: number runs at `valueSize`, the rest at `unitSize`, both
  /// scaled to `screen`.
  static platform::AttributedString present(std::string_view text, double valueSize,
                                            double unitSize, const platform::Screen& screen);
  /// The same at fixed sizes (the tablet's).
  static platform::AttributedString present(std::string_view text, double valueSize,
                                            double unitSize);
  /// "-" in the value font at `valueSize`.
  static platform::AttributedString placeholder(double valueSize);

 private:
  const trellium::IUnitsProvider& units_;
};

}  // namespace korvane
