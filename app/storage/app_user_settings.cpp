/*
 * Forwards each settings read and write to one shared settings store, and passes some of the
 * written values on to analytics as well. Construction comes first and may rewrite two stored
 * values, the speed unit and the map type, so code that reads through a finished object sees the
 * adjusted ones. After that the getters are plain reads with no caching, and a change made
 * directly in the store shows up at the next call. Setters take their value as given, without
 * checking it or comparing it with the old one.
 */
#include "app/storage/app_user_settings.hpp"

#include <source_location>
#include <string>
#include <utility>

#include "platform/foundation/fatal_error.hpp"

namespace korvane {

AppUserSettings::AppUserSettings(std::shared_ptr<IDefaultsStorage> defaults,
                                 std::shared_ptr<IAnalyticsLogger> analytics,
                                 std::shared_ptr<ILogWriter> logger, platform::Locale locale)
    : defaults_(std::move(defaults)),
      analytics_(std::move(analytics)),
      logger_(std::move(logger)),
      locale_(std::move(locale)) {
  // Checked before the two updates below, which use the store, the logger and, for the unit,
  // analytics without testing them again.
  if (!defaults_ || !analytics_ || !logger_) {
    platform::fatalError("AppUserSettings needs the settings store, analytics and a log writer");
  }
  updateSpeedUnitTypeIfNeeded();
  updateMapTypeIfNeeded();
}

// The settings store registers no default unit, so an unset one reads as si: give it the
// locale's. Only the US measurement system gets miles.
void AppUserSettings::updateSpeedUnitTypeIfNeeded() {
  // This test makes the step run once per installation in the usual case: it stores km or miles,
  // so the next launch finds a value other than si and leaves the user's unit alone.
  if (defaults_->speedUnitType() != trellium::Units::si) return;
  defaults_->setSpeedUnitType(locale_.usesMetricSystem() ? trellium::Units::km
                                                         : trellium::Units::miles);
  // Reads the unit back from the store, so analytics and the log line below report what the store
  // now holds. A launch that returned early above sends neither.
  analytics_->setMeasurementSystem(defaults_->speedUnitType());
  const std::string message =
      "Initial setup " + std::string(trellium::measurementSystemName(defaults_->speedUnitType())) +
      " based on " + locale_.identifier();
  // The log names the function as the app's other lines do (the write() path takes its caller's
  // location; this one is spelled out so the line reads the same in every build).
  const std::source_location here = std::source_location::current();
  // The line number logged is the one where `here` was initialised, not the line of this call.
  logger_->write(LogPriority::debug, message, here.file_name(), "updateSpeedUnitTypeIfNeeded()",
                 here.line());
}

// The standard map became the muted standard map; move users still on the old one.
void AppUserSettings::updateMapTypeIfNeeded() {
  // A stored 0 becomes 5, which no longer matches, so later launches return here without writing
  // or logging. Any other map type is kept as it is.
  if (defaults_->mapType() != kStandardMapType) return;
  defaults_->setMapType(kMutedStandardMapType);
  const std::source_location here = std::source_location::current();
  logger_->write(LogPriority::debug, "Updated MapType", here.file_name(), "updateMapTypeIfNeeded()",
                 here.line());
}

// Main settings.

trellium::Units AppUserSettings::speedUnitType() const {
  return defaults_->speedUnitType();
}
void AppUserSettings::setSpeedUnitType(trellium::Units value) {
  // The value is stored first, then reported. Analytics gets the argument itself, with no second
  // read of the store, and is told even when the unit has not changed.
  defaults_->setSpeedUnitType(value);
  analytics_->setMeasurementSystem(value);
}

SettingsAverageSpeedType AppUserSettings::averageSpeedType() const {
  return defaults_->avgSpeedType();
}
void AppUserSettings::setAverageSpeedType(SettingsAverageSpeedType value) {
  defaults_->setAvgSpeedType(value);
  analytics_->setAverageSpeedType(value);
}

SettingsLocationType AppUserSettings::locationType() const {
  return defaults_->locationType();
}
void AppUserSettings::setLocationType(SettingsLocationType value) {
  // Stored only: neither this setting nor the orientation lock below has an analytics call, unlike
  // the average speed type above.
  defaults_->setLocationType(value);
}

OrientationLockType AppUserSettings::orientationLockType() const {
  return defaults_->orientationLockType();
}
void AppUserSettings::setOrientationLockType(OrientationLockType value) {
  defaults_->setOrientationLockType(value);
}

bool AppUserSettings::isICloudSyncEnabled() const {
  return defaults_->isICloudSyncEnabled();
}
void AppUserSettings::setIsICloudSyncEnabled(bool value) {
  // Records the choice and reports it; nothing in this method starts or stops syncing, so code
  // that acts on the flag has to read it.
  defaults_->setIsICloudSyncEnabled(value);
  analytics_->setICloud(value);
}

// Speedometer settings.

SpeedometerType AppUserSettings::speedometerType() const {
  return defaults_->speedometerType();
}
void AppUserSettings::setSpeedometerType(SpeedometerType value) {
  defaults_->setSpeedometerType(value);
  analytics_->setSpeedometerView(value);  // also the odometer of the chosen speedometer
}

bool AppUserSettings::maxSpeedIndicatorIsOn() const {
  return defaults_->maxSpeedIndicatorIsOn();
}
void AppUserSettings::setMaxSpeedIndicatorIsOn(bool value) {
  // The two indicator switches, maximum and average speed, go to the store alone and are not
  // reported.
  defaults_->setMaxSpeedIndicatorIsOn(value);
}

bool AppUserSettings::avgSpeedIndicatorIsOn() const {
  return defaults_->avgSpeedIndicatorIsOn();
}
void AppUserSettings::setAvgSpeedIndicatorIsOn(bool value) {
  defaults_->setAvgSpeedIndicatorIsOn(value);
}

OdometerType AppUserSettings::analogSpeedometerOdometerType() const {
  return defaults_->analogSpeedometerOdometerType();
}
void AppUserSettings::setAnalogSpeedometerOdometerType(OdometerType value) {
  defaults_->setAnalogSpeedometerOdometerType(value);
  // The analog and digital odometers are stored apart but reported through the same analytics
  // call, which carries only the odometer type. It does not say which speedometer the type belongs
  // to, and it is sent whether or not that speedometer is the one in use.
  analytics_->setOdometerView(value);
}

OdometerType AppUserSettings::digitalSpeedometerOdometerType() const {
  return defaults_->digitalSpeedometerOdometerType();
}
void AppUserSettings::setDigitalSpeedometerOdometerType(OdometerType value) {
  defaults_->setDigitalSpeedometerOdometerType(value);
  analytics_->setOdometerView(value);
}

bool AppUserSettings::showSpeedometerDigitalSpeed() const {
  return defaults_->showSpeedometerDigitalSpeed();
}
void AppUserSettings::setShowSpeedometerDigitalSpeed(bool value) {
  defaults_->setShowSpeedometerDigitalSpeed(value);
  analytics_->setDigitalSpeedView(value);
}

SpeedometerScaleEnum AppUserSettings::speedometerScale() const {
  return defaults_->speedometerScale();
}
void AppUserSettings::setSpeedometerScale(SpeedometerScaleEnum value) {
  defaults_->setSpeedometerScale(value);
  analytics_->setSpeedometerScale(value);
}

bool AppUserSettings::showSpeedDecimalPointIsOn() const {
  return defaults_->showSpeedDecimalPointIsOn();
}
void AppUserSettings::setShowSpeedDecimalPointIsOn(bool value) {
  defaults_->setShowSpeedDecimalPointIsOn(value);
}

// Map settings.

MapTypeRawValue AppUserSettings::mapType() const {
  return defaults_->mapType();
}
void AppUserSettings::setMapType(MapTypeRawValue value) {
  // Standard (0) is accepted here too, but it lasts only until the next AppUserSettings is
  // created, when updateMapTypeIfNeeded() turns it into muted standard.
  defaults_->setMapType(value);
}

// Start-up flags.

bool AppUserSettings::isPrivacyPolicyConsent() const {
  return defaults_->isPrivacyPolicyConsent();
}
void AppUserSettings::setIsPrivacyPolicyConsent(bool value) {
  // The start-up flags are stored without an analytics call. Each setter takes false as well as
  // true, so a flag can be cleared again.
  defaults_->setIsPrivacyPolicyConsent(value);
}

bool AppUserSettings::isOnboardingShowed() const {
  return defaults_->isOnboardingShowed();
}
void AppUserSettings::setIsOnboardingShowed(bool value) {
  defaults_->setIsOnboardingShowed(value);
}

bool AppUserSettings::dontShowHUDAlertAgain() const {
  return defaults_->dontShowHUDAlertAgain();
}
void AppUserSettings::setDontShowHUDAlertAgain(bool value) {
  defaults_->setDontShowHUDAlertAgain(value);
}

}  // namespace korvane
