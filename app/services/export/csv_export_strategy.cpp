#include "app/services/export/csv_export_strategy.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "app/services/export/date_texts.hpp"
#include "app/services/export/number_text.hpp"
#include "platform/foundation/fatal_error.hpp"

namespace korvane {
namespace {

constexpr std::string_view kCsvSeparator = ", ";

// A value that is not finite (a corrupt point) leaves its cell empty.
void appendNumber(double value, TextOutput& output) {
  if (!std::isfinite(value)) return;
  char* out = output.reserve(NumberText::kMaxLength);
  output.commit(NumberText::write(value, out));
}

// Whole seconds cut toward zero; times beyond the 64-bit range (a corrupt point) saturate.
void appendWholeSeconds(double seconds, TextOutput& output) {
  constexpr double kLimit = 9.2e18;
  std::int64_t whole = 0;
  if (std::isfinite(seconds)) {
    whole = static_cast<std::int64_t>(std::fmax(-kLimit, std::fmin(kLimit, std::trunc(seconds))));
  }
  char* out = output.reserve(24);
  output.commit(static_cast<std::size_t>(std::to_chars(out, out + 24, whole).ptr - out));
}

}  // namespace

CSVExportStrategy::CSVExportStrategy(
    CSVExportMeasureInfoDescription measureInfoDescription,
    std::shared_ptr<const trellium::ILocationPointCalculator> locationPointCalculator,
    platform::Locale locale, platform::TimeZone timeZone)
    : measureInfoDescription_(std::move(measureInfoDescription)),
      locationPointCalculator_(std::move(locationPointCalculator)),
      locale_(std::move(locale)),
      timeZone_(std::move(timeZone)) {
  if (!locationPointCalculator_) platform::fatalError("CSVExportStrategy needs a point calculator");
}

bool CSVExportStrategy::write(const trellium::Route& route, const RoutePointFeed& points,
                              TextOutput& output) const {
  const CSVExportMeasureInfoDescription& units = measureInfoDescription_;
  output.append("Date, Time, Elapsed time (sec), Distance (");
  output.append(units.distance);
  output.append("), Speed (");
  output.append(units.speed);
  output.append("), Latitude, Longitude, Accuracy (");
  output.append(units.accuracy);
  output.append("), Altitude (");
  output.append(units.accuracy);
  output.append(")");

  CachedDateText dates(platform::DateFormatter("dd/MM/yy", locale_, timeZone_), 86400);
  CachedDateText times(platform::DateFormatter("h:mm a O", locale_, timeZone_), 60);
  double distance = 0;  // running total, display units
  // Held by its own pointer: the page it came in may be gone when the next point is written.
  trellium::LocationPointPtr previous;
  const auto writePoint = [&](const trellium::LocationPointPtr& pointPtr) {
    const trellium::LocationPoint& point = *pointPtr;
    // The running total counts the steps the trip's own distance counts (those into a moving
    // point, not from a start of pause), so the last row reads the trip's distance.
    if (previous != nullptr && point.pointType().isMoving() &&
        !previous->pointType().isStartPause()) {
      distance += locationPointCalculator_->distance(point, *previous) * units.multDistance;
    }
    const platform::Date timestamp{point.timestamp()};
    output.append('\n');
    output.append(dates.text(timestamp));
    output.append(kCsvSeparator);
    output.append(times.text(timestamp));
    output.append(kCsvSeparator);
    appendWholeSeconds(point.timestamp() - route.creationTime(), output);
    output.append(kCsvSeparator);
    appendNumber(distance, output);
    output.append(kCsvSeparator);
    appendNumber(point.speed() * units.multSpeed, output);
    output.append(kCsvSeparator);
    appendNumber(point.coordinate().latitude, output);
    output.append(kCsvSeparator);
    appendNumber(point.coordinate().longitude, output);
    output.append(kCsvSeparator);
    appendNumber(point.horizontalAccuracy() * units.multElevation, output);
    output.append(kCsvSeparator);
    appendNumber(point.altitude() * units.multElevation, output);
    previous = pointPtr;
  };
  return points([&](RoutePointPage page) {
    for (const trellium::LocationPointPtr& point : page) writePoint(point);
  });
}

}  // namespace korvane
