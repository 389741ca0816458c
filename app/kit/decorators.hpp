#pragma once

// Decorators: stateless classes that give platform bars and controls the app's look from a
// style record. Each has one type-level operation, decorate().

#include "app/kit/styles.hpp"
#include "platform/ui/activity_indicator_view.hpp"
#include "platform/ui/navigation_bar.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/switch_control.hpp"

namespace korvane {

class NavigationDecorator {
 public:
  /// Title attributes, a gradient (as wide as `screen`, at its scale) or no background,
  /// transparent standard and scroll-edge appearances, large titles and tint, in that order.
  static void decorate(platform::NavigationBar& bar, const NavigationBarStyle& style,
                       const platform::Screen& screen);
};

class SwitchDecorator {
 public:
  static void decorate(platform::Switch& control, const SwitchStyle& style);
};

class ActivityIndicatorDecorator {
 public:
  static void decorate(platform::ActivityIndicatorView& indicator,
                       const ActivityIndicatorStyle& style);
};

}  // namespace korvane
