/*
 * Assembles the navigation bar, tab bar and action sheet looks from named colours, fonts and
 * images. The make functions build a fresh value on each call, while the shared accessors build
 * once and return a reference to the kept one. Phones are told apart from all other devices, which
 * share the larger sizes.
 */
#include "app/kit/styles.hpp"

#include "app/kit/kit_assets.hpp"
#include "app/kit/named_colors.hpp"

namespace korvane {

NavigationBarStyle makeNavigationBarStyle(platform::UserInterfaceIdiom idiom) {
  const bool phone = idiom == platform::UserInterfaceIdiom::phone;
  NavigationBarStyle style;
  style.drawsGradient = phone;
  style.tintColor = color(NamedColor::kvRed);
  style.textColor = color(NamedColor::kvLightGray);
  style.titleFont = appFont("SFProDisplay-Bold", phone ? 16 : 24);
  style.largeTitleFont = appFont("SFProDisplay-Bold", 28);
  style.prefersLargeTitles = true;
  return style;
}

const NavigationBarStyle& sharedNavigationBarStyle(platform::UserInterfaceIdiom idiom) {
  // Both styles are built on the first call, whichever idiom asks, so one process can serve either
  // device family.
  static const NavigationBarStyle phone =
      makeNavigationBarStyle(platform::UserInterfaceIdiom::phone);
  static const NavigationBarStyle pad = makeNavigationBarStyle(platform::UserInterfaceIdiom::pad);
  return idiom == platform::UserInterfaceIdiom::phone ? phone : pad;
}

TabBarStyle makeTabBarStyle() {
  TabBarStyle style;
  style.tintColor = color(NamedColor::kvRed);
  style.unselectedItemTintColor = color(NamedColor::kvGray);
  style.topLineColor = platform::Color::white().withAlpha(0.05);
  style.backgroundImage = image(ImageKeys::tabBarBackground);
  return style;
}

const TabBarStyle& sharedTabBarStyle() {
  static const TabBarStyle style = makeTabBarStyle();
  return style;
}

TabBarStyle makePadTabBarStyle() {
  // Starts from the common tab bar style, so a change there reaches the pad too; only the top line
  // differs, at 0.1 opacity instead of 0.05.
  TabBarStyle style = makeTabBarStyle();
  style.topLineColor = platform::Color::white().withAlpha(0.1);
  return style;
}

const TabBarStyle& padTabBarStyle() {
  static const TabBarStyle style = makePadTabBarStyle();
  return style;
}

double makeActionSheetCornerRadius(bool phone) {
  return phone ? 11 : 15;
}

double actionSheetCornerRadius(platform::UserInterfaceIdiom idiom) {
  return makeActionSheetCornerRadius(idiom == platform::UserInterfaceIdiom::phone);
}

}  // namespace korvane
