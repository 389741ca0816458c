/*
 * Connects the stored statistics to the lock-screen widget. The configuration creates a timeline
 * that shares the widget's provider and clock, the timeline answers each request with one dated
 * entry before the call returns, and the view closure draws that entry. Snapshots and timelines
 * take their entry from the same helper, so they treat missing data alike.
 */
#include "extensions/quillet/statistics_widget.hpp"

#include <cmath>

#include "extensions/quillet/statistics_view.hpp"
#include "extensions/quillet/widget_background.hpp"

namespace quillet {

using namespace platform::widgets;

StatisticsTimeline::StatisticsTimeline(
    std::shared_ptr<const korvane::IStatisticsWidgetProvider> provider,
    std::optional<std::int64_t> timeoutSeconds, std::shared_ptr<const platform::Clock> clock)
    : provider_(std::move(provider)), timeoutSeconds_(timeoutSeconds), clock_(std::move(clock)) {}

// Does not touch the store, so it can answer with default figures even when no statistics have
// been saved.
StatisticsEntry StatisticsTimeline::placeholder(const TimelineContext&) const {
  return {clock_->now(), korvane::WidgetStatisticsData::defaultValue()};
}

StatisticsEntry StatisticsTimeline::storedEntry() const {
  // The time is taken before the store is read, so a slow read does not move the entry's date
  // forward.
  const platform::Date now = clock_->now();
  return {now,
          provider_->storedStatistics().value_or(korvane::WidgetStatisticsData::defaultValue())};
}

void StatisticsTimeline::getSnapshot(const TimelineContext&,
                                     std::function<void(StatisticsEntry)> completion) const {
  completion(storedEntry());
}

void StatisticsTimeline::getTimeline(
    const TimelineContext&, std::function<void(Timeline<StatisticsEntry>)> completion) const {
  StatisticsEntry entry = storedEntry();
  ReloadPolicy policy = ReloadPolicy::never();
  // The time-out counts from the entry's own date: 3600 with an entry dated 12:00 asks for a
  // reload after 13:00. Zero or a negative value is passed on as it is and gives a date at or
  // before the entry's.
  if (timeoutSeconds_) {
    const platform::Date reload =
        entry.date.addingTimeInterval(static_cast<double>(*timeoutSeconds_));
    // A date the calendar cannot name gives no reload.
    if (std::isfinite(reload.sinceReferenceDate)) policy = ReloadPolicy::after(reload);
  }
  // The entry is moved only here, because the reload date above is computed from it.
  completion(Timeline<StatisticsEntry>{{std::move(entry)}, policy});
}

StatisticsWidget::StatisticsWidget(
    std::string kind, std::optional<std::int64_t> reloadingTimeoutSeconds,
    std::shared_ptr<const korvane::IStatisticsWidgetProvider> provider,
    std::shared_ptr<const platform::Clock> clock, platform::SystemVersion version)
    : kind_(std::move(kind)),
      reloadingTimeoutSeconds_(reloadingTimeoutSeconds),
      provider_(std::move(provider)),
      clock_(std::move(clock)),
      version_(version) {}

WidgetConfiguration StatisticsWidget::body() const {
  // The local copy lets the closure capture the version by value instead of the widget itself, so
  // the configuration can outlive the widget that made it.
  const platform::SystemVersion version = version_;
  return StaticConfiguration<StatisticsEntry>(
             kind_,
             std::make_shared<StatisticsTimeline>(provider_, reloadingTimeoutSeconds_, clock_),
             [version](const StatisticsEntry& entry) {
               return withEmptyBackground(StatisticsView(entry.statistics), version);
             })
      .configurationDisplayName("Widget__StatsDisplayName")
      .description("Widget__StatsDescription")
      .supportedFamilies({WidgetFamily::accessoryCircular, WidgetFamily::accessoryRectangular});
}

}  // namespace quillet
