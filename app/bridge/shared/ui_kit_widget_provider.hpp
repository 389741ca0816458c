#pragma once

// UIKitWidgetProvider: the Today widget's payload (WidgetData). It writes when the payload
// changed and reloads nothing: the Today widget watches its key itself.
//
// Design note.
//  1. At most one registration on the suite: assigning a block ends the one held and registers
//     anew (the new block runs at once, then after every change of the key); assigning nothing
//     ends it; destroying the provider ends it. Callbacks are never doubled and never outlive
//     the provider.
//  2. Write when changed, against the stored payload or the default WidgetData; a payload other
//     than the one written here last is new without reading the suite (LastStoredPayload).
//  3. storedWidgetData() serves the Today widget, which reads when told the key changed or asked
//     to update: it reads the suite's file again first if another program changed it.
// The registration and the writes are main thread only (asserted); storedWidgetData() serves the
// Today widget.

#include <functional>
#include <memory>
#include <optional>

#include "app/bridge/shared/app_group_defaults_storage.hpp"
#include "app/bridge/shared/last_stored_payload.hpp"
#include "app/bridge/shared/widget_provider.hpp"
#include "app/bridge/shared/widget_texts.hpp"
#include "platform/foundation/user_defaults.hpp"

namespace korvane {

class IUIKitWidgetProvider {
 public:
  virtual ~IUIKitWidgetProvider() = default;
  virtual const std::function<void()>& updateNotificationBlock() const = 0;
  /// Design note 1.
  virtual void setUpdateNotificationBlock(std::function<void()> block) = 0;
  virtual std::optional<WidgetData> storedWidgetData() const = 0;
  virtual void update(const WidgetData& data) = 0;
};

class UIKitWidgetProvider final : public WidgetProvider, public IUIKitWidgetProvider {
 public:
  /// `storage` and `observable` (usually the same AppGroupDefaultsStorage) must not be null.
  UIKitWidgetProvider(std::shared_ptr<IAppGroupDefaultsStorage> storage,
                      std::shared_ptr<IStorageObservable> observable);

  const std::function<void()>& updateNotificationBlock() const override { return block_; }
  void setUpdateNotificationBlock(std::function<void()> block) override;
  std::optional<WidgetData> storedWidgetData() const override;
  void update(const WidgetData& data) override;

  /// Ready: the total distance ("12.3km") and time ("05:07", hours from an hour on).
  void statistics(std::int64_t rides, const trellium::IUnitsProvider& units, double distance,
                  double time) override;
  /// Recording: the trip's distance and time the same way.
  void tracking(const trellium::IUnitsProvider& units, double distance, double time,
                double speed) override;
  /// Suspended, keeping the stored texts (empty when nothing is stored).
  void paused() override;
  void reload() override {}
  void lastTrip(const std::optional<Trip>&) override {}

 private:
  void updateTexts(RouteManagerState state, const trellium::IUnitsProvider& units, double distance,
                   double time);

  std::shared_ptr<IAppGroupDefaultsStorage> storage_;
  std::shared_ptr<IStorageObservable> observable_;
  std::function<void()> block_;
  platform::UserDefaults::Observation observation_;
  CachedWidgetTexts texts_;                 // the distance last formatted
  LastStoredPayload<WidgetData> lastData_;  // written every second of a trip
};

}  // namespace korvane
