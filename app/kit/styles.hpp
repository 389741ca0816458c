#pragma once

// The style records the decorators apply, and the app's shared styles. The shared values are
// computed once, on first use, for each device family they are asked for, and never change
// afterwards; the make... functions compute them anew (for tests and previews).

#include <memory>
#include <optional>

#include "platform/graphics/color.hpp"
#include "platform/graphics/font.hpp"
#include "platform/graphics/image.hpp"
#include "platform/ui/activity_indicator_view.hpp"
#include "platform/ui/device_profile.hpp"

namespace korvane {

struct NavigationBarStyle {
  bool drawsGradient = false;
  platform::DynamicColor tintColor;
  platform::DynamicColor textColor;
  platform::Font titleFont = platform::Font::fallback(16);
  platform::Font largeTitleFont = platform::Font::fallback(28);
  bool prefersLargeTitles = false;
};

struct SwitchStyle {
  double borderWidth = 0;   // points
  double cornerRadius = 0;  // points
  platform::Color borderColor;
  platform::Color tintColor;
  platform::Color onTintColor;
  platform::Color backgroundColor;
  platform::Color thumbTintColor;
};

struct ActivityIndicatorStyle {
  platform::ActivityIndicatorStyle indicatorStyle = platform::ActivityIndicatorStyle::medium;
  double width = 0;   // points; 0 with height 0: keep the frame's size
  double height = 0;  // points
  platform::Color backgroundColor;
  double cornerRadius = 0;  // points
  bool hidesWhenStopped = true;
};

struct TabBarStyle {
  platform::DynamicColor tintColor;
  platform::DynamicColor unselectedItemTintColor;
  std::optional<platform::Color> topLineColor;
  std::shared_ptr<const platform::Image> backgroundImage;
};

/// The navigation bar style of the phone family or of the tablet.
NavigationBarStyle makeNavigationBarStyle(platform::UserInterfaceIdiom idiom);
const NavigationBarStyle& sharedNavigationBarStyle(platform::UserInterfaceIdiom idiom);
TabBarStyle makeTabBarStyle();
const TabBarStyle& sharedTabBarStyle();
/// The tablet's tab bars (the main one and the launch screen's): the shared style with a
/// stronger top line, white at 0.1.
TabBarStyle makePadTabBarStyle();
const TabBarStyle& padTabBarStyle();

/// The corner radius of the bottom sheets' top border: 11 on a phone, 15 elsewhere.
double makeActionSheetCornerRadius(bool phone);
double actionSheetCornerRadius(platform::UserInterfaceIdiom idiom);

}  // namespace korvane
