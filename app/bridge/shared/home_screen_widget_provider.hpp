#pragma once

// HomeScreenWidgetProvider: the quick-start, statistics and last-trip payloads of Quillet's
// widgets. The app writes through it; Quillet reads through it.
//
// Design note.
//  1. A write compares the new payload with the stored one (a fixed default standing in for
//     nothing or a payload that does not decode; for the last trip, no trip) and stops when
//     they are equal: nothing is written and nothing reloaded. A quick-start state other than
//     the one written here last is new without reading the suite (LastStoredPayload).
//  2. Otherwise it stores the payload, then reloads its kind: after every write attempt, also
//     one whose encoding failed, so the stored payload has landed before the reload is asked.
//  3. The statistics payload reloads the kind of Quillet's statistics widget (".statistics").
//  4. The stored...() reads serve the widgets, which read after a reload another program asked
//     for: they read the suite's file again first if it changed, so a widget never shows a
//     payload older than its reload. The writes compare with what this process sees at once.
// Holds nothing between calls but the storage, the widget center, the texts last formatted (a
// number is formatted again only when the digits it shows change) and the quick-start state
// written last. The writes are main thread only (asserted); the stored...() reads serve the
// widget programs.

#include <memory>
#include <optional>
#include <string>

#include "app/bridge/shared/app_group_defaults_storage.hpp"
#include "app/bridge/shared/last_stored_payload.hpp"
#include "app/bridge/shared/widget_kinds.hpp"
#include "app/bridge/shared/widget_provider.hpp"
#include "app/bridge/shared/widget_texts.hpp"
#include "platform/widgets/widget_center.hpp"

namespace korvane {

class IQuickStartWidgetProvider {
 public:
  virtual ~IQuickStartWidgetProvider() = default;
  virtual std::optional<QuickStartState> storedQuickStartState() const = 0;
  virtual void updateQuickStartState(const QuickStartState& state) = 0;
};

class IStatisticsWidgetProvider {
 public:
  virtual ~IStatisticsWidgetProvider() = default;
  virtual std::optional<WidgetStatisticsData> storedStatistics() const = 0;
  virtual void updateStatistics(const WidgetStatisticsData& data) = 0;
};

class ILastTripWidgetProvider {
 public:
  virtual ~ILastTripWidgetProvider() = default;
  virtual std::optional<Trip> storedLastTrip() const = 0;
  virtual void updateLastTrip(const std::optional<Trip>& trip) = 0;
};

class HomeScreenWidgetProvider final : public WidgetProvider,
                                       public IQuickStartWidgetProvider,
                                       public IStatisticsWidgetProvider,
                                       public ILastTripWidgetProvider {
 public:
  /// Neither may be null. A reader (Quillet) may pass a center it never uses.
  HomeScreenWidgetProvider(std::shared_ptr<IAppGroupDefaultsStorage> storage,
                           std::shared_ptr<platform::widgets::IWidgetCenter> widgetCenter);

  std::optional<QuickStartState> storedQuickStartState() const override;
  std::optional<WidgetStatisticsData> storedStatistics() const override;
  std::optional<Trip> storedLastTrip() const override;

  void updateQuickStartState(const QuickStartState& state) override;
  void updateStatistics(const WidgetStatisticsData& data) override;
  void updateLastTrip(const std::optional<Trip>& trip) override;

  /// Quick-start state `statistics`, then the statistics payload, both from the same totals.
  void statistics(std::int64_t rides, const trellium::IUnitsProvider& units, double distance,
                  double time) override;
  /// Quick-start state `tracking` with isOn; the other payloads are not touched.
  void tracking(const trellium::IUnitsProvider& units, double distance, double time,
                double speed) override;
  /// A stored `tracking` state again with isOn false; anything else stays.
  void paused() override;
  /// Reloads the last-trip kind; writes nothing.
  void reload() override;
  void lastTrip(const std::optional<Trip>& trip) override;

 private:
  std::shared_ptr<IAppGroupDefaultsStorage> storage_;
  std::shared_ptr<platform::widgets::IWidgetCenter> widgetCenter_;
  CachedWidgetTexts texts_;
  LastStoredPayload<QuickStartState> lastQuickStartState_;  // written every second of a trip
  // The kinds reloaded, named once: the quick-start kind is reloaded every second of a trip.
  const std::string quickStartKind_ = widgetKind(kQuickStartWidgetSuffix);
  const std::string statisticsKind_ = widgetKind(kStatisticsWidgetSuffix);
  const std::string lastTripKind_ = widgetKind(kLastTripWidgetSuffix);
};

}  // namespace korvane
