/*
 * Turns a route's measurements into display texts. Raw figures come from the route or from the
 * shared route functions, the units provider words speeds, distances and elevations, and
 * AppFormatter styles a finished text in a separate step. routeTexts gathers six plain texts in
 * one call. An instance holds only a reference to the units provider, which must therefore outlive
 * it.
 */
#include "app/kit/trip_value_rules.hpp"

#include <algorithm>

#include "app/core/route_figures.hpp"
#include "app/kit/app_formatter.hpp"
#include "app/kit/kit_assets.hpp"
#include "platform/ui/screen.hpp"
#include "tracking/formatter.hpp"

namespace korvane {

namespace {

// Shared by speeds and distances; altitudeText takes its own digit count.
constexpr int kFractionDigits = 1;

}  // namespace

double ScaledSize::at(double screenScale) const {
  // With base 20 and cap 50, scale 2 gives 40, scale 3 gives 60 cut to 50, and scale 0.5 gives 10
  // raised to 20. The cap is applied last, so it wins even over a larger base.
  return std::min(std::max(base * screenScale, base), cap);
}

std::string TripValueRules::durationText(double seconds) {
  std::string text =
      trellium::Formatter::hoursMinutesSecondsFormatter().string(seconds).value_or("");
  // Removes every blank, not just the outer ones: "1h 2m" becomes "1h2m".
  std::erase(text, ' ');
  return text;
}

double TripValueRules::travelTime(const trellium::Route& route) {
  return routeTravelTime(route);
}

double TripValueRules::averageSpeed(const trellium::Route& route, SettingsAverageSpeedType type) {
  return routeAverageSpeed(route, type);
}

double TripValueRules::averageAltitude(const trellium::Route& route) {
  const auto& info = route.additionalInfo();
  // This is the midpoint of the two extremes, not a mean over the track: 100 and 300 give 200,
  // however long the trip stayed at either height.
  return (info.minElevation + info.maxElevation) * 0.5;
}

TripValueRules::RouteTexts TripValueRules::routeTexts(const trellium::Route& route,
                                                      SettingsAverageSpeedType averageType) const {
  const auto& time = route.timeInfo();
  // The values fill RouteTexts by position, so their order must match its fields; as all are
  // strings, a swap would still compile. Without time info, all time and stopped time are written
  // as durations of 0 seconds.
  return {
      durationText(time ? time->allTime : 0),      durationText(travelTime(route)),
      durationText(time ? time->stoppedTime : 0),  speedText(route.additionalInfo().maxSpeed),
      speedText(averageSpeed(route, averageType)), distanceText(route.additionalInfo().distance)};
}

std::string TripValueRules::speedText(double metresPerSecond) const {
  return units_.speedText(metresPerSecond, kFractionDigits, "");
}

std::string TripValueRules::distanceText(double metres) const {
  return units_.distanceText(metres, kFractionDigits, "");
}

std::string TripValueRules::altitudeText(double metres, int fractionDigits) const {
  return units_.elevationText(metres, fractionDigits, "");
}

platform::AttributedString TripValueRules::present(std::string_view text, double valueSize,
                                                   double unitSize,
                                                   const platform::Screen& screen) {
  return AppFormatter::valueText(text, kFontName, valueSize, unitSize, screen);
}

platform::AttributedString TripValueRules::present(std::string_view text, double valueSize,
                                                   double unitSize) {
  return AppFormatter::valueText(text, kFontName, valueSize, unitSize);
}

platform::AttributedString TripValueRules::placeholder(double valueSize) {
  platform::TextAttributes attributes;
  // The font is set directly, so the dash takes valueSize without being split into number and unit
  // runs.
  attributes.font = appFont(kFontName, valueSize);
  return platform::AttributedString(kPlaceholder, attributes);
}

}  // namespace korvane
