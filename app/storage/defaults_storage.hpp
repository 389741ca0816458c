#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/settings_types.hpp"
#include "app/core/speedometer_types.hpp"
#include "platform/foundation/user_defaults.hpp"
#include "tracking/units.hpp"

// The app's settings and flags in the standard user defaults: one key per setting, read and
// written through a `Storage` that knows the key, the kind stored and the default.
//
// Design note.
//  1. Nothing is cached: every read is a lookup in the user defaults, every write goes straight
//     to them, so two objects over the same defaults always agree.
//  2. Stored values keep their kinds. A stored object of another kind than the setting's, an
//     integer that is no raw value of the setting's enumeration, or a negative number where the
//     unsigned map type is due, reads as the setting's default and stays stored until the next
//     write of that setting.
//  3. Defaults go into the registration domain (memory only) while the key holds nothing, so a
//     registered default never hides or overwrites a stored value.
namespace korvane {

/// Bool: the stored object when it is a boolean, else `defaultValue`. Never writes.
bool boolValue(const platform::UserDefaults& defaults, const std::string& key, bool defaultValue);
/// Int: the stored object when it is an integer (signed, or unsigned within range), else
/// `defaultValue`. Never writes.
std::int64_t intValue(const platform::UserDefaults& defaults, const std::string& key,
                      std::int64_t defaultValue);

/// How a value of type T is read from and written to user defaults (design note 2).
template <class T>
struct DefaultsCoding;

template <>
struct DefaultsCoding<bool> {
  static bool read(const platform::UserDefaults& d, const std::string& key, bool fallback) {
    return boolValue(d, key, fallback);
  }
  static std::optional<platform::DefaultsValue> encode(bool value) { return value; }
};

template <>
struct DefaultsCoding<std::int64_t> {
  static std::int64_t read(const platform::UserDefaults& d, const std::string& key,
                           std::int64_t fallback) {
    return intValue(d, key, fallback);
  }
  static std::optional<platform::DefaultsValue> encode(std::int64_t value) { return value; }
};

/// The map type: any unsigned integer (a signed one that is not negative counts), no range check.
template <>
struct DefaultsCoding<std::uint64_t> {
  static std::uint64_t read(const platform::UserDefaults& d, const std::string& key,
                            std::uint64_t fallback) {
    return d.unsignedInteger(key).value_or(fallback);
  }
  static std::optional<platform::DefaultsValue> encode(std::uint64_t value) { return value; }
};

/// Enumerations: an integer that is one of their raw values; written as a signed integer.
template <RawValueEnum E>
struct DefaultsCoding<E> {
  static E read(const platform::UserDefaults& d, const std::string& key, E fallback) {
    const std::optional<std::int64_t> raw = d.integer(key);
    return raw ? fromRawValue<E>(*raw).value_or(fallback) : fallback;
  }
  static std::optional<platform::DefaultsValue> encode(E value) { return rawValue(value); }
};

/// Optional text: a string, else no value; writing no value removes the key.
template <>
struct DefaultsCoding<std::optional<std::string>> {
  static std::optional<std::string> read(const platform::UserDefaults& d, const std::string& key,
                                         const std::optional<std::string>& fallback) {
    const std::optional<std::string> value = d.string(key);
    return value ? value : fallback;
  }
  static std::optional<platform::DefaultsValue> encode(const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    return platform::DefaultsValue(*value);
  }
};

/// Optional data (the app-group payloads): data, else no value; writing no value removes the key.
template <>
struct DefaultsCoding<std::optional<platform::Data>> {
  static std::optional<platform::Data> read(const platform::UserDefaults& d, const std::string& key,
                                            const std::optional<platform::Data>& fallback) {
    const std::optional<platform::Data> value = d.data(key);
    return value ? value : fallback;
  }
  static std::optional<platform::DefaultsValue> encode(const std::optional<platform::Data>& value) {
    if (!value) return std::nullopt;
    return platform::DefaultsValue(*value);
  }
};

/// Whether a setting registers its default value when its key holds nothing (design note 3).
enum class RegistersDefault : bool { no = false, yes = true };

/// One setting bound to one user-defaults key. A value: copies share the user defaults.
template <class T>
class Storage {
 public:
  /// Binds `key` of `userDefaults` (not null). A "no value" default registers nothing.
  Storage(std::string key, T defaultValue, std::shared_ptr<platform::UserDefaults> userDefaults,
          RegistersDefault registersDefault = RegistersDefault::yes)
      : getterBlock([defaults = userDefaults, key, defaultValue] {
          return DefaultsCoding<T>::read(*defaults, key, defaultValue);
        }),
        setterBlock([defaults = userDefaults, key](const T& value) {
          if (std::optional<platform::DefaultsValue> encoded = DefaultsCoding<T>::encode(value)) {
            defaults->set(std::move(*encoded), key);
          } else {
            defaults->removeObject(key);
          }
        }) {
    if (registersDefault == RegistersDefault::no || userDefaults->object(key)) return;
    if (std::optional<platform::DefaultsValue> encoded = DefaultsCoding<T>::encode(defaultValue)) {
      userDefaults->registerDefaults({{key, std::move(*encoded)}});
    }
  }

