/*
 * Translates widget families to text names and back through two parallel arrays in which one index
 * serves both.
 */
#include "platform/widgets/widget_family.hpp"

#include <array>

namespace platform::widgets {
namespace {

constexpr std::array kFamilies = {
    WidgetFamily::systemSmall,          WidgetFamily::systemMedium,
    WidgetFamily::systemLarge,          WidgetFamily::accessoryCircular,
    WidgetFamily::accessoryRectangular, WidgetFamily::accessoryCorner,
};
constexpr std::array<std::string_view, kFamilies.size()> kNames = {
    "systemSmall",       "systemMedium",         "systemLarge",
    "accessoryCircular", "accessoryRectangular", "accessoryCorner",
};

}  // namespace

std::span<const WidgetFamily> allWidgetFamilies() {
  return kFamilies;
}

std::string_view name(WidgetFamily family) {
  // The raw value is the index, so kNames has to stay in raw-value order: accessoryCorner has raw
  // value 5 and reads the sixth name.
  return kNames[static_cast<std::size_t>(rawValue(family))];
}

std::optional<WidgetFamily> widgetFamilyNamed(std::string_view text) {
  for (std::size_t i = 0; i < kFamilies.size(); ++i) {
    if (kNames[i] == text) return kFamilies[i];
  }
  return std::nullopt;
}

}  // namespace platform::widgets
