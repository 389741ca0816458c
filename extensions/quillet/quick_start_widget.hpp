#pragma once

// QuickStartWidget: the home-screen widget (small and medium) that shows the totals or the
// running trip, from the state the app last stored, with buttons that start, pause, resume or
// end a recording. Its timeline holds one entry and is never reloaded by itself: the app reloads
// the kind when it stores a new state.

#include <memory>

#include "app/bridge/shared/home_screen_widget_provider.hpp"
#include "platform/foundation/clock.hpp"
#include "platform/foundation/system_version.hpp"
#include "platform/widgets/timeline.hpp"
#include "platform/widgets/widget_configuration.hpp"

namespace quillet {

struct QuickStartEntry {
  platform::Date date;
  korvane::QuickStartState state;
};

/// Reads the stored state at every snapshot and timeline request (the default state when none
/// can be read); the placeholder never reads it. Each request completes once, at once.
class QuickStartTimeline final : public platform::widgets::TimelineProvider<QuickStartEntry> {
 public:
  QuickStartTimeline(std::shared_ptr<const korvane::IQuickStartWidgetProvider> provider,
                     std::shared_ptr<const platform::Clock> clock);

  QuickStartEntry placeholder(const platform::widgets::TimelineContext& context) const override;
  void getSnapshot(const platform::widgets::TimelineContext& context,
                   std::function<void(QuickStartEntry)> completion) const override;
  void getTimeline(
      const platform::widgets::TimelineContext& context,
      std::function<void(platform::widgets::Timeline<QuickStartEntry>)> completion) const override;

 private:
  QuickStartEntry storedEntry() const;

  std::shared_ptr<const korvane::IQuickStartWidgetProvider> provider_;
  std::shared_ptr<const platform::Clock> clock_;
};

class QuickStartWidget {
 public:
  /// Only the bundle makes a widget, with its provider.
  QuickStartWidget() = delete;
  QuickStartWidget(std::shared_ptr<const korvane::IQuickStartWidgetProvider> provider,
                   std::shared_ptr<const platform::Clock> clock, platform::SystemVersion version);

  platform::widgets::WidgetConfiguration body() const;

 private:
  std::shared_ptr<const korvane::IQuickStartWidgetProvider> provider_;
  std::shared_ptr<const platform::Clock> clock_;
  platform::SystemVersion version_;
};

}  // namespace quillet
