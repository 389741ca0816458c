#pragma once

// LastTripWidget: the home-screen widget (medium and large) of the newest saved trip, read from
// the shared suite at every request. Without a stored trip it shows sampleTrip() redacted as a
// placeholder, with no links. One entry per timeline, never reloaded by itself.

#include <filesystem>
#include <memory>
#include <optional>

#include "app/bridge/shared/home_screen_widget_provider.hpp"
#include "platform/foundation/clock.hpp"
#include "platform/foundation/system_version.hpp"
#include "platform/widgets/timeline.hpp"
#include "platform/widgets/widget_configuration.hpp"

namespace quillet {

struct LastTripEntry {
  platform::Date date;
  std::optional<korvane::Trip> trip;
};

/// The trip drawn (always redacted) when none is stored; its texts are never legible.
const korvane::Trip& sampleTrip();

class LastTripTimeline final : public platform::widgets::TimelineProvider<LastTripEntry> {
 public:
  LastTripTimeline(std::shared_ptr<const korvane::ILastTripWidgetProvider> provider,
                   std::shared_ptr<const platform::Clock> clock);

  LastTripEntry placeholder(const platform::widgets::TimelineContext& context) const override;
  void getSnapshot(const platform::widgets::TimelineContext& context,
                   std::function<void(LastTripEntry)> completion) const override;
  void getTimeline(
      const platform::widgets::TimelineContext& context,
      std::function<void(platform::widgets::Timeline<LastTripEntry>)> completion) const override;

 private:
  LastTripEntry storedEntry() const;

  std::shared_ptr<const korvane::ILastTripWidgetProvider> provider_;
  std::shared_ptr<const platform::Clock> clock_;
};

class LastTripWidget {
 public:
  /// Only the bundle makes a widget, with its provider.
  LastTripWidget() = delete;
  /// `previewsFolder`: the app group's preview folder, the only place previews are read from.
  LastTripWidget(std::shared_ptr<const korvane::ILastTripWidgetProvider> provider,
                 std::shared_ptr<const platform::Clock> clock, platform::SystemVersion version,
                 std::filesystem::path previewsFolder);

  platform::widgets::WidgetConfiguration body() const;

 private:
  std::shared_ptr<const korvane::ILastTripWidgetProvider> provider_;
  std::shared_ptr<const platform::Clock> clock_;
  platform::SystemVersion version_;
  std::filesystem::path previewsFolder_;
};

}  // namespace quillet
