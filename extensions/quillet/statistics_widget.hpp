#pragma once

// StatisticsWidget: the lock-screen widget (circular and rectangular) of the all-time rides,
// time and distance. Its timeline reads the stored statistics at every request (the defaults
// when none can be read) and asks for a reload after its time-out when it has one; the bundle
// gives none, so the app's reloads of the kind are what refresh it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/bridge/shared/home_screen_widget_provider.hpp"
#include "platform/foundation/clock.hpp"
#include "platform/foundation/system_version.hpp"
#include "platform/widgets/timeline.hpp"
#include "platform/widgets/widget_configuration.hpp"

namespace quillet {

struct StatisticsEntry {
  platform::Date date;
  korvane::WidgetStatisticsData statistics;
};

class StatisticsTimeline final : public platform::widgets::TimelineProvider<StatisticsEntry> {
 public:
  /// `timeoutSeconds`: the reload asked for this long after each timeline; none: never.
  StatisticsTimeline(std::shared_ptr<const korvane::IStatisticsWidgetProvider> provider,
                     std::optional<std::int64_t> timeoutSeconds,
                     std::shared_ptr<const platform::Clock> clock);

  StatisticsEntry placeholder(const platform::widgets::TimelineContext& context) const override;
  void getSnapshot(const platform::widgets::TimelineContext& context,
                   std::function<void(StatisticsEntry)> completion) const override;
  void getTimeline(
      const platform::widgets::TimelineContext& context,
      std::function<void(platform::widgets::Timeline<StatisticsEntry>)> completion) const override;

 private:
  StatisticsEntry storedEntry() const;

  std::shared_ptr<const korvane::IStatisticsWidgetProvider> provider_;
  std::optional<std::int64_t> timeoutSeconds_;
  std::shared_ptr<const platform::Clock> clock_;
};

class StatisticsWidget {
 public:
  /// Only the bundle makes a widget, with its kind and provider.
  StatisticsWidget() = delete;
  StatisticsWidget(std::string kind, std::optional<std::int64_t> reloadingTimeoutSeconds,
                   std::shared_ptr<const korvane::IStatisticsWidgetProvider> provider,
                   std::shared_ptr<const platform::Clock> clock, platform::SystemVersion version);

  platform::widgets::WidgetConfiguration body() const;

 private:
  std::string kind_;
  std::optional<std::int64_t> reloadingTimeoutSeconds_;
  std::shared_ptr<const korvane::IStatisticsWidgetProvider> provider_;
  std::shared_ptr<const platform::Clock> clock_;
  platform::SystemVersion version_;
};

}  // namespace quillet
