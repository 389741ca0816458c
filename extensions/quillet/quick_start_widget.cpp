/*
 * Connects the stored quick-start state to the widget system. The timeline reads the state at each
 * snapshot or timeline request and wraps it in a single entry, and the closure in body() draws
 * that entry. A missing state is replaced by the default one before it reaches the entry, so the
 * views are always given a state to draw.
 */
#include "extensions/quillet/quick_start_widget.hpp"

#include "extensions/quillet/quick_start_view.hpp"
#include "extensions/quillet/widget_background.hpp"
#include "extensions/quillet/widget_link.hpp"

namespace quillet {

using namespace platform::widgets;

QuickStartTimeline::QuickStartTimeline(
    std::shared_ptr<const korvane::IQuickStartWidgetProvider> provider,
    std::shared_ptr<const platform::Clock> clock)
    : provider_(std::move(provider)), clock_(std::move(clock)) {}

// Uses the default state without asking the provider, so it needs no stored data.
QuickStartEntry QuickStartTimeline::placeholder(const TimelineContext&) const {
  return {clock_->now(), korvane::QuickStartState::defaultValue()};
}

QuickStartEntry QuickStartTimeline::storedEntry() const {
  // The time is taken before the state is read, so an entry's date is not later than the read.
  const platform::Date now = clock_->now();
  return {now,
          provider_->storedQuickStartState().value_or(korvane::QuickStartState::defaultValue())};
}

void QuickStartTimeline::getSnapshot(const TimelineContext&,
                                     std::function<void(QuickStartEntry)> completion) const {
  completion(storedEntry());
}

void QuickStartTimeline::getTimeline(
    const TimelineContext&, std::function<void(Timeline<QuickStartEntry>)> completion) const {
  // The single entry stays until a reload is requested from outside, so a change of the stored
  // state does not show by itself.
  completion(Timeline<QuickStartEntry>{{storedEntry()}, ReloadPolicy::never()});
}

QuickStartWidget::QuickStartWidget(
    std::shared_ptr<const korvane::IQuickStartWidgetProvider> provider,
    std::shared_ptr<const platform::Clock> clock, platform::SystemVersion version)
    : provider_(std::move(provider)), clock_(std::move(clock)), version_(version) {}

WidgetConfiguration QuickStartWidget::body() const {
  // The closure captures this copy instead of `this`, so it stays valid without the widget object.
  const platform::SystemVersion version = version_;
  WidgetConfiguration configuration =
      StaticConfiguration<QuickStartEntry>(
          quickStartWidgetKind(), std::make_shared<QuickStartTimeline>(provider_, clock_),
          [version](const QuickStartEntry& entry) {
            return withEmptyBackground(QuickStartView(entry.state), version);
          })
          .configurationDisplayName("Widget__QuickStartDisplayName")
          .description("Widget__QuickStartDescription")
          .supportedFamilies({WidgetFamily::systemSmall, WidgetFamily::systemMedium});
  return canDisableContentMargins(version) ? configuration.contentMarginsDisabled() : configuration;
}

}  // namespace quillet
