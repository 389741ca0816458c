#pragma once

// InjectedValues: the dependency container, one slot per service of the key table, filled once by
// the service assembly at launch. Its one reader is the composition root (this folder), which
// cuts each feature's bundle from it; features never name it.
//
// Invariants:
//  1. Before the assembly every slot is empty; after it every slot keeps its value (a required
//     slot holds a service, an optional one nothing).
//  2. Reading a required key that holds nothing is a programming error: the program stops, naming
//     the key. Optional keys read as an empty pointer, every time.

#include <memory>
#include <string>
#include <utility>

#include "app/startup/injection_key.hpp"
#include "platform/foundation/fatal_error.hpp"

namespace trellium {
class ILogWriter;
class IUnitsProvider;
}  // namespace trellium

namespace korvane {

class DatabaseProvider;
class IUserSettings;
class ISavedRoutesService;
class IRouteRecorder;
class ILocationService;
class IWatchSession;
class IUserConsentService;
class INotificationsService;
class IAdvertisementService;
class IAnalyticsLogger;
class IRealtimeDatabase;
class IStoreReview;
class IDefaultsStorage;

enum class InjectedKind : bool { optional, required };

/// A property of InjectedValues over the slot of `Key` (invariant 2).
template <InjectionKey Key, InjectedKind kKind>
struct InjectedProperty {
  using Value = typename Key::Value;

  Value get() const {
    const Value& value = Key::currentValue();
    if (kKind == InjectedKind::required && !value) {
      platform::fatalError("InjectedValues." + std::string(Key::name) +
                           " was read before the service assembly registered it");
    }
    return value;
  }
  void set(Value value) const { Key::currentValue() = std::move(value); }
};

template <InjectionKeyName Name, class Interface>
using RequiredKey = InjectedProperty<ServiceKey<Name, Interface>, InjectedKind::required>;
template <InjectionKeyName Name, class Interface>
using OptionalKey = InjectedProperty<ServiceKey<Name, Interface>, InjectedKind::optional>;

/// The key table, in the order the service assembly registers it. Read a slot with
/// `InjectedValues::settings.get()`, or through an `Injected` field.
struct InjectedValues {
  static constexpr RequiredKey<"logger", trellium::ILogWriter> logger{};
  static constexpr RequiredKey<"databaseProvider", DatabaseProvider> databaseProvider{};
  static constexpr RequiredKey<"settings", IUserSettings> settings{};
  static constexpr RequiredKey<"unitsProvider", trellium::IUnitsProvider> unitsProvider{};
  static constexpr RequiredKey<"routesService", ISavedRoutesService> routesService{};
  static constexpr RequiredKey<"routeRecorder", IRouteRecorder> routeRecorder{};
  static constexpr RequiredKey<"locationService", ILocationService> locationService{};
  static constexpr RequiredKey<"watchSession", IWatchSession> watchSession{};
  // No service of the app implements the next two: they read as nothing.
  static constexpr OptionalKey<"userConsentService", IUserConsentService> userConsentService{};
  static constexpr OptionalKey<"notificationsService", INotificationsService>
      notificationsService{};
  static constexpr RequiredKey<"adService", IAdvertisementService> adService{};
  static constexpr RequiredKey<"analytics", IAnalyticsLogger> analytics{};
  // Nor this one.
  static constexpr OptionalKey<"realtimeDatabase", IRealtimeDatabase> realtimeDatabase{};
  static constexpr RequiredKey<"storeReview", IStoreReview> storeReview{};
  static constexpr RequiredKey<"defaults", IDefaultsStorage> defaults{};
};

}  // namespace korvane
