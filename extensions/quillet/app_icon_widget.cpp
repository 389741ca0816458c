/*
 * Builds the icon widget's configuration on one of two timelines, chosen by whether a provider was
 * given. With one, statistics entries feed the view and its label; without one, entries hold just
 * the current date and the view gets no model. Both ways end in the same background wrapper, texts
 * and family.
 */
#include "extensions/quillet/app_icon_widget.hpp"

#include "extensions/quillet/app_icon_view.hpp"
#include "extensions/quillet/statistics_widget.hpp"
#include "extensions/quillet/widget_background.hpp"

namespace quillet {

using namespace platform::widgets;

AppIconTimeline::AppIconTimeline(std::shared_ptr<const platform::Clock> clock)
    : clock_(std::move(clock)) {}

AppIconEntry AppIconTimeline::placeholder(const TimelineContext&) const {
  return {clock_->now()};
}

void AppIconTimeline::getSnapshot(const TimelineContext&,
                                  std::function<void(AppIconEntry)> completion) const {
  completion(AppIconEntry{clock_->now()});
}

// One entry is enough because the view built for it doesn't use its date; the never policy asks
// for no further timeline.
void AppIconTimeline::getTimeline(const TimelineContext&,
                                  std::function<void(Timeline<AppIconEntry>)> completion) const {
  completion(Timeline<AppIconEntry>{{AppIconEntry{clock_->now()}}, ReloadPolicy::never()});
}

AppIconWidget::AppIconWidget(std::string kind,
                             std::shared_ptr<const korvane::IStatisticsWidgetProvider> provider,
                             std::shared_ptr<const platform::Clock> clock,
                             platform::SystemVersion version)
    : kind_(std::move(kind)),
      provider_(std::move(provider)),
      clock_(std::move(clock)),
      version_(version) {}

WidgetConfiguration AppIconWidget::body() const {
  // A local copy lets the content closures capture the version alone and not this widget, so they
  // don't depend on its lifetime.
  const platform::SystemVersion version = version_;
  WidgetConfiguration configuration =
      provider_
          ? StaticConfiguration<StatisticsEntry>(
                kind_, std::make_shared<StatisticsTimeline>(provider_, std::nullopt, clock_),
                [version](const StatisticsEntry& entry) {
                  return withEmptyBackground(AppIconView(entry.statistics), version);
                })
          : StaticConfiguration<AppIconEntry>(
                kind_, std::make_shared<AppIconTimeline>(clock_), [version](const AppIconEntry&) {
                  return withEmptyBackground(AppIconView(std::nullopt), version);
                });
  return configuration.configurationDisplayName("Widget__AppIconDisplayName")
      .description("Widget__AppIconDescription")
      .supportedFamilies({WidgetFamily::accessoryCircular});
}

}  // namespace quillet