  T get() const { return getterBlock(); }
  void set(const T& value) const { setterBlock(value); }

  /// Read, let `change` edit the value, store the result (not atomic: a change made between the
  /// read and the store is lost).
  template <class Change>
  void modify(Change&& change) const {
    T value = getterBlock();
    change(value);
    setterBlock(value);
  }

  std::function<T()> getterBlock;
  std::function<void(const T&)> setterBlock;
};

/// The settings keys, one per setting, in the order the settings are built at start.
enum class DefaultsStorageKey {
  appLaunches,
  wasConsentAsked,
  speedometerType,
  analogSpeedometerOdometerType,
  digitalSpeedometerOdometerType,
  maxSpeedIndicatorIsOn,
  avgSpeedIndicatorIsOn,
  showSpeedometerDigitalSpeed,
  speedometerScale,
  showSpeedDecimalPointIsOn,
  mapType,
  speedUnitType,
  avgSpeedType,
  locationType,
  isPrivacyPolicyConsent,
  isOnboardingShowed,
  isAnalyticsMigrationPerformed,
  dontShowHUDAlertAgain,
  orientationLockType,
  isICloudSyncEnabled,
  appVersionAtPreviousLaunch,
  appVersionAtCurrentLaunch,
};

/// Every key, in table order.
extern const std::array<DefaultsStorageKey, 22> kAllDefaultsStorageKeys;

/// The stored key text ("kAppLaunches", ..., "kAnalyticsMigration" for
/// isAnalyticsMigrationPerformed).
std::string_view keyString(DefaultsStorageKey key);
/// Exact, case-sensitive lookup of a key text.
std::optional<DefaultsStorageKey> defaultsStorageKey(std::string_view text);

/// The settings store: every setting readable and assignable, from any thread (the user defaults
/// lock; the period report reads the units on a background queue).
class IDefaultsStorage {
 public:
  virtual ~IDefaultsStorage() = default;

