#pragma once

// The choices the widget host makes once for every widget, in points.
//
//  - Stacks without a spacing of their own put kDefaultSpacing between their children, and a
//    spacer without a minimum length keeps at least kDefaultSpacing.
//  - padding() without a length insets by kDefaultPadding.
//  - Content margins: kSystemContentMargin on every edge for the home-screen families, 0 for the
//    accessory families, none for a configuration that disables them. The container background
//    always covers the whole widget.
//  - Widget sizes depend on the device profile (widgetSize below). On the phone profile: small
//    170×170, medium 364×170, large 364×382, accessoryCircular 76×76, accessoryRectangular 172×76,
//    accessoryCorner 64×64.
//  - Placeholder redaction draws each text as a bar of its measured size, corners rounded by
//    kRedactionBarCornerRadius, in the text's colour at kRedactionBarOpacity. Privacy redaction
//    draws the texts of privacy-sensitive content the same way. Other content is drawn as it is.
//  - Accented rendering tints the accentable content with the accent colour (white unless the
//    environment names another) and draws the rest white at kAccentedOtherOpacity of its alpha;
//    a plain colour view outside the accented group (a panel behind values) is a faint white
//    plate at kAccentedFillOpacity of its alpha, and pictures outside it keep their light and
//    dark, in greys. The container background gives way to a dark backdrop: the accent colour
//    at kAccentedBackdropLevel.
//    Vibrant rendering draws everything white, each colour's luminance times its alpha as alpha.
//  - AccessoryWidgetBackground is white at kAccessoryBackgroundOpacity: a circle in the circular
//    family, a rectangle with corners of kAccessoryBackgroundCornerRadius otherwise.
//  - Texts without a font draw in the system body style (kBodyFontSize); the system styles
//    title and caption 2 are kTitleFontSize and kCaption2FontSize.

#include <optional>
#include <string_view>

#include "platform/graphics/geometry.hpp"
#include "platform/widgets/widget_family.hpp"

namespace platform::widgets {

inline constexpr double kDefaultSpacing = 8;
inline constexpr double kDefaultPadding = 16;
inline constexpr double kSystemContentMargin = 16;
inline constexpr double kRedactionBarCornerRadius = 3;
inline constexpr double kRedactionBarOpacity = 0.3;
inline constexpr double kAccentedOtherOpacity = 0.5;
inline constexpr double kAccentedFillOpacity = 0.12;
inline constexpr double kAccentedBackdropLevel = 0.18;
inline constexpr double kAccessoryBackgroundOpacity = 0.15;
inline constexpr double kAccessoryBackgroundCornerRadius = 10;
inline constexpr double kBodyFontSize = 17;
inline constexpr double kTitleFontSize = 28;
inline constexpr double kCaption2FontSize = 11;

/// The size of a widget of `family` on the device profile named `profile` ("phone",
/// "phone-classic", "tablet"); nothing for a profile the table does not know.
std::optional<Size> widgetSize(std::string_view profile, WidgetFamily family);

/// The content margin on each edge for `family`, unless the configuration disables margins.
double contentMargin(WidgetFamily family, bool marginsDisabled);

}  // namespace platform::widgets
