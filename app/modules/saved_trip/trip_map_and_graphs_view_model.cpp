/*
 * Turns one configured route into graph entries, axis bounds and formatted texts for the selected
 * option. The speed entries are generated first and the altitude entries are built from them. A
 * pick runs from the selected entries to the entry's point, then to a place text that may come at
 * once or later, and ends in complete(), which adds the value, date and time. The request counter
 * links the start of that path to its end.
 */
#include "app/modules/saved_trip/trip_map_and_graphs_view_model.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "app/kit/app_formatter.hpp"
#include "app/kit/kit_assets.hpp"
#include "app/kit/localization_key.hpp"
#include "app/kit/named_colors.hpp"
#include "app/modules/saved_trip/graph_axis_formatters.hpp"
#include "app/services/reverse_geocode.hpp"
#include "platform/foundation/date_formatter.hpp"
#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/main_thread.hpp"
#include "tracking/formatter.hpp"
#include "tracking/units.hpp"

namespace korvane {

using platform::AttributedString;
using platform::charts::ChartDataEntry;
using trellium::LocationPoint;

namespace {

constexpr std::string_view kDescriptionFont = "HelveticaNeueLTPro-Bd";
constexpr std::string_view kTitleFont = "SFProDisplay-Bold";

/// The size of the location, date and time texts on `screen`: 16 points times the screen scale,
/// within 16 to 20.
double locationFontSize(const platform::Screen& screen) {
  // A scale of 1.1 gives 17.6 points; 0.9 would give 14.4 and is raised to 16, and 1.3 would give
  // 20.8 and is cut to 20.
  return std::clamp(16 * AppFormatter::screenScale(screen), 16.0, 20.0);
}

const platform::DateFormatter& dateFormatter() {
  static const platform::DateFormatter formatter("MMM d, yyyy");
  return formatter;
}

const platform::DateFormatter& timeFormatter() {
  // The pattern comes from the locale current at the first call; later calls reuse the same
  // formatter.
  static const platform::DateFormatter formatter(
      platform::DateFormatter::mediumTimePattern(platform::Locale::current()));
  return formatter;
}

AttributedString descriptionText(std::string_view text, double fontSize) {
  platform::TextAttributes attributes;
  attributes.font = appFont(kDescriptionFont, fontSize);
  return AttributedString(text, attributes);
}

// Takes the light variant of a named colour, so these texts keep one colour in a dark appearance
// too.
platform::Color resolved(NamedColor name) {
  return color(name).light;
}

/// The first point with the greatest value (a later one wins only when strictly greater).
trellium::LocationPointPtr firstGreatest(const trellium::Route& route,
                                         double (LocationPoint::*value)() const) {
  trellium::LocationPointPtr best;
  for (const auto& point : route.locationPointsArray()) {
    // The first point is taken whatever its value, so altitudes of -12, -3 and -8 give the point
    // at -3 instead of losing to a starting zero. A route without points leaves best null.
    if (!best || ((*point).*value)() > ((*best).*value)()) best = point;
  }
  return best;
}

}  // namespace

TripMapAndGraphsViewModel::TripMapAndGraphsViewModel(std::shared_ptr<TripPointGeocoding> geocoder,
                                                     const platform::Screen& screen)
    : geocoder_(std::move(geocoder)), locationFontSize_(locationFontSize(screen)) {
  // Checked here once, because locationText() uses the geocoder without a test of its own.
  if (!geocoder_) platform::fatalError("The trip graphs need a geocoder");
}

void TripMapAndGraphsViewModel::configure(
    trellium::RoutePtr route, std::shared_ptr<const trellium::IUnitsProvider> unitsProvider,
    std::shared_ptr<const IMainSettings> settings) {
  platform::assertMainThread();
  route_ = std::move(route);
  unitsProvider_ = std::move(unitsProvider);
  settings_ = std::move(settings);
  if (!route_ || !unitsProvider_ || !settings_) {
    platform::fatalError("The trip graphs need a route, units and settings");
  }
  // Built only after the null check, since it is handed the route and the units. Its presence is
  // also what graphSpeedValues() takes as the sign that configure() has run.
  generator_.emplace(route_, RouteGraphDataGenerator::kTripGraphEntries, unitsProvider_);
}

// Readers come through here and units(), so a forgotten configure() stops with a message instead
// of dereferencing a null pointer.
const trellium::Route& TripMapAndGraphsViewModel::route() const {
  if (!route_) platform::fatalError("The trip graphs were not configured");
  return *route_;
}

const trellium::IUnitsProvider& TripMapAndGraphsViewModel::units() const {
  if (!unitsProvider_) platform::fatalError("The trip graphs were not configured");
  return *unitsProvider_;
}

const std::vector<ChartDataEntry>& TripMapAndGraphsViewModel::graphSpeedValues() {
  if (!speedValues_) {
    if (!generator_) platform::fatalError("The trip graphs were not configured");
    speedValues_ = generator_->generate(generator_->speedValueFunction());
  }
  return *speedValues_;
}

const std::vector<ChartDataEntry>& TripMapAndGraphsViewModel::graphAltitudeValues() {
  if (!altitudeValues_) {
    const double factor = units().factors().elevation;
    std::vector<ChartDataEntry> altitudes;
    altitudes.reserve(graphSpeedValues().size());
    for (const ChartDataEntry& entry : graphSpeedValues()) {
      const auto point = entry.data<LocationPoint>();
      if (!point) platform::fatalError("A graph entry without its point");
      // Each altitude entry keeps the x and the point of its speed entry and changes only y: with
      // a factor of 3.28, an altitude of 100 is plotted at 328. The point must travel along
      // because describePoint() reads it back from whichever list is selected.
      altitudes.emplace_back(entry.x, point->altitude() * factor, point);
    }
    altitudeValues_ = std::move(altitudes);
  }
  return *altitudeValues_;
}

trellium::LocationPointPtr TripMapAndGraphsViewModel::maxSpeedPoint() {
  // The outer optional tells whether the search has run, while the pointer inside may be null for
  // a route without points. Testing the pointer instead would repeat the search on every read of
  // such a route.
  if (!maxSpeedPoint_) maxSpeedPoint_ = firstGreatest(route(), &LocationPoint::speed);
  return *maxSpeedPoint_;
}

trellium::LocationPointPtr TripMapAndGraphsViewModel::maxAltitudePoint() {
  if (!maxAltitudePoint_) maxAltitudePoint_ = firstGreatest(route(), &LocationPoint::altitude);
  return *maxAltitudePoint_;
}

// The same choice of list as in graphConfiguration(), so an index picked on the shown graph finds
// its own entry here.
const std::vector<ChartDataEntry>& TripMapAndGraphsViewModel::selectedEntries() {
  return selected_ == TripMapAndGraphsGraphOption::altitude ? graphAltitudeValues()
                                                            : graphSpeedValues();
}

// The bounds are compared as stored, but the margin is taken off after conversion, so it is always
// in display units. With a factor of 1, bounds of 120.2 and 120.9 are equal once truncated and the
// axis starts at 115.2; bounds of 120.9 and 121.1 are not, and it starts at 120.9.
double TripMapAndGraphsViewModel::altitudeAxisMinimum() const {
  const auto& info = route().additionalInfo();
  const double minimum = info.minElevation * units().factors().elevation;
  const auto low = truncatedValue(info.minElevation);
  const auto high = truncatedValue(info.maxElevation);
  // Bounds that are not whole-number comparable (not finite, out of range) get no margin.
  return low && high && *low == *high ? minimum - kAltitudeAxisMargin : minimum;
}

// Both options get the same duration and the same last value; only the entries, title, formatter
// and axis minimum follow the selection. The fields are filled by position, so their order here
// must match TripGraphConfiguration.
TripGraphConfiguration TripMapAndGraphsViewModel::graphConfiguration() {
  const trellium::Units stored = units().units();
  const double duration = route().timeInfo()->allTime;
  if (selected_ == TripMapAndGraphsGraphOption::altitude) {
    return {graphAltitudeValues(),
            trellium::elevationTitle(stored),
            std::make_shared<AltitudeFormatter>(),
            altitudeAxisMinimum(),
            duration,
            5};
  }
  return {graphSpeedValues(),
          trellium::speedTitle(stored),
          std::make_shared<SpeedFormatter>(),
          0,
          duration,
          5};
}

AttributedString TripMapAndGraphsViewModel::valueText(const LocationPoint& point,
                                                      const platform::Color& color) const {
  const std::string text = selected_ == TripMapAndGraphsGraphOption::altitude
                               ? units().elevationText(point.altitude(), 0, "")
                               : units().speedText(point.speed(), 1, "");
  AttributedString value = AppFormatter::valueText(text, kDescriptionFont, 24, 13);
  platform::TextAttributes colour;
  colour.foregroundColor = color;
  // The colour is added over the full length afterwards, because the formatter call above takes
  // only fonts and sizes.
  value.addAttributes(colour, {0, value.length()});
  return value;
}

AttributedString TripMapAndGraphsViewModel::maxValueTitle() const {
  platform::TextAttributes attributes;
  attributes.font = appFont(kTitleFont, 12);
  attributes.foregroundColor = resolved(NamedColor::kvDarkDarkGray);
  return AttributedString(localized(selected_ == TripMapAndGraphsGraphOption::altitude
                                        ? LocalizationKey::dataCellMaxAltitudeTitle
                                        : LocalizationKey::dataCellMaxSpeedTitle),
                          attributes);
}

// Uses the same formatting as a picked point's value, in dark gray where complete() uses light
// blue.
AttributedString TripMapAndGraphsViewModel::maxValueDescription(const LocationPoint& point) const {
  return valueText(point, resolved(NamedColor::kvDarkDarkGray));
}

void TripMapAndGraphsViewModel::locationText(platform::Coordinate2D coordinate,
                                             std::function<void(AttributedString)> done) {
  if (!settings_) platform::fatalError("The trip graphs were not configured");
  if (!showsAddress(settings_->locationType(), geocoder_->isAvailable())) {
    done(descriptionText(coordinatesText(coordinate), locationFontSize_));
    return;
  }
  // The callback captures the font size by value and not the view model, so a late answer never
  // touches a destroyed object here; describePoint()'s own callback decides whether the text is
  // still wanted.
  geocoder_->geocode(
      coordinate, [done = std::move(done), fontSize = locationFontSize_](auto lines) {
        // Only the first address line is shown. A failure and a success without lines both give
        // "-", so the description is still completed.
        done(descriptionText(lines && !lines->empty() ? lines->front() : "-", fontSize));
      });
}

void TripMapAndGraphsViewModel::describePoint(std::size_t index, DescriptionCompletion completion) {
  platform::assertMainThread();
  const auto& entries = selectedEntries();
  // Leaving before the counter is raised keeps an earlier request that still waits for its address
  // valid.
  if (index >= entries.size()) return;  // no such entry: nothing to describe
  const auto point = entries[index].data<LocationPoint>();
  if (!point) platform::fatalError("A graph entry without its point");
  // The number must be taken before locationText(), which may answer before it returns. If pick A
  // takes 1 and pick B takes 2, A's late answer finds 1 against 2 in complete() and is dropped.
  const std::uint64_t request = ++latestRequest_;
  std::weak_ptr<TripMapAndGraphsViewModel> weak = weak_from_this();
  locationText(point->coordinate(),
               [weak, request, point, completion = std::move(completion)](AttributedString text) {
                 // The locked pointer keeps the view model alive until complete() returns, even if
                 // the completion releases the last other owner. The captured point is a shared
                 // pointer for the same reason: it must outlast the wait.
                 if (auto self = weak.lock())
                   self->complete(request, *point, std::move(text), completion);
               });
}

void TripMapAndGraphsViewModel::complete(std::uint64_t request, const LocationPoint& point,
                                         AttributedString location,
                                         const DescriptionCompletion& completion) {
  if (request != latestRequest_ || !completion) return;  // a newer request answers instead
  const platform::Date date{point.timestamp()};
  // The value follows the option selected now, not the one at the time of the pick: after a switch
  // from speed to altitude during the wait, it is the altitude of the same point.
  completion(TripPointDescription{
      valueText(point, resolved(NamedColor::kvLightBlue)), point.coordinate(),
      LocationDescriptionViewModel{
          std::move(location), descriptionText(dateFormatter().string(date), locationFontSize_),
          descriptionText(timeFormatter().string(date), locationFontSize_)}});
}

}  // namespace korvane