  virtual std::int64_t appLaunches() const = 0;
  virtual void setAppLaunches(std::int64_t value) = 0;
  virtual bool wasConsentAsked() const = 0;
  virtual void setWasConsentAsked(bool value) = 0;
  virtual SpeedometerType speedometerType() const = 0;
  virtual void setSpeedometerType(SpeedometerType value) = 0;
  virtual OdometerType analogSpeedometerOdometerType() const = 0;
  virtual void setAnalogSpeedometerOdometerType(OdometerType value) = 0;
  virtual OdometerType digitalSpeedometerOdometerType() const = 0;
  virtual void setDigitalSpeedometerOdometerType(OdometerType value) = 0;
  virtual bool maxSpeedIndicatorIsOn() const = 0;
  virtual void setMaxSpeedIndicatorIsOn(bool value) = 0;
  virtual bool avgSpeedIndicatorIsOn() const = 0;
  virtual void setAvgSpeedIndicatorIsOn(bool value) = 0;
  virtual bool showSpeedometerDigitalSpeed() const = 0;
  virtual void setShowSpeedometerDigitalSpeed(bool value) = 0;
  virtual SpeedometerScaleEnum speedometerScale() const = 0;
  virtual void setSpeedometerScale(SpeedometerScaleEnum value) = 0;
  virtual bool showSpeedDecimalPointIsOn() const = 0;
  virtual void setShowSpeedDecimalPointIsOn(bool value) = 0;
  virtual MapTypeRawValue mapType() const = 0;
  virtual void setMapType(MapTypeRawValue value) = 0;
  virtual trellium::Units speedUnitType() const = 0;
  virtual void setSpeedUnitType(trellium::Units value) = 0;
  virtual SettingsAverageSpeedType avgSpeedType() const = 0;
  virtual void setAvgSpeedType(SettingsAverageSpeedType value) = 0;
  virtual SettingsLocationType locationType() const = 0;
  virtual void setLocationType(SettingsLocationType value) = 0;
  virtual bool isPrivacyPolicyConsent() const = 0;
  virtual void setIsPrivacyPolicyConsent(bool value) = 0;
  virtual bool isOnboardingShowed() const = 0;
  virtual void setIsOnboardingShowed(bool value) = 0;
  virtual bool isAnalyticsMigrationPerformed() const = 0;
  virtual void setIsAnalyticsMigrationPerformed(bool value) = 0;
  virtual bool dontShowHUDAlertAgain() const = 0;
  virtual void setDontShowHUDAlertAgain(bool value) = 0;
  virtual OrientationLockType orientationLockType() const = 0;
  virtual void setOrientationLockType(OrientationLockType value) = 0;
  virtual bool isICloudSyncEnabled() const = 0;
  virtual void setIsICloudSyncEnabled(bool value) = 0;
  virtual std::optional<std::string> appVersionAtPreviousLaunch() const = 0;
  virtual void setAppVersionAtPreviousLaunch(std::optional<std::string> value) = 0;
  virtual std::optional<std::string> appVersionAtCurrentLaunch() const = 0;
  virtual void setAppVersionAtCurrentLaunch(std::optional<std::string> value) = 0;
};

/// The one owner of the settings in the standard user defaults.
///
/// Defaults: launches 0, every flag false, analog speedometer, both odometers `current`, scale
/// `defaultCar`, map type 5 (muted standard), average speed `moving`, location `address`,
/// orientation `auto`, speed unit si (the settings facade replaces it at start), versions none.
/// Every default but the speed unit's and the two versions' is registered at start.
class DefaultsStorage final : public IDefaultsStorage {
 public:
  using Key = DefaultsStorageKey;

  /// Builds every setting over `standardDefaults` (not null) in table order, registering the
  /// defaults, then removes obsolete keys from what the defaults show.
  explicit DefaultsStorage(std::shared_ptr<platform::UserDefaults> standardDefaults);

  /// Removes from the user defaults every key of `dictionary` that begins with a lowercase "k"
  /// and is no settings key (keys left by older versions). Other keys are never touched.
  void removeObsoleteKeys(const platform::UserDefaults::Dictionary& dictionary);

