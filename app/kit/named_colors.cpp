/*
 * Ties each NamedColor case to its asset name and looks the colour up by that name. The
 * enumeration and the name list are matched by position through one compile-time table, which
 * serves both directions of the lookup. The two gradients bypass the enumeration and build their
 * asset names from a prefix and a number.
 */
#include "app/kit/named_colors.hpp"

#include <string>

#include "app/kit/raw_value_table.hpp"
#include "platform/graphics/color_asset_table.hpp"

namespace korvane {
namespace {

// Asset names in the order of the enumeration.
constexpr auto kNamedColorRawValues = std::to_array<std::string_view>({
    "cellLightBgColor",
    "statisticsTextColor",
    "kv_darkGray",
    "kv_darkDarkGray",
    "kv_gray",
    "kv_lightGray",
    "kv_lightBlue",
    "kv_darkBlue",
    "kv_red",
    "kv_gradientBlue",
    "kv_gradientGray",
    "gpsSignalOffBorderColor",
    "gpsNoSignalColor",
    "standardMapStatusBarPlaceholder",
    "otherMapStatusBarBackground",
    "labelTopGradient",
    "labelBottomGradient",
    "plashBgColor",
    "kv_disabledValue",
});

// The last case has the value 18, and 18 + 1 equals the 19 names. A case appended after it must
// also replace it here. Only the count is compared, so the order of the names has to be kept by
// hand.
static_assert(static_cast<std::size_t>(NamedColor::kvDisabledValue) + 1 ==
                  kNamedColorRawValues.size(),
              "every NamedColor case needs its asset name, in declaration order");

constexpr RawValueTable<NamedColor, kNamedColorRawValues.size()> kNamedColorTable(
    kNamedColorRawValues);

std::array<platform::DynamicColor, 5> gradient(std::string_view prefix) {
  std::array<platform::DynamicColor, 5> colors;
  for (std::size_t i = 0; i < colors.size(); ++i) {
    // Assets are numbered from 1 while the index starts at 0: i = 0 asks for "speedGradient1", i =
    // 4 for "speedGradient5".
    colors[i] =
        platform::ColorAssetTable::main().require(std::string(prefix) + std::to_string(i + 1));
  }
  return colors;
}

}  // namespace

std::string_view rawValue(NamedColor color) {
  return kNamedColorTable.rawValue(color);
}

std::optional<NamedColor> namedColorFromRawValue(std::string_view raw) {
  return kNamedColorTable.find(raw);
}

std::span<const NamedColor> allNamedColors() {
  return kNamedColorTable.all();
}

const platform::DynamicColor& color(NamedColor name) {
  return platform::ColorAssetTable::main().require(rawValue(name));
}

platform::Color color(NamedColor name, const platform::TraitCollection& traits) {
  return traits.resolve(color(name));
}

const std::array<platform::DynamicColor, 5>& speedGradientColors() {
  // The static local is built once, so later calls return the same array without looking the
  // assets up again.
  static const std::array<platform::DynamicColor, 5> colors = gradient("speedGradient");
  return colors;
}

const std::array<platform::DynamicColor, 5>& altitudeGradientColors() {
  static const std::array<platform::DynamicColor, 5> colors = gradient("altitudeGradient");
  return colors;
}

}  // namespace korvane
