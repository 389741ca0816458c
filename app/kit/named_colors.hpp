#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "platform/graphics/color.hpp"
#include "platform/ui/trait_collection.hpp"

namespace korvane {

/// The app's named colours; each case stands for the colour asset of the same name
/// (`kvDarkGray` is "kv_darkGray").
enum class NamedColor {
  cellLightBgColor,
  statisticsTextColor,
  kvDarkGray,
  kvDarkDarkGray,
  kvGray,
  kvLightGray,
  kvLightBlue,
  kvDarkBlue,
  kvRed,
  kvGradientBlue,
  kvGradientGray,
  gpsSignalOffBorderColor,
  gpsNoSignalColor,
  standardMapStatusBarPlaceholder,
  otherMapStatusBarBackground,
  labelTopGradient,
  labelBottomGradient,
  plashBgColor,
  kvDisabledValue,  // a value that does not apply now: dimmer than enabled text, still legible
};

/// The asset name, e.g. "kv_darkGray".
std::string_view rawValue(NamedColor color);
std::optional<NamedColor> namedColorFromRawValue(std::string_view raw);
std::span<const NamedColor> allNamedColors();

/// The colour of the asset, from the app's colour assets (read on first use, from any thread).
/// A missing asset stops the program.
const platform::DynamicColor& color(NamedColor name);
/// The colour of the asset in the appearance of `traits` (a view's: light or dark).
platform::Color color(NamedColor name, const platform::TraitCollection& traits);

/// Five colours each, lowest value first, for drawing a route by speed or by altitude. Made on
/// first use (thread-safe) from the assets "speedGradient1".."speedGradient5" and
/// "altitudeGradient1".."altitudeGradient5"; a missing asset stops the program.
const std::array<platform::DynamicColor, 5>& speedGradientColors();
const std::array<platform::DynamicColor, 5>& altitudeGradientColors();

/// The border of the GPS signal bars: 48/255 grey, opaque. Not an asset.
inline constexpr platform::Color kSignalBarBorderColor = platform::Color::rgb(48, 48, 48);

}  // namespace korvane
