/*
 * Names each interface text by an enumerator, so that a mistyped key is a compile error and not a
 * failed lookup while the app runs. The enumerators carry no text themselves: localization_key.cpp
 * holds the key texts in a separate list, matched by position. Any change to the enumeration
 * therefore needs the same change at the same place in that list. Code that shows text calls
 * localized(), or localizedCount() when the wording depends on a number.
 */
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvane {

/// The key of every text of the user interface in the localisation table. Keys read
/// "Area__Item"; the signal-status keys other than the title have a single underscore.
enum class LocalizationKey {
  // The first key has the value 0 and each later one is one higher. A key inserted after
  // commonYear would move commonTerms from 9 to 10 and shift all the keys behind it as well, so a
  // number is good only within one build. The key text does not shift, which makes it the form to
  // use for anything stored.
  commonStartInfo,
  commonEndInfo,
  commonPauseInfo,
  commonResumeInfo,
  commonNow,
  commonDay,
  commonWeek,
  commonMonth,
  commonYear,
  commonTerms,

  actionDeleteTrip,
  actionSave,
  actionName,
  actionShare,
  actionExport,
  actionDelete,
  actionEdit,
  actionCancel,
  actionContinue,
  actionSelectAll,
  actionDeselectAll,
  actionStart,
  actionPause,
  actionResume,
  actionEnd,
  actionTripLog,
  actionTrip,
  actionSettings,
  actionOK,
  actionYes,
  actionEnterName,
  actionPrivacy,
  actionHUD,
  actionAccept,
  actionDontShowAgain,

  alertInternetConnectionLost,
  alertPrivacyCheckYourConnection,
  alertCannotSendMail,
  alertSignalOffTitle,
  alertSignalOffText,
  alertSuccess,
  alertSavedPhoto,
  alertSuccessfullySavedRoute,
  alertUnableSaveRoute,
  alertNotEnoughData,
  // One route and several routes have separate keys, three each in the same order. They are not
  // plural forms of a single key, so the caller picks the set.
  alertDeleteRoute,
  alertDeleteRouteTitle,
  alertDeleteRouteInICloud,
  alertDeleteRoutes,
  alertDeleteRoutesTitle,
  alertDeleteRoutesInICloud,
  alertDeleteRefusedTitle,
  alertDeleteRefusedMessage,
  alertOpenSettings,
  alertEmail,
  alertDatabaseMigration,
  alertStoreWriteFailedTitle,
  alertStoreWriteFailedMessage,
  alertStoreLoadFailedTitle,
  alertStoreLoadFailedMessage,
  // The alert prefix breaks off here and resumes after storeFailureOther. The numbering runs
  // straight on, since the groups and blank lines have no effect on the values.
  storeFailureDiskFull,
  storeFailureReadOnly,
  storeFailureDamaged,
  storeFailureNewerVersion,
  storeFailureOther,
  alertStoreDamagedTitle,
  alertStoreDamagedMessage,
  alertStoreDamagedUnkeptMessage,
  alertStoreRescuedTitle,
  alertStoreRescuedMessage,
  alertStoreDamagedPartlyKeptMessage,
  alertStoreDamagedNoneKeptMessage,
  alertStoreRescuedNoneTitle,
  alertStoreRescuedPartlyMessage,
  alertStoreRescuedNoneMessage,
  alertStoreKeptTrips,
  alertStoreReadOnlyTitle,
  alertStoreReadOnlyMessage,
  alertWarningTitle,
  alertHUDWarning,
  alertSyncTitle,
  alertRouteSyncInProgress,
  alertNoICloudAccessTitle,
  alertNoICloudAccessMessage,
  alertTurnOffICloudSyncTitle,
  alertTurnOffICloudSyncMessage,
  alertTurnLaterICloudSyncTitle,
  alertTurnLaterICloudSyncMessage,
  alertStoreReloadFailed,

  dataCellRouteNameTitle,
  dataCellTimeSummaryTitle,
  dataCellTravelTimeTitle,
  dataCellStoppedTimeTitle,
  dataCellCurrentSpeedTitle,
  dataCellMaxSpeedTitle,
  dataCellAverageSpeedTitle,
  dataCellAltitudeTitle,
  dataCellMaxAltitudeTitle,
  dataCellAverageAltitudeTitle,
  dataCellAltitudeAccuracyTitle,
  dataCellLocationTitle,
  dataCellLocationAccuracyTitle,
  dataCellDistanceTitle,
  dataCellLastPositionTitle,
  dataCellTripCount,
  dataCellDirectionTitle,
  dataCellDateTitle,
  dataCellTimeTitle,

  welcomeTitle,
  welcomeInfo,
  welcomeInfoExisting,
  welcomeCheckboxText,
  welcomeCheckboxLink,

  settingsTitle,
  settingsPrivacy,
  settingsAbout,
  settingsUnitsTitle,
  settingsAverageSpeedTitle,
  settingsAverageSpeedMoving,
  settingsAverageSpeedOverall,
  settingsLocationTitle,
  settingsLocationCoord,
  settingsLocationAddress,
  settingsRateUs,
  settingsOrientationLock,
  settingsICloudSync,

  privacyTitle,
  privacySimpleText,
  privacyLinkText,
  privacyPersonalisedAdvertisements,

  aboutTitle,
  aboutEmailSupport,
  aboutOurApps,
  aboutVersion,
  aboutCopyright,
  aboutPrivacyPolicy,

  orientationLockAuto,
  orientationLockAlwaysVertical,
  orientationLockAlwaysHorizontal,

  bottomPanelData,
  bottomPanelSpeedometer,
  bottomPanelMap,

  speedometerAppearanceTitle,
  speedometerAppearanceMaxSpeedOn,
  speedometerAppearanceAvgSpeedOn,
  speedometerAppearanceDecimalPointOn,
  speedometerAppearanceOdometer,
  speedometerAppearanceOdometerAll,
  speedometerAppearanceOdometerCurrent,
  speedometerAppearanceDigitalSpeed,
  speedometerAppearanceSpeedometerAnalog,
  speedometerAppearanceSpeedometerDigital,
  speedometerAppearanceSpeedometerScale,

  mapSettingsTitle,
  // The spelling "Standart" is also that of the key text. Changing the text would change what is
  // looked up, so the localisation table would have to change with it.
  mapSettingsStandartType,
  mapSettingsHybridType,
  mapSettingsSatelliteType,

  gpsSignalStatusTitle,
  gpsSignalStatusSignalOff,
  gpsSignalStatusSignalOffText,
  gpsSignalStatusSignalOffLink,
  gpsSignalStatusNoSignal,
  gpsSignalStatusNoSignalText,
  gpsSignalStatusLock,
  gpsSignalStatusSignalLockText,

  tripLogTitle,
  tripLogBackTitle,
  tripLogEmptyTitle,
  tripLogEmptyInfo,
  tripLogTripsSectionTitle,
  tripLogStatistics,
  tripLogTripDistanceTitle,
  tripLogTripElapsedTimeTitle,

  statisticsTitle,
  statisticsExportReport,

  savedTripTitle,
  savedTripMap,
  savedTripGraphs,
  savedTripMapAndGraphs,

  exportTripTitle,

  exportReportTitle,
  exportReportNoData,
  exportReportAllTrips,
  exportReportLastPeriodTrips,

  shareTripTitle,
  shareTripShareAction,
  shareTripDistance,
  shareTripTime,
  shareTripMaxSpeed,

  graphsTitle,
  graphsInfo,
  graphsSpeed,
  graphsAltitude,
  graphsNoData,

  // The eight directions run clockwise from north in steps of 45 degrees: SE is three steps on, at
  // 135 degrees. NA follows as a ninth key outside the circle.
  compassDirectionsN,
  compassDirectionsNE,
  compassDirectionsE,
  compassDirectionsSE,
  compassDirectionsS,
  compassDirectionsSW,
  compassDirectionsW,
  compassDirectionsNW,
  compassDirectionsNA,

  // Speed and distance list the same four unit names in the same order, so each distance key lies
  // four places after its speed key. Elevation has just two keys, which do not pair up with those
  // four.
  unitsSpeedSi,
  unitsSpeedKm,
  unitsSpeedMiles,
  unitsSpeedKnots,
  unitsDistanceSi,
  unitsDistanceKm,
  unitsDistanceMiles,
  unitsDistanceKnots,
  unitsElevationM,
  unitsElevationFt,

  routeDefaultNameShortTrip,
  routeDefaultNameMorningTrip,
  routeDefaultNameAfternoonTrip,
  routeDefaultNameEveningTrip,
  routeDefaultNameNightTrip,
  routeDefaultNameLongTrip,

  shortcutStartRecording,
  shortcutsStartRideTitle,
  shortcutsStartRideShortTitle,
  // The count check in localization_key.cpp uses this enumerator by name as the last one. A key
  // added below it has to replace it there.
  shortcutsStartRideDone,
};

/// The key text, e.g. "Common__StartInfo".
std::string_view rawValue(LocalizationKey key);

/// The key whose text is exactly `raw` (case-sensitive), or nothing.
std::optional<LocalizationKey> localizationKeyFromRawValue(std::string_view raw);

/// Every key, in declaration order.
std::span<const LocalizationKey> allLocalizationKeys();

/// The text of `key` in the app's localisation table; "Not__found" when the table lacks it.
std::string localized(LocalizationKey key);

/// The form of `key`'s text for `count` by the current locale's plural rules, its "%d" filled in
/// with `count` ("2 months").
std::string localizedCount(LocalizationKey key, long long count);

}  // namespace korvane
