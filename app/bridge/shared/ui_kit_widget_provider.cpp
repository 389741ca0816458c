/*
 * Turns statistics, tracking and pause events into one small WidgetData record and puts it in the
 * shared storage. All three end in update(), which drops a record equal to the stored one. The
 * listening side is separate: a block registered on the same key is told of changes and can fetch
 * the record with storedWidgetData().
 */
#include "app/bridge/shared/ui_kit_widget_provider.hpp"

#include "app/core/duration_text.hpp"
#include "platform/foundation/main_thread.hpp"

namespace korvane {

UIKitWidgetProvider::UIKitWidgetProvider(std::shared_ptr<IAppGroupDefaultsStorage> storage,
                                         std::shared_ptr<IStorageObservable> observable)
    : storage_(std::move(storage)), observable_(std::move(observable)) {}

void UIKitWidgetProvider::setUpdateNotificationBlock(std::function<void()> block) {
  platform::assertMainThread();
  // Ended before the new block is taken, so two registrations never overlap; an empty block then
  // leaves none.
  observation_.reset();
  block_ = std::move(block);
  if (!block_) return;
  // The registration holds its own copy of the block, so it never reaches into this object.
  observation_ = observable_->addObserver(AppGroupStorageKey::kUIKitWidgetData, block_);
}

std::optional<WidgetData> UIKitWidgetProvider::storedWidgetData() const {
  storage_->synchronize();  // design note 3
  return storage_->widgetData();
}

void UIKitWidgetProvider::update(const WidgetData& data) {
  platform::assertMainThread();
  // Handed over as a callable, so the storage is read only if isStored() asks for it.
  const auto stored = [this] {
    return storage_->widgetData().value_or(WidgetData::defaultValue());
  };
  if (lastData_.isStored(data, stored)) return;
  storage_->store(data);
  // Noted after store() returns, so a write that throws is not remembered as done.
  lastData_.stored(data);
}

void UIKitWidgetProvider::updateTexts(RouteManagerState state,
                                      const trellium::IUnitsProvider& units, double distance,
                                      double time) {
  // The unit's title right after the number, as units.distanceText(distance, 1, "") writes it.
  const ValueWithUnits shown = texts_.distance(units, distance);
  // With kilometres selected, 12,345 metres and 307 seconds give "12.3km" and "05:07".
  update(WidgetData{state, shown.formatted + shown.units, hoursMinutesSeconds(time)});
}

// This payload has no place for the ride count, so it is ignored.
void UIKitWidgetProvider::statistics(std::int64_t, const trellium::IUnitsProvider& units,
                                     double distance, double time) {
  updateTexts(RouteManagerState::readyToRecord, units, distance, time);
}

void UIKitWidgetProvider::tracking(const trellium::IUnitsProvider& units, double distance,
                                   double time, double) {
  updateTexts(RouteManagerState::recording, units, distance, time);
}

void UIKitWidgetProvider::paused() {
  platform::assertMainThread();
  // A pause brings no distance or time, so the texts come from the storage. A second pause in a
  // row builds an equal record, which update() skips.
  const WidgetData stored = storage_->widgetData().value_or(WidgetData::defaultValue());
  update(WidgetData{RouteManagerState::suspended, stored.distance, stored.timeSummary});
}

}  // namespace korvane
