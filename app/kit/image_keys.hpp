#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace korvane {

/// The name of every image asset of the app (resources/images/<name>.svg). Two keys are equal when
/// their asset names are, and a key hashes as its enumerator (std::hash), which is the same thing
/// since every asset name belongs to one key. Some case names differ from their asset names
/// (`backgroundWithGradientP` is "backgroundWithGradient"); both stand as they are.
enum class ImageKeys {
  tabBarBackground,
  backgroundWithGradientP,
  backgroundWithGradientL,
  icStartRoute,
  icEndRoute,
  icUserLocation,
  icPausedUserLocation,
  icCheckBoxOn,
  icCheckBoxOff,
  icFollowUserOn,
  icFollowUserOff,
  isFollowUserHeading,
  segmentedControlItemBackground,
  icEmail,
  icOurApps,
  icStar,
  icMore,
  grayOnboardingBackground,
  grayWelcomeStep,
  welcomeCheckboxOn,
  welcomeCheckboxOff,
  mapCenterRouteIcon,
  tripMapCollapseIcon,
  tripMapExpandIcon,
  tripMapHideMaxIcon,
  tripMapShowMaxIcon,
  mapMinusChartControlIcon,
  mapPlusChartControlIcon,
  pointRouteBG,
  maxPointRouteBG,
  tripLogIconSelected,
  tripLogIconUnselected,
  tripIconSelected,
  tripIconUnselected,
  settingsIconSelected,
  settingsIconUnselected,
  icAppSharing,
  icSettingsAlarm,
};

/// The asset name, e.g. "ic_active_location_arrow".
std::string_view rawValue(ImageKeys key);

/// The key whose asset name is exactly `raw` (case-sensitive), or nothing.
std::optional<ImageKeys> imageKeyFromRawValue(std::string_view raw);

/// Every key, in declaration order.
std::span<const ImageKeys> allImageKeys();

}  // namespace korvane
