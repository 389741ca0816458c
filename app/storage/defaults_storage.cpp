/*
 * Binds each app setting to the text key it is stored under in the user defaults, gives it a
 * default, and clears out keys that are no longer known. One table, `kKeyTexts`, drives the
 * lookups in both directions, the list of all keys and the cleanup. Constructing `DefaultsStorage`
 * checks the shared defaults object, hands it to every setting, and then sweeps the stored
 * dictionary against the table.
 */
#include "app/storage/defaults_storage.hpp"

#include <utility>

#include "platform/foundation/fatal_error.hpp"

namespace korvane {
namespace {

using Key = DefaultsStorageKey;

// One row of the table. Changing `text` abandons the value stored under the old one, and if that
// old text starts with 'k' the next constructed storage deletes it.
struct KeyText {
  Key key;
  std::string_view text;
};

// Every key is "k" and its property's name with a capital first letter, except the analytics
// migration flag, whose key predates its property's name.
constexpr std::array<KeyText, 22> kKeyTexts = {{
    {Key::appLaunches, "kAppLaunches"},
    {Key::wasConsentAsked, "kWasConsentAsked"},
    {Key::speedometerType, "kSpeedometerType"},
    {Key::analogSpeedometerOdometerType, "kAnalogSpeedometerOdometerType"},
    {Key::digitalSpeedometerOdometerType, "kDigitalSpeedometerOdometerType"},
    {Key::maxSpeedIndicatorIsOn, "kMaxSpeedIndicatorIsOn"},
    {Key::avgSpeedIndicatorIsOn, "kAvgSpeedIndicatorIsOn"},
    {Key::showSpeedometerDigitalSpeed, "kShowSpeedometerDigitalSpeed"},
    {Key::speedometerScale, "kSpeedometerScale"},
    {Key::showSpeedDecimalPointIsOn, "kShowSpeedDecimalPointIsOn"},
    {Key::mapType, "kMapType"},
    {Key::speedUnitType, "kSpeedUnitType"},
    {Key::avgSpeedType, "kAvgSpeedType"},
    {Key::locationType, "kLocationType"},
    {Key::isPrivacyPolicyConsent, "kIsPrivacyPolicyConsent"},
    {Key::isOnboardingShowed, "kIsOnboardingShowed"},
    {Key::isAnalyticsMigrationPerformed, "kAnalyticsMigration"},
    {Key::dontShowHUDAlertAgain, "kDontShowHUDAlertAgain"},
    {Key::orientationLockType, "kOrientationLockType"},
    {Key::isICloudSyncEnabled, "kIsICloudSyncEnabled"},
    {Key::appVersionAtPreviousLaunch, "kAppVersionAtPreviousLaunch"},
    {Key::appVersionAtCurrentLaunch, "kAppVersionAtCurrentLaunch"},
}};

std::string key(Key k) {
  return std::string(keyString(k));
}

// Runs while `defaults_` is initialized, so a null pointer stops the program before any setting
// receives it. The result refers to the caller's own pointer and must be copied before that goes
// away.
const std::shared_ptr<platform::UserDefaults>& required(
    const std::shared_ptr<platform::UserDefaults>& defaults) {
  if (!defaults) platform::fatalError("DefaultsStorage needs the standard user defaults");
  return defaults;
}

}  // namespace

// Keeps the order of the table's rows. The extent here and the table's must change together: the
// loop runs over the table's size and writes into `keys` without a bounds check.
const std::array<DefaultsStorageKey, 22> kAllDefaultsStorageKeys = [] {
  std::array<DefaultsStorageKey, 22> keys{};
  for (std::size_t i = 0; i < kKeyTexts.size(); ++i) keys[i] = kKeyTexts[i].key;
  return keys;
}();

// The view points at a string literal, so it stays valid for the whole run. A key without a row
// stops the program.
std::string_view keyString(DefaultsStorageKey k) {
  for (const KeyText& entry : kKeyTexts) {
    if (entry.key == k) return entry.text;
  }
  platform::fatalError("Unknown settings key");
}

// Matches the whole text, case included: "kMapType" gives `Key::mapType`, while "kmapType" gives
// none.
std::optional<DefaultsStorageKey> defaultsStorageKey(std::string_view text) {
  for (const KeyText& entry : kKeyTexts) {
    if (entry.text == text) return entry.key;
  }
  return std::nullopt;
}

// The default stands in only when `boolean()` gives none, so a stored false wins over a default of
// true.
bool boolValue(const platform::UserDefaults& defaults, const std::string& k, bool defaultValue) {
  return defaults.boolean(k).value_or(defaultValue);
}

// A stored 0 is returned as 0, even with a default of 5.
std::int64_t intValue(const platform::UserDefaults& defaults, const std::string& k,
                      std::int64_t defaultValue) {
  return defaults.integer(k).value_or(defaultValue);
}

// Members are initialized in the order the class declares them, so `defaults_` has to be declared
// before the settings that take it.
DefaultsStorage::DefaultsStorage(std::shared_ptr<platform::UserDefaults> standardDefaults)
    : defaults_(required(standardDefaults)),
      appLaunches_(key(Key::appLaunches), 0, defaults_),
      wasConsentAsked_(key(Key::wasConsentAsked), false, defaults_),
      speedometerType_(key(Key::speedometerType), SpeedometerType::analog, defaults_),
      analogSpeedometerOdometerType_(key(Key::analogSpeedometerOdometerType), OdometerType::current,
                                     defaults_),
      digitalSpeedometerOdometerType_(key(Key::digitalSpeedometerOdometerType),
                                      OdometerType::current, defaults_),
      maxSpeedIndicatorIsOn_(key(Key::maxSpeedIndicatorIsOn), false, defaults_),
      avgSpeedIndicatorIsOn_(key(Key::avgSpeedIndicatorIsOn), false, defaults_),
      showSpeedometerDigitalSpeed_(key(Key::showSpeedometerDigitalSpeed), false, defaults_),
      speedometerScale_(key(Key::speedometerScale), SpeedometerScaleEnum::defaultCar, defaults_),
      showSpeedDecimalPointIsOn_(key(Key::showSpeedDecimalPointIsOn), false, defaults_),
      mapType_(key(Key::mapType), kMutedStandardMapType, defaults_),
      // No registration: an unset unit reads as si until the settings facade fills it in.
      speedUnitType_(key(Key::speedUnitType), trellium::Units::si, defaults_, RegistersDefault::no),
      avgSpeedType_(key(Key::avgSpeedType), SettingsAverageSpeedType::moving, defaults_),
      locationType_(key(Key::locationType), SettingsLocationType::address, defaults_),
      isPrivacyPolicyConsent_(key(Key::isPrivacyPolicyConsent), false, defaults_),
      isOnboardingShowed_(key(Key::isOnboardingShowed), false, defaults_),
      isAnalyticsMigrationPerformed_(key(Key::isAnalyticsMigrationPerformed), false, defaults_),
      dontShowHUDAlertAgain_(key(Key::dontShowHUDAlertAgain), false, defaults_),
      orientationLockType_(key(Key::orientationLockType), OrientationLockType::auto_, defaults_),
      isICloudSyncEnabled_(key(Key::isICloudSyncEnabled), false, defaults_),
      appVersionAtPreviousLaunch_(key(Key::appVersionAtPreviousLaunch), std::nullopt, defaults_,
                                  RegistersDefault::no),
      appVersionAtCurrentLaunch_(key(Key::appVersionAtCurrentLaunch), std::nullopt, defaults_,
                                 RegistersDefault::no) {
  removeObsoleteKeys(defaults_->dictionaryRepresentation());
}

// Deletes what has no row in the table but starts with a lowercase 'k'. "kAnalyticsMigration"
// stays because it has a row, "kOldFlag" goes, and "volume" stays for lack of the prefix. A new
// 'k' key in these defaults therefore needs a row, or its value is lost at the next construction.
void DefaultsStorage::removeObsoleteKeys(const platform::UserDefaults::Dictionary& dictionary) {
  for (const auto& [k, value] : dictionary) {
    // Tests whether a key was found, not the key's own value, so an enumerator equal to zero still
    // counts as known.
    if (!defaultsStorageKey(k) && k.starts_with('k')) defaults_->removeObject(k);
  }
}

}  // namespace korvane
