/*
 * Turns the keys of the interface texts into key strings and on into the words shown to the user.
 * A LocalizationKey goes through rawValue() to its key text, and localized() or localizedCount()
 * looks that text up in the localisation table; localizedCount() also picks a plural form and
 * fills in the number. The way back, from a text to a key, is localizationKeyFromRawValue(). These
 * conversions share one constant table, which is given the texts alone, so a text is tied to its
 * key by position and by nothing in its spelling.
 */
#include "app/kit/localization_key.hpp"

#include <array>
#include <cstddef>

#include "app/kit/localization_key_raw.hpp"
#include "app/kit/raw_value_table.hpp"
#include "platform/foundation/format_text.hpp"
#include "platform/localization/localization.hpp"

namespace korvane {
namespace {

// The key texts, in the order of the enumeration.
constexpr auto kLocalizationKeyRawValues = std::to_array<std::string_view>({
    "Common__StartInfo",
    "Common__EndInfo",
    "Common__PauseInfo",
    "Common__ResumeInfo",
    "Common__Now",
    "Common__Day",
    "Common__Week",
    "Common__Month",
    "Common__Year",
    "Common__Terms",

    "Action__DeleteTrip",
    "Action__Save",
    "Action__Name",
    "Action__Share",
    "Action__Export",
    "Action__Delete",
    "Action__Edit",
    "Action__Cancel",
    "Action__Continue",
    "Action__SelectAll",
    "Action__DeselectAll",
    "Action__Start",
    "Action__Pause",
    "Action__Resume",
    "Action__End",
    "Action__TripLog",
    "Action__Trip",
    "Action__Settings",
    "Action__OK",
    "Action__Yes",
    "Action__EnterName",
    "Action__Privacy",
    "Action__HUD",
    "Action__Accept",
    "Action__DontShowAgain",

    "Alert__InternetConnectionLost",
    "Alert__PrivacyCheckYourConnection",
    "Alert__CannotSendMail",
    "Alert__SignalOffTitle",
    "Alert__SignalOffText",
    "Alert__Success",
    "Alert__SavedPhoto",
    "Alert__SuccessfullySavedRoute",
    "Alert__UnableSaveRoute",
    "Alert__NotEnoughData",
    "Alert__DeleteRoute",
    "Alert__DeleteRouteTitle",
    "Alert__DeleteRouteInICloud",
    "Alert__DeleteRoutes",
    "Alert__DeleteRoutesTitle",
    "Alert__DeleteRoutesInICloud",
    "Alert__ReadOnlyRefusedTitle",
    "Alert__ReadOnlyRefusedMessage",
    "Alert__OpenSettings",
    "Alert__Email",
    "Alert__DatabaseMigration",
    "Alert__StoreWriteFailedTitle",
    "Alert__StoreWriteFailedMessage",
    "Alert__StoreLoadFailedTitle",
    "Alert__StoreLoadFailedMessage",
    "StoreFailure__DiskFull",
    "StoreFailure__ReadOnly",
    "StoreFailure__Damaged",
    "StoreFailure__OtherProgram",
    "StoreFailure__CannotMigrate",
    "StoreFailure__NewerVersion",
    "StoreFailure__Other",
    "Alert__StoreDamagedTitle",
    "Alert__StoreDamagedMessage",
    "Alert__StoreDamagedUnkeptMessage",
    "Alert__StoreRescuedTitle",
    "Alert__StoreRescuedMessage",
    "Alert__StoreDamagedPartlyKeptMessage",
    "Alert__StoreDamagedNoneKeptMessage",
    "Alert__StoreRescuedNoneTitle",
    "Alert__StoreRescuedPartlyMessage",
    "Alert__StoreRescuedNoneMessage",
    "Alert__StoreEmptySetAsideTitle",
    "Alert__StoreEmptySetAsideMessage",
    "Alert__StoreFoundDamagedTitle",
    "Alert__StoreFoundDamagedMessage",
    "Alert__StoreDamagedRescuedTitle",
    "Alert__StoreDamagedRescuedMessage",
    "Alert__TripDamagedTitle",
    "Alert__TripDamagedMessage",
    "Alert__StoreKeptTrips",
    "Alert__StoreReadOnlyTitle",
    "Alert__StoreReadOnlyMessage",
    "Alert__WarningTitle",
    "Alert__HUDWarning",
    "Alert__SyncTitle",
    "Alert__RouteSyncInProgress",
    "Alert__NoICloudAccessTitle",
    "Alert__NoICloudAccessMessage",
    "Alert__TurnOffICloudSyncTitle",
    "Alert__TurnOffICloudSyncMessage",
    "Alert__TurnLaterICloudSyncTitle",
    "Alert__TurnLaterICloudSyncMessage",
    "Alert__StoreReloadFailed",

    "DataCell__RouteNameTitle",
    "DataCell__TimeSummaryTitle",
    "DataCell__TravelTimeTitle",
    "DataCell__StoppedTimeTitle",
    "DataCell__CurrentSpeedTitle",
    "DataCell__MaxSpeedTitle",
    "DataCell__AverageSpeedTitle",
    "DataCell__AltitudeTitle",
    "DataCell__MaxAltitudeTitle",
    "DataCell__AverageAltitudeTitle",
    "DataCell__AltitudeAccuracyTitle",
    "DataCell__LocationTitle",
    "DataCell__LocationAccuracyTitle",
    "DataCell__DistanceTitle",
    "DataCell__LastPositionTitle",
    "DataCell__TripCount",
    "DataCell__DirectionTitle",
    "DataCell__DateTitle",
    "DataCell__TimeTitle",

    "Welcome__Title",
    "Welcome__Info",
    "Welcome__InfoExisting",
    "Welcome__CheckboxText",
    "Welcome__CheckboxLink",

    "Settings__Title",
    "Settings__Privacy",
    "Settings__About",
    "Settings__UnitsTitle",
    "Settings__AverageSpeedTitle",
    "Settings__AverageSpeedMoving",
    "Settings__AverageSpeedOverall",
    "Settings__LocationTitle",
    "Settings__LocationCoord",
    "Settings__LocationAddress",
    "Settings__RateUs",
    "Settings__OrientationLock",
    "Settings__ICloudSync",

    "Privacy__Title",
    "Privacy__SimpleText",
    "Privacy__LinkText",
    "Privacy__PersonalisedAdvertisements",

    "About__Title",
    "About__EmailSupport",
    "About__OurApps",
    "About__Version",
    "About__Copyright",
    "About__PrivacyPolicy",

    "OrientationLock__Auto",
    "OrientationLock__AlwaysVertical",
    "OrientationLock__AlwaysHorizontal",

    "BottomPanel__Data",
    "BottomPanel__Speedometer",
    "BottomPanel__Map",

    "SpeedometerAppearance__Title",
    "SpeedometerAppearance__MaxSpeedOn",
    "SpeedometerAppearance__AvgSpeedOn",
    "SpeedometerAppearance__DecimalPointOn",
    "SpeedometerAppearance__Odometer",
    "SpeedometerAppearance__OdometerAll",
    "SpeedometerAppearance__OdometerCurrent",
    "SpeedometerAppearance__DigitalSpeed",
    "SpeedometerAppearance__SpeedometerAnalog",
    "SpeedometerAppearance__SpeedometerDigital",
    "SpeedometerAppearance__SpeedometerScale",

    "MapSettings__Title",
    "MapSettings__StandartType",
    "MapSettings__HybridType",
    "MapSettings__SatelliteType",

    "GPSSignalStatus__Title",
    "GPSSignalStatus_SignalOff",
    "GPSSignalStatus_SignalOffText",
    "GPSSignalStatus_SignalOffLink",
    "GPSSignalStatus_NoSignal",
    "GPSSignalStatus_NoSignalText",
    "GPSSignalStatus_Lock",
    "GPSSignalStatus_SignalLockText",

    "TripLog__Title",
    "TripLog__BackTitle",
    "TripLog__EmptyTitle",
    "TripLog__EmptyInfo",
    "TripLog__UnavailableTitle",
    "TripLog__UnavailableInfo",
    "TripLog__LoadingTitle",
    "TripLog__LoadingInfo",
    "TripLog__TripsSectionTitle",
    "TripLog__Statistics",
    "TripLog__TripDistanceTitle",
    "TripLog__TripElapsedTimeTitle",

    "Statistics__Title",
    "Statistics__ExportReport",

    "SavedTrip__Title",
    "SavedTrip__Map",
    "SavedTrip__Graphs",
    "SavedTrip__MapAndGraphs",

    "ExportTrip__Title",

    "ExportReport__Title",
    "ExportReport__NoData",
    "ExportReport__AllTrips",
    "ExportReport__LastPeriodTrips",

    "ShareTrip__Title",
    "ShareTrip__ShareAction",
    "ShareTrip__Distance",
    "ShareTrip__Time",
    "ShareTrip__MaxSpeed",

    "Graphs__Title",
    "Graphs__Info",
    "Graphs__Speed",
    "Graphs__Altitude",
    "Graphs__NoData",

    "CompassDirections__N",
    "CompassDirections__NE",
    "CompassDirections__E",
    "CompassDirections__SE",
    "CompassDirections__S",
    "CompassDirections__SW",
    "CompassDirections__W",
    "CompassDirections__NW",
    "CompassDirections__N/A",

    "Units__SpeedSi",
    "Units__SpeedKm",
    "Units__SpeedMiles",
    "Units__SpeedKnots",
    "Units__DistanceSi",
    "Units__DistanceKm",
    "Units__DistanceMiles",
    "Units__DistanceKnots",
    "Units__ElevationM",
    "Units__ElevationFt",

    "RouteDefaultName__ShortTrip",
    "RouteDefaultName__MorningTrip",
    "RouteDefaultName__AfternoonTrip",
    "RouteDefaultName__EveningTrip",
    "RouteDefaultName__NightTrip",
    "RouteDefaultName__LongTrip",

    "Shortcut__StartRecording",
    "Shortcuts__StartRide_Title",
    "Shortcuts__StartRide_ShortTitle",
    "Shortcuts__StartRide_Done",
});

// Enumerators without explicit values count from 0, so the last one's value plus one is the number
// of keys. If commonTerms were the last key, its value 9 would give 10, which is the number of
// texts down to "Common__Terms". The comparison looks at the two counts and not at the spelling:
// exchanging two texts changes neither count, so the order has to be kept by hand whenever a key
// is added, moved or removed. The last key is written out by name here, and a key appended after
// it has to take its place.
static_assert(static_cast<std::size_t>(LocalizationKey::shortcutsStartRideDone) + 1 ==
                  kLocalizationKeyRawValues.size(),
              "every LocalizationKey case needs its key text, in declaration order");

// The enumeration type and the number of texts are template arguments, so the table's type follows
// the list's length without a number to update by hand. Being constexpr, the table is built by the
// compiler and is ready before any code runs; static objects in other files can ask for a key text
// during their own start-up without depending on the order in which files are initialised.
constexpr RawValueTable<LocalizationKey, kLocalizationKeyRawValues.size()> kLocalizationKeyTable(
    kLocalizationKeyRawValues);

}  // namespace

// The view points at a string literal, so it stays valid for the whole run and may be kept without
// copying. For example, actionHUD has the value 32, after ten common keys and 22 action keys, and
// its text is "Action__HUD".
std::string_view rawValue(LocalizationKey key) {
  return kLocalizationKeyTable.rawValue(key);
}

// Expects the key text, not the enumerator's name and not the translated words: "Action__Save"
// gives actionSave, while "actionSave" gives nothing. The caller has to handle the empty result,
// since a text from outside the list is an ordinary outcome here and not an error.
std::optional<LocalizationKey> localizationKeyFromRawValue(std::string_view raw) {
  return kLocalizationKeyTable.find(raw);
}

// A span does not own its elements, so callers can loop over the keys but have nothing to free.
std::span<const LocalizationKey> allLocalizationKeys() {
  return kLocalizationKeyTable.all();
}

// Two lookups in a row: the key gives its key text, and the key text gives the words. HUDButton
// gets its title this way, from actionHUD through "Action__HUD". The words come back as they are,
// with no number filled in, so a text that holds "%d" belongs with localizedCount() instead.
std::string localized(LocalizationKey key) {
  return platform::localizedString(rawValue(key));
}

// The count is used twice, first to choose among the plural forms and then to fill the chosen one.
// The choice has to come first because the forms differ in their wording: 1 and 2 may need "%d
// month" and "%d months", and only the chosen form is formatted.
std::string localizedCount(LocalizationKey key, long long count) {
  const std::string format =
      platform::LocalizationTable::main().localizedPlural(rawValue(key), count);
  // The count is the only argument passed, so a plural form can hold one number and no other
  // value.
  return platform::formatText(format, {count});
}

}  // namespace korvane
