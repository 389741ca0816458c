/*
 * Translates between the image keys and their asset names through one table built at compile time.
 * The table receives nothing but the names, so a name's position in the list is its only tie to a
 * key: icUserLocation has the value 5 and takes the sixth name, "ic_active_location_arrow". A new
 * key therefore needs its name at the same place in the list.
 */
#include "app/kit/image_keys.hpp"

#include <array>
#include <cstddef>

#include "app/kit/raw_value_table.hpp"

namespace korvane {
namespace {

// Asset names in the order of the enumeration. The app icon drawn on shared trip pictures is
// "appSharingIcon".
constexpr auto kImageKeyRawValues = std::to_array<std::string_view>({
    "tabBarBackground",
    "backgroundWithGradient",
    "backgroundWithGradientLandscape",
    "startRouteFlag",
    "endRouteFlag",
    "ic_active_location_arrow",
    "ic_paused_location_arrow",
    "checkBoxIconOn",
    "checkBoxIconOff",
    "mapFollowUserOnIcon",
    "mapFollowUserOffIcon",
    "mapFollowUserHeadingIcon",
    "segmentedControlItemBG",
    "emailSupportIcon",
    "ourAppsIcon",
    "starIcon",
    "btnMore",
    "gray_backgroundOnboarding",
    "gray_welcome",
    "welcome_checkbox_on",
    "welcome_checkbox_off",
    "mapCenterRouteIcon",
    "tripMapCollapseIcon",
    "tripMapExpandIcon",
    "tripMapHideMaxIcon",
    "tripMapShowMaxIcon",
    "mapMinusChartControlIcon",
    "mapPlusChartControlIcon",
    "pointRouteBG",
    "maxPointRouteBG",
    "tripLogIconSelected",
    "tripLogIconUnselected",
    "tripIconSelected",
    "tripIconUnselected",
    "settingsIconSelected",
    "settingsIconUnselected",
    "appSharingIcon",
    "ic_settings_Alarm",
});

// The last key has the value 37 and there are 38 names. Only the counts are compared, so two
// exchanged names still build.
static_assert(static_cast<std::size_t>(ImageKeys::icSettingsAlarm) + 1 == kImageKeyRawValues.size(),
              "every ImageKeys case needs its asset name, in declaration order");

constexpr RawValueTable<ImageKeys, kImageKeyRawValues.size()> kImageKeyTable(kImageKeyRawValues);

}  // namespace

std::string_view rawValue(ImageKeys key) {
  return kImageKeyTable.rawValue(key);
}

// Takes asset names, not enumerator names: "btnMore" gives icMore, while "icMore" gives nothing.
std::optional<ImageKeys> imageKeyFromRawValue(std::string_view raw) {
  return kImageKeyTable.find(raw);
}

std::span<const ImageKeys> allImageKeys() {
  return kImageKeyTable.all();
}

}  // namespace korvane
