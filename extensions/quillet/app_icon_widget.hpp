#pragma once

// AppIconWidget: the lock-screen widget (circular) of the app's speedometer icon. Without a
// provider, as the bundle makes it, it reads nothing and its one entry never changes; with one
// it follows the statistics timeline and carries the rides and distance as its label.

#include <memory>
#include <string>

#include "app/bridge/shared/home_screen_widget_provider.hpp"
#include "platform/foundation/clock.hpp"
#include "platform/foundation/system_version.hpp"
#include "platform/widgets/timeline.hpp"
#include "platform/widgets/widget_configuration.hpp"

namespace quillet {

struct AppIconEntry {
  platform::Date date;
};

/// One entry dated now for every request, policy never; reads nothing.
class AppIconTimeline final : public platform::widgets::TimelineProvider<AppIconEntry> {
 public:
  explicit AppIconTimeline(std::shared_ptr<const platform::Clock> clock);

  AppIconEntry placeholder(const platform::widgets::TimelineContext& context) const override;
  void getSnapshot(const platform::widgets::TimelineContext& context,
                   std::function<void(AppIconEntry)> completion) const override;
  void getTimeline(
      const platform::widgets::TimelineContext& context,
      std::function<void(platform::widgets::Timeline<AppIconEntry>)> completion) const override;

 private:
  std::shared_ptr<const platform::Clock> clock_;
};

class AppIconWidget {
 public:
  /// Only the bundle makes a widget, with its kind and (optional) provider.
  AppIconWidget() = delete;
  AppIconWidget(std::string kind,
                std::shared_ptr<const korvane::IStatisticsWidgetProvider> provider,
                std::shared_ptr<const platform::Clock> clock, platform::SystemVersion version);

  platform::widgets::WidgetConfiguration body() const;

 private:
  std::string kind_;
  std::shared_ptr<const korvane::IStatisticsWidgetProvider> provider_;  // may be null
  std::shared_ptr<const platform::Clock> clock_;
  platform::SystemVersion version_;
};

}  // namespace quillet
