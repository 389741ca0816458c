/*
 * Turns ride figures into widget payloads and writes them only when they change. The event methods
 * build a payload and pass it to an update method, which compares it with the stored one, stores
 * it and then asks for a reload, in that order. Tracking, pausing and statistics all share the
 * quick-start key, so the latest of them decides what that widget shows.
 */
#include "app/bridge/shared/home_screen_widget_provider.hpp"

#include "platform/foundation/main_thread.hpp"

namespace korvane {

HomeScreenWidgetProvider::HomeScreenWidgetProvider(
    std::shared_ptr<IAppGroupDefaultsStorage> storage,
    std::shared_ptr<platform::widgets::IWidgetCenter> widgetCenter)
    : storage_(std::move(storage)), widgetCenter_(std::move(widgetCenter)) {}

// A widget reads because its host asked it to, after the app's reload: it reads the file as it
// is now (design note 4). The app's own comparisons read its own writes, which show at once.
std::optional<QuickStartState> HomeScreenWidgetProvider::storedQuickStartState() const {
  storage_->synchronize();
  return storage_->quickStartState();
}
std::optional<WidgetStatisticsData> HomeScreenWidgetProvider::storedStatistics() const {
  storage_->synchronize();
  return storage_->statistics();
}
std::optional<Trip> HomeScreenWidgetProvider::storedLastTrip() const {
  storage_->synchronize();
  return storage_->lastTrip();
}

void HomeScreenWidgetProvider::updateQuickStartState(const QuickStartState& state) {
  platform::assertMainThread();
  // Passed as a callable so that the suite is read only if isStored() needs it. Because the
  // default stands in for a missing payload, a first update equal to that default returns without
  // writing anything.
  const auto stored = [this] {
    return storage_->quickStartState().value_or(QuickStartState::defaultValue());
  };
  if (lastQuickStartState_.isStored(state, stored)) return;
  storage_->store(state);
  // Recorded even if the payload could not be encoded, as store() reports nothing. A repeat is
  // still checked against the suite, so it is tried again rather than taken as stored.
  lastQuickStartState_.stored(state);
  widgetCenter_->reloadTimelines(quickStartKind_);
}

void HomeScreenWidgetProvider::updateStatistics(const WidgetStatisticsData& data) {
  platform::assertMainThread();
  if (data == storage_->statistics().value_or(WidgetStatisticsData::defaultValue())) return;
  storage_->store(data);
  widgetCenter_->reloadTimelines(statisticsKind_);  // design note 3
}

void HomeScreenWidgetProvider::updateLastTrip(const std::optional<Trip>& trip) {
  platform::assertMainThread();
  // With nothing stored, clearing the trip compares equal and neither writes nor reloads.
  if (trip == storage_->lastTrip()) return;
  storage_->store(trip);
  widgetCenter_->reloadTimelines(lastTripKind_);
}

void HomeScreenWidgetProvider::statistics(std::int64_t rides, const trellium::IUnitsProvider& units,
                                          double distance, double time) {
  const WidgetStatisticsData data =
      WidgetStatisticsData::make(rides, texts_, units, distance, time);
  // Each update makes its own comparison, so one kind can reload without the other: after a trip
  // the quick-start state changes even if the totals match the stored statistics.
  updateQuickStartState(QuickStartState::statistics(data));
  updateStatistics(data);
}

void HomeScreenWidgetProvider::tracking(const trellium::IUnitsProvider& units, double distance,
                                        double time, double speed) {
  updateQuickStartState(
      QuickStartState::tracking(WidgetTrackingData::make(texts_, units, distance, time, speed)));
}

void HomeScreenWidgetProvider::paused() {
  platform::assertMainThread();
  const std::optional<QuickStartState> stored = storage_->quickStartState();
  if (!stored || !stored->trackingData()) return;
  // Works on a copy of the stored data, so the figures stay as last written and only the flag
  // changes. A second pause builds an equal state, which updateQuickStartState() drops without a
  // reload.
  WidgetTrackingData data = *stored->trackingData();
  data.isOn = false;
  updateQuickStartState(QuickStartState::tracking(std::move(data)));
}

void HomeScreenWidgetProvider::reload() {
  platform::assertMainThread();
  // Skips the comparison, so the kind reloads even when its payload is unchanged.
  widgetCenter_->reloadTimelines(lastTripKind_);
}

void HomeScreenWidgetProvider::lastTrip(const std::optional<Trip>& trip) {
  updateLastTrip(trip);
}

}  // namespace korvane
