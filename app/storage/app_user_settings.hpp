#pragma once

// The user's settings as screens and services read and change them, one interface per concern.

#include <memory>

#include "app/core/analytics_logging.hpp"
#include "app/core/log_writer.hpp"
#include "app/core/settings_types.hpp"
#include "app/core/speedometer_types.hpp"
#include "app/storage/defaults_storage.hpp"
#include "platform/foundation/locale.hpp"
#include "tracking/units.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {

/// The main settings screen's choices. The speed unit getter is the one the unit provider reads.
class IMainSettings : public trellium::IUnitsSettings {
 public:
  // trellium::Units speedUnitType() const;  (from IUnitsSettings)
  virtual void setSpeedUnitType(trellium::Units value) = 0;
  virtual SettingsAverageSpeedType averageSpeedType() const = 0;
  virtual void setAverageSpeedType(SettingsAverageSpeedType value) = 0;
  virtual SettingsLocationType locationType() const = 0;
  virtual void setLocationType(SettingsLocationType value) = 0;
  virtual OrientationLockType orientationLockType() const = 0;
  virtual void setOrientationLockType(OrientationLockType value) = 0;
  virtual bool isICloudSyncEnabled() const = 0;
  virtual void setIsICloudSyncEnabled(bool value) = 0;
};

/// The speedometer's appearance.
class ISpeedometerSettings {
 public:
  virtual ~ISpeedometerSettings() = default;
  virtual SpeedometerType speedometerType() const = 0;
  virtual void setSpeedometerType(SpeedometerType value) = 0;
  virtual bool maxSpeedIndicatorIsOn() const = 0;
  virtual void setMaxSpeedIndicatorIsOn(bool value) = 0;
  virtual bool avgSpeedIndicatorIsOn() const = 0;
  virtual void setAvgSpeedIndicatorIsOn(bool value) = 0;
  virtual OdometerType analogSpeedometerOdometerType() const = 0;
  virtual void setAnalogSpeedometerOdometerType(OdometerType value) = 0;
  virtual OdometerType digitalSpeedometerOdometerType() const = 0;
  virtual void setDigitalSpeedometerOdometerType(OdometerType value) = 0;
  virtual bool showSpeedometerDigitalSpeed() const = 0;
  virtual void setShowSpeedometerDigitalSpeed(bool value) = 0;
  virtual SpeedometerScaleEnum speedometerScale() const = 0;
  virtual void setSpeedometerScale(SpeedometerScaleEnum value) = 0;
  virtual bool showSpeedDecimalPointIsOn() const = 0;
  virtual void setShowSpeedDecimalPointIsOn(bool value) = 0;
};

/// The map's type.
class IMapSettings {
 public:
  virtual ~IMapSettings() = default;
  virtual MapTypeRawValue mapType() const = 0;
  virtual void setMapType(MapTypeRawValue value) = 0;
};

/// Every user choice and the start-up flow's flags.
class IUserSettings : public IMainSettings, public IMapSettings, public ISpeedometerSettings {
 public:
  virtual bool isPrivacyPolicyConsent() const = 0;
  virtual void setIsPrivacyPolicyConsent(bool value) = 0;
  virtual bool isOnboardingShowed() const = 0;
  virtual void setIsOnboardingShowed(bool value) = 0;
  virtual bool dontShowHUDAlertAgain() const = 0;
  virtual void setDontShowHUDAlertAgain(bool value) = 0;
};

/// The typed view of the settings store the app works with. Stores nothing itself: every read
/// and write goes to the store. Assigning a setting that describes the user's configuration also
/// sets its analytics user property (after storing the value).
///
/// On creation (once per launch) it fixes two stored values: a speed unit of si (nothing chosen
/// yet) becomes km, or miles where the locale uses the US measurement system; a map type of 0
/// (standard) becomes 5 (muted standard). Holds no state of its own: as thread-safe as the store
/// and the analytics logger it calls.
class AppUserSettings final : public IUserSettings {
 public:
  /// None may be null (a null one stops the program). `locale` decides km or miles.
  AppUserSettings(std::shared_ptr<IDefaultsStorage> defaults,
                  std::shared_ptr<IAnalyticsLogger> analytics, std::shared_ptr<ILogWriter> logger,
                  platform::Locale locale = platform::Locale::current());

  trellium::Units speedUnitType() const override;
  void setSpeedUnitType(trellium::Units value) override;
  SettingsAverageSpeedType averageSpeedType() const override;
  void setAverageSpeedType(SettingsAverageSpeedType value) override;
  SettingsLocationType locationType() const override;
  void setLocationType(SettingsLocationType value) override;
  OrientationLockType orientationLockType() const override;
  void setOrientationLockType(OrientationLockType value) override;
  bool isICloudSyncEnabled() const override;
  void setIsICloudSyncEnabled(bool value) override;

  SpeedometerType speedometerType() const override;
  void setSpeedometerType(SpeedometerType value) override;
  bool maxSpeedIndicatorIsOn() const override;
  void setMaxSpeedIndicatorIsOn(bool value) override;
  bool avgSpeedIndicatorIsOn() const override;
  void setAvgSpeedIndicatorIsOn(bool value) override;
  OdometerType analogSpeedometerOdometerType() const override;
  void setAnalogSpeedometerOdometerType(OdometerType value) override;
  OdometerType digitalSpeedometerOdometerType() const override;
  void setDigitalSpeedometerOdometerType(OdometerType value) override;
  bool showSpeedometerDigitalSpeed() const override;
  void setShowSpeedometerDigitalSpeed(bool value) override;
  SpeedometerScaleEnum speedometerScale() const override;
  void setSpeedometerScale(SpeedometerScaleEnum value) override;
  bool showSpeedDecimalPointIsOn() const override;
  void setShowSpeedDecimalPointIsOn(bool value) override;

  MapTypeRawValue mapType() const override;
  void setMapType(MapTypeRawValue value) override;

  bool isPrivacyPolicyConsent() const override;
  void setIsPrivacyPolicyConsent(bool value) override;
  bool isOnboardingShowed() const override;
  void setIsOnboardingShowed(bool value) override;
  bool dontShowHUDAlertAgain() const override;
  void setDontShowHUDAlertAgain(bool value) override;

 private:
  void updateSpeedUnitTypeIfNeeded();
  void updateMapTypeIfNeeded();

  std::shared_ptr<IDefaultsStorage> defaults_;
  std::shared_ptr<IAnalyticsLogger> analytics_;
  std::shared_ptr<ILogWriter> logger_;
  platform::Locale locale_;
};

}  // namespace korvane
