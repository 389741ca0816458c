#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace platform::widgets {

/// The sizes a widget is placed in: three on the home screen, three around the lock screen's
/// clock. The raw values are fixed (views compare families by raw value).
enum class WidgetFamily {
  systemSmall = 0,
  systemMedium = 1,
  systemLarge = 2,
  accessoryCircular = 3,
  accessoryRectangular = 4,
  accessoryCorner = 5,
};

/// Every family, in raw-value order.
std::span<const WidgetFamily> allWidgetFamilies();
/// "systemSmall", "accessoryCircular", ...
std::string_view name(WidgetFamily family);
/// The family of a name as name() writes it; nothing for any other text.
std::optional<WidgetFamily> widgetFamilyNamed(std::string_view name);
constexpr int rawValue(WidgetFamily family) {
  return static_cast<int>(family);
}
/// The lock-screen families, which have no content margins and draw on a system backdrop.
constexpr bool isAccessory(WidgetFamily family) {
  return family == WidgetFamily::accessoryCircular ||
         family == WidgetFamily::accessoryRectangular || family == WidgetFamily::accessoryCorner;
}

}  // namespace platform::widgets
