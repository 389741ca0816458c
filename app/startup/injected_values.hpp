#pragma once

// InjectedValues: the dependency container, one slot per service of the key table, filled once by
// the service assembly at launch. Its readers are the composition root (this folder), which cuts
// each feature's bundle from it, and what drives the whole app (the host, its tests); features
// never name it.
//
// Invariants:
//  1. Before the assembly every slot is empty; after it every slot keeps its value (a required
//     slot holds a service, an optional one nothing) as long as the app lives: the assembly's
//     InjectedRegistration, held by the application delegate, empties every slot when it ends.
//  2. Reading a required key that holds nothing is a programming error: the program stops, naming
//     the key. Optional keys read as an empty pointer, every time.
//  3. A slot is written only inside a registration (InjectedRegistration, invariant 1).

#include <memory>
#include <string>
#include <utility>

#include "app/startup/injected_registration.hpp"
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
                           " was read while empty: before the service assembly registered it, "
                           "or after its app ended");
    }
    return value;
  }
  void set(Value value) const {
    InjectedRegistration::willWrite(Key::name, [] { Key::currentValue() = Value{}; });  // inv. 3
    Key::currentValue() = std::move(value);
  }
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

/// What `key` holds, as the class the service assembly registered under it: for the code that
/// drives more of a service than its key's interface offers (the app coordinator's store load;
/// the host and the tests of the whole app draining the store's writes or flushing the log).
/// Stops the program when the key holds no object of that class.
template <class Concrete, InjectionKey Key, InjectedKind kKind>
std::shared_ptr<Concrete> registeredAs(const InjectedProperty<Key, kKind>& key) {
  auto service = std::dynamic_pointer_cast<Concrete>(key.get());
  if (!service) {
    platform::fatalError("InjectedValues." + std::string(Key::name) +
                         " holds no object of the class asked for");
  }
  return service;
}

}  // namespace korvane