  std::int64_t appLaunches() const override { return appLaunches_.get(); }
  void setAppLaunches(std::int64_t value) override { appLaunches_.set(value); }
  bool wasConsentAsked() const override { return wasConsentAsked_.get(); }
  void setWasConsentAsked(bool value) override { wasConsentAsked_.set(value); }
  SpeedometerType speedometerType() const override { return speedometerType_.get(); }
  void setSpeedometerType(SpeedometerType value) override { speedometerType_.set(value); }
  OdometerType analogSpeedometerOdometerType() const override {
    return analogSpeedometerOdometerType_.get();
  }
  void setAnalogSpeedometerOdometerType(OdometerType value) override {
    analogSpeedometerOdometerType_.set(value);
  }
  OdometerType digitalSpeedometerOdometerType() const override {
    return digitalSpeedometerOdometerType_.get();
  }
  void setDigitalSpeedometerOdometerType(OdometerType value) override {
    digitalSpeedometerOdometerType_.set(value);
  }
  bool maxSpeedIndicatorIsOn() const override { return maxSpeedIndicatorIsOn_.get(); }
  void setMaxSpeedIndicatorIsOn(bool value) override { maxSpeedIndicatorIsOn_.set(value); }
  bool avgSpeedIndicatorIsOn() const override { return avgSpeedIndicatorIsOn_.get(); }
  void setAvgSpeedIndicatorIsOn(bool value) override { avgSpeedIndicatorIsOn_.set(value); }
  bool showSpeedometerDigitalSpeed() const override { return showSpeedometerDigitalSpeed_.get(); }
  void setShowSpeedometerDigitalSpeed(bool value) override {
    showSpeedometerDigitalSpeed_.set(value);
  }
  SpeedometerScaleEnum speedometerScale() const override { return speedometerScale_.get(); }
  void setSpeedometerScale(SpeedometerScaleEnum value) override { speedometerScale_.set(value); }
  bool showSpeedDecimalPointIsOn() const override { return showSpeedDecimalPointIsOn_.get(); }
  void setShowSpeedDecimalPointIsOn(bool value) override { showSpeedDecimalPointIsOn_.set(value); }
  MapTypeRawValue mapType() const override { return mapType_.get(); }
  void setMapType(MapTypeRawValue value) override { mapType_.set(value); }
  trellium::Units speedUnitType() const override { return speedUnitType_.get(); }
  void setSpeedUnitType(trellium::Units value) override { speedUnitType_.set(value); }
  SettingsAverageSpeedType avgSpeedType() const override { return avgSpeedType_.get(); }
  void setAvgSpeedType(SettingsAverageSpeedType value) override { avgSpeedType_.set(value); }
  SettingsLocationType locationType() const override { return locationType_.get(); }
  void setLocationType(SettingsLocationType value) override { locationType_.set(value); }
  bool isPrivacyPolicyConsent() const override { return isPrivacyPolicyConsent_.get(); }
  void setIsPrivacyPolicyConsent(bool value) override { isPrivacyPolicyConsent_.set(value); }
  bool isOnboardingShowed() const override { return isOnboardingShowed_.get(); }
  void setIsOnboardingShowed(bool value) override { isOnboardingShowed_.set(value); }
  bool isAnalyticsMigrationPerformed() const override {
    return isAnalyticsMigrationPerformed_.get();
  }
  void setIsAnalyticsMigrationPerformed(bool value) override {
    isAnalyticsMigrationPerformed_.set(value);
  }
  bool dontShowHUDAlertAgain() const override { return dontShowHUDAlertAgain_.get(); }
  void setDontShowHUDAlertAgain(bool value) override { dontShowHUDAlertAgain_.set(value); }
  OrientationLockType orientationLockType() const override { return orientationLockType_.get(); }
  void setOrientationLockType(OrientationLockType value) override {
    orientationLockType_.set(value);
  }
  bool isICloudSyncEnabled() const override { return isICloudSyncEnabled_.get(); }
  void setIsICloudSyncEnabled(bool value) override { isICloudSyncEnabled_.set(value); }
  std::optional<std::string> appVersionAtPreviousLaunch() const override {
    return appVersionAtPreviousLaunch_.get();
  }
  void setAppVersionAtPreviousLaunch(std::optional<std::string> value) override {
    appVersionAtPreviousLaunch_.set(value);
  }
  std::optional<std::string> appVersionAtCurrentLaunch() const override {
    return appVersionAtCurrentLaunch_.get();
  }
  void setAppVersionAtCurrentLaunch(std::optional<std::string> value) override {
    appVersionAtCurrentLaunch_.set(value);
  }

 private:
  // Declared in table order: the constructor builds (and registers) them in this order.
  std::shared_ptr<platform::UserDefaults> defaults_;
  Storage<std::int64_t> appLaunches_;
  Storage<bool> wasConsentAsked_;
  Storage<SpeedometerType> speedometerType_;
  Storage<OdometerType> analogSpeedometerOdometerType_;
  Storage<OdometerType> digitalSpeedometerOdometerType_;
  Storage<bool> maxSpeedIndicatorIsOn_;
  Storage<bool> avgSpeedIndicatorIsOn_;
  Storage<bool> showSpeedometerDigitalSpeed_;
  Storage<SpeedometerScaleEnum> speedometerScale_;
  Storage<bool> showSpeedDecimalPointIsOn_;
  Storage<MapTypeRawValue> mapType_;
  Storage<trellium::Units> speedUnitType_;
  Storage<SettingsAverageSpeedType> avgSpeedType_;
  Storage<SettingsLocationType> locationType_;
  Storage<bool> isPrivacyPolicyConsent_;
  Storage<bool> isOnboardingShowed_;
  Storage<bool> isAnalyticsMigrationPerformed_;
  Storage<bool> dontShowHUDAlertAgain_;
  Storage<OrientationLockType> orientationLockType_;
  Storage<bool> isICloudSyncEnabled_;
  Storage<std::optional<std::string>> appVersionAtPreviousLaunch_;
  Storage<std::optional<std::string>> appVersionAtCurrentLaunch_;
};

}  // namespace korvane
