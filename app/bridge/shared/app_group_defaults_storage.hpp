#pragma once

// AppGroupDefaultsStorage: the only way any program touches the user-defaults suite shared by the
// app and its widget extensions.
//
// Design note.
//  1. The suite holds the four payload keys and nothing else: creating a storage removes every
//     other key, whoever wrote it. Nothing registers defaults on the suite and no bookkeeping key
//     lives in it, since the next program's sweep would delete it.
//  2. Each value is the bytes of a payload's compact JSON text. A read gives the payload, or
//     nothing when the key is absent, holds no bytes, or does not decode (the bytes then stay
//     until the next write); the last trip's "null" reads as no trip, like an absent key.
//  3. A payload that cannot be encoded (a NaN or infinite number) is not stored: the value stored
//     before stays.
//  4. The suite writes per key under its lock and replaces its file atomically, so a sweep in
//     another process never loses a payload written meanwhile, and two storages over one suite
//     (or over the same file in this process) read each other's writes at once.
//  5. The payloads are derived from the trip store and written again at launch, so the suite's
//     file is replaced without a disk sync: a power loss may bring back older payloads, never
//     half a file. The payloads stored inside one storeTogether() reach the file in one write.
//  6. A read decodes only bytes that differ from the ones last read or written under its key:
//     the app compares its payloads with the stored ones every second, and the stored bytes
//     change only when a payload does (or another process writes).
//  7. Another program's writes are read within a moment (the suite looks at its file again only
//     after a short interval, so reads cost no system call), and at once after synchronize().
// Not thread-safe: it keeps the bytes last read per key (the suite's observers run on the main
// loop).

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>

#include "app/bridge/shared/decoded_payload_cache.hpp"
#include "app/bridge/shared/quick_start_state.hpp"
#include "app/bridge/shared/trip.hpp"
#include "app/bridge/shared/widget_data.hpp"
#include "app/bridge/shared/widget_statistics_data.hpp"
#include "platform/foundation/sandbox.hpp"
#include "platform/foundation/user_defaults.hpp"

namespace korvane {

/// The suite's four keys, in their table order.
enum class AppGroupStorageKey {
  kUIKitWidgetData,
  kQuickStartState,
  kLastTrip,
  kWidgetStatisticsData
};

inline constexpr std::array<AppGroupStorageKey, 4> kAllAppGroupStorageKeys = {
    AppGroupStorageKey::kUIKitWidgetData, AppGroupStorageKey::kQuickStartState,
    AppGroupStorageKey::kLastTrip, AppGroupStorageKey::kWidgetStatisticsData};

/// The key's text: "kUIKitWidgetData", "kQuickStartState", "kLastTrip", "kWidgetStatisticsData".
std::string_view keyText(AppGroupStorageKey key);

/// Typed reads and writes of the payloads (design notes 2 and 3).
class IAppGroupDefaultsStorage {
 public:
  virtual ~IAppGroupDefaultsStorage() = default;

  virtual std::optional<WidgetData> widgetData() const = 0;
  virtual std::optional<QuickStartState> quickStartState() const = 0;
  virtual std::optional<Trip> lastTrip() const = 0;
  virtual std::optional<WidgetStatisticsData> statistics() const = 0;

  virtual void store(const WidgetData& data) = 0;
  virtual void store(const QuickStartState& state) = 0;
  /// No trip is stored as null.
  virtual void store(const std::optional<Trip>& trip) = 0;
  virtual void store(const WidgetStatisticsData& data) = 0;
  /// Runs `writes`; the payloads they store reach the suite's file in one write, on return.
  virtual void storeTogether(const std::function<void()>& writes) = 0;
  /// Reads the suite's file again if another program changed it (design note 7): before a read
  /// made because another program asked for one, such as a widget's reload.
  virtual void synchronize() = 0;
};

/// Watching one key of the suite.
class IStorageObservable {
 public:
  virtual ~IStorageObservable() = default;
  /// Calls `observer` once at once, then on the main loop after every change of `key`,
  /// whichever process made it, until the token is destroyed or reset.
  [[nodiscard]] virtual platform::UserDefaults::Observation addObserver(
      AppGroupStorageKey key, std::function<void()> observer) = 0;
};

class AppGroupDefaultsStorage final : public IAppGroupDefaultsStorage, public IStorageObservable {
 public:
  /// The shared suite of `sandbox`'s app group. Open it once per process and hand the same
  /// object to every storage. With `writes`, the file is written on that queue (the app's,
  /// so the recorder never waits for the disk); reads see the values at once either way.
  static std::shared_ptr<platform::UserDefaults> openSuite(
      const platform::Sandbox& sandbox,
      std::shared_ptr<platform::CoalescingWriteQueue> writes = nullptr);

  /// Keeps `suite` (not null) and removes every key but the four from it (design note 1).
  explicit AppGroupDefaultsStorage(std::shared_ptr<platform::UserDefaults> suite);

  /// The bytes under `key`; nothing when it is absent or holds something else.
  std::optional<platform::Data> data(AppGroupStorageKey key) const;
  void setData(const platform::Data& bytes, AppGroupStorageKey key);

  std::optional<WidgetData> widgetData() const override;
  std::optional<QuickStartState> quickStartState() const override;
  std::optional<Trip> lastTrip() const override;
  std::optional<WidgetStatisticsData> statistics() const override;

  void store(const WidgetData& data) override;
  void store(const QuickStartState& state) override;
  void store(const std::optional<Trip>& trip) override;
  void store(const WidgetStatisticsData& data) override;
  void storeTogether(const std::function<void()>& writes) override;
  void synchronize() override;

  [[nodiscard]] platform::UserDefaults::Observation addObserver(
      AppGroupStorageKey key, std::function<void()> observer) override;

 private:
  template <class Payload>
  std::optional<Payload> read(AppGroupStorageKey key) const;
  template <class Payload>
  void write(const Payload& payload, AppGroupStorageKey key);
  template <class Payload>
  DecodedPayloadCache<Payload>& cache() const {
    return std::get<DecodedPayloadCache<Payload>>(caches_);
  }
  void removeStaleKeys();

  std::shared_ptr<platform::UserDefaults> suite_;
  // Design note 6: one per key, each key holding its own payload type.
  mutable std::tuple<DecodedPayloadCache<WidgetData>, DecodedPayloadCache<QuickStartState>,
                     DecodedPayloadCache<LastTripPayload>,
                     DecodedPayloadCache<WidgetStatisticsData>>
      caches_;
};

}  // namespace korvane
