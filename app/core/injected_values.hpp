#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "app/core/log_writer.hpp"
#include "platform/foundation/fatal_error.hpp"

/// The dependency container: one process-wide slot per service interface.
///
/// Design note.
///  1. Each key owns exactly one slot, a function-local static, so the first access initialises it
///     to nothing exactly once even when threads race to it.
///  2. States: empty (from process start) -> filled by the service assembly at launch, on the main
///     thread, before the services start any thread that reads the container. No slot is cleared or
///     replaced afterwards, so reads from any thread need no lock.
///  3. Reading a required key that holds nothing is a programming error: the program stops with a
///     message naming the key. Optional keys read as an empty pointer.
///
/// Use in a class:  Injected<InjectedValues::settings> _settings;  ...  _settings->mapType();
namespace trellium {
class IUnitsProvider;
}  // namespace trellium
namespace platform {
class Geocoder;
class IActivityDonations;
}  // namespace platform

namespace korvane {

// The service interfaces, defined by the services' own headers.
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
class CloudKitHelper;
class LocalStorage;

/// A key names one slot: `Value` is what the slot holds, `currentValue()` the slot itself
/// (read, assign or change it in place).
template <class Key>
concept InjectionKey = requires {
  typename Key::Value;
  { Key::currentValue() } -> std::same_as<typename Key::Value&>;
};

/// Gives the key type `Key` its own slot holding a `V` (design note 1).
template <class Key, class V>
struct InjectionKeySlot {
  using Value = V;
  static Value& currentValue() {
    static Value value{};
    return value;
  }
};

/// A property of InjectedValues. The getter of a required property stops the program when the
/// slot is empty (design note 3); an optional one returns the empty pointer.
template <InjectionKey Key, bool kRequired>
struct InjectedProperty {
  using Value = typename Key::Value;
  Value get() const {
    const Value& value = Key::currentValue();
    if (kRequired && !value) {
      platform::fatalError("InjectedValues." + std::string(Key::name) +
                           " was read before the service assembly registered it");
    }
    return value;
  }
  void set(Value value) const { Key::currentValue() = std::move(value); }
};

template <InjectionKey Key>
using RequiredProperty = InjectedProperty<Key, true>;
template <InjectionKey Key>
using OptionalProperty = InjectedProperty<Key, false>;

/// A key's name as a template argument, so that each (name, interface) pair is its own key type.
template <std::size_t N>
struct KeyName {
  constexpr KeyName(const char (&literal)[N]) { std::copy_n(literal, N, text); }
  constexpr std::string_view view() const { return {text, N - 1}; }
  char text[N];
};

/// The key of one service slot: holds a shared pointer to the service's interface.
template <KeyName Name, class Interface>
struct ServiceKey : InjectionKeySlot<ServiceKey<Name, Interface>, std::shared_ptr<Interface>> {
  static constexpr std::string_view name = Name.view();
};

/// One property per service, in the order the service assembly fills them. Read with
/// `InjectedValues::settings.get()`, or through an `Injected` field.
struct InjectedValues {
  static constexpr RequiredProperty<ServiceKey<"logger", ILogWriter>> logger{};
  static constexpr RequiredProperty<ServiceKey<"databaseProvider", DatabaseProvider>>
      databaseProvider{};
  static constexpr RequiredProperty<ServiceKey<"settings", IUserSettings>> settings{};
  static constexpr RequiredProperty<ServiceKey<"unitsProvider", trellium::IUnitsProvider>>
      unitsProvider{};
  static constexpr RequiredProperty<ServiceKey<"routesService", ISavedRoutesService>>
      routesService{};
  static constexpr RequiredProperty<ServiceKey<"routeRecorder", IRouteRecorder>> routeRecorder{};
  static constexpr RequiredProperty<ServiceKey<"locationService", ILocationService>>
      locationService{};
  static constexpr RequiredProperty<ServiceKey<"watchSession", IWatchSession>> watchSession{};
  // No service implements the next two: they always read as nothing.
  static constexpr OptionalProperty<ServiceKey<"userConsentService", IUserConsentService>>
      userConsentService{};
  static constexpr OptionalProperty<ServiceKey<"notificationsService", INotificationsService>>
      notificationsService{};
  static constexpr RequiredProperty<ServiceKey<"adService", IAdvertisementService>> adService{};
  static constexpr RequiredProperty<ServiceKey<"analytics", IAnalyticsLogger>> analytics{};
  // No service implements this one either.
  static constexpr OptionalProperty<ServiceKey<"realtimeDatabase", IRealtimeDatabase>>
      realtimeDatabase{};
  static constexpr RequiredProperty<ServiceKey<"storeReview", IStoreReview>> storeReview{};
  static constexpr RequiredProperty<ServiceKey<"defaults", IDefaultsStorage>> defaults{};
  // The cloud helper of the trip store; a run without a cloud container has none.
  static constexpr OptionalProperty<ServiceKey<"cloudHelper", CloudKitHelper>> cloudHelper{};
  // The saved-routes service's storage, for the writes the settings make behind the list.
  static constexpr RequiredProperty<ServiceKey<"savedRoutesStorage", LocalStorage>>
      savedRoutesStorage{};
  // The platform's reverse geocoder, shared by every screen that names streets (each keeps its
  // own answer cache on top); a run without one shows coordinates.
  static constexpr OptionalProperty<ServiceKey<"geocoder", platform::Geocoder>> geocoder{};
  // Where the screens that start a recording donate its user activity; none: nothing donated.
  static constexpr OptionalProperty<ServiceKey<"activityDonations", platform::IActivityDonations>>
      activityDonations{};
};

/// A field that reaches one property of InjectedValues on every use (nothing is cached), e.g.
/// `Injected<InjectedValues::logger> _logger;`. Assigning through it changes the slot for everyone.
template <auto KeyPath>
class Injected {
 public:
  using Value = typename std::remove_cvref_t<decltype(KeyPath)>::Value;
  static constexpr auto keyPath = KeyPath;

  Value get() const { return keyPath.get(); }
  void set(Value value) const { keyPath.set(std::move(value)); }
  /// Calls into the service: `_settings->mapType()`. The returned pointer keeps it alive for the
  /// call.
  Value operator->() const { return get(); }
};

}  // namespace korvane
