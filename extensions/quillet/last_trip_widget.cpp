/*
 * Connects the stored trip to the widget system. The configuration from body() holds a timeline
 * and a content closure: the timeline asks the provider for the trip at each snapshot or timeline
 * request and answers with a single entry, and the closure turns that entry into a view. An entry
 * without a trip is a normal state that passes through unchanged until the closure picks the
 * sample for it.
 */
#include "extensions/quillet/last_trip_widget.hpp"

#include "extensions/quillet/last_trip_view.hpp"
#include "extensions/quillet/widget_background.hpp"
#include "extensions/quillet/widget_link.hpp"

namespace quillet {

using namespace platform::widgets;

// Built once, on the first call, and shared from then on, so callers may keep the reference.
const korvane::Trip& sampleTrip() {
  static const korvane::Trip trip{"July 5, 2021 Home / Coffee",
                                  "00:00:14",
                                  {"0,0", "km"},
                                  std::nullopt,
                                  korvane::GraphData{"km/h", {}}};
  return trip;
}

LastTripTimeline::LastTripTimeline(std::shared_ptr<const korvane::ILastTripWidgetProvider> provider,
                                   std::shared_ptr<const platform::Clock> clock)
    : provider_(std::move(provider)), clock_(std::move(clock)) {}

// Answers without asking the provider; the empty trip makes the content closure draw the redacted
// sample.
LastTripEntry LastTripTimeline::placeholder(const TimelineContext&) const {
  return {clock_->now(), std::nullopt};
}

LastTripEntry LastTripTimeline::storedEntry() const {
  std::optional<korvane::Trip> trip = provider_->storedLastTrip();
  return {clock_->now(), std::move(trip)};
}

void LastTripTimeline::getSnapshot(const TimelineContext&,
                                   std::function<void(LastTripEntry)> completion) const {
  completion(storedEntry());
}

void LastTripTimeline::getTimeline(const TimelineContext&,
                                   std::function<void(Timeline<LastTripEntry>)> completion) const {
  // With this policy a newly saved trip appears only after something outside the timeline asks for
  // a reload.
  completion(Timeline<LastTripEntry>{{storedEntry()}, ReloadPolicy::never()});
}

LastTripWidget::LastTripWidget(std::shared_ptr<const korvane::ILastTripWidgetProvider> provider,
                               std::shared_ptr<const platform::Clock> clock,
                               platform::SystemVersion version,
                               std::filesystem::path previewsFolder)
    : provider_(std::move(provider)),
      clock_(std::move(clock)),
      version_(version),
      previewsFolder_(std::move(previewsFolder)) {}

WidgetConfiguration LastTripWidget::body() const {
  // Copied to a local so that the closure holds values and not `this`; it can then outlive the
  // widget object.
  const platform::SystemVersion version = version_;
  auto content = [version, previews = previewsFolder_](const LastTripEntry& entry) {
    const View view =
        entry.trip ? LastTripView(*entry.trip, previews)
                   : LastTripView(sampleTrip(), previews).redacted(RedactionReasons::placeholder());
    return withEmptyBackground(view, version);
  };
  WidgetConfiguration configuration =
      StaticConfiguration<LastTripEntry>(
          lastTripWidgetKind(), std::make_shared<LastTripTimeline>(provider_, clock_), content)
          .configurationDisplayName("Widget__LastRideDisplayName")
          .description("Widget__LastRideDescription")
          .supportedFamilies({WidgetFamily::systemMedium, WidgetFamily::systemLarge});
  // The views bring their own insets, so the system's margins are dropped where the version allows
  // it.
  return canDisableContentMargins(version) ? configuration.contentMarginsDisabled() : configuration;
}

}  // namespace quillet
