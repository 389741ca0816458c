/*
 * Creates the map's icon buttons and stacks the visible ones in a column, moving down by one
 * button and one gap after each button placed.
 */
#include "app/modules/maps/map_button.hpp"

#include <string>

namespace korvane {

std::shared_ptr<MapButton> MapButton::make(std::string_view identifier,
                                           std::shared_ptr<const platform::Image> icon) {
  auto button = std::make_shared<MapButton>();
  button->setImage(std::move(icon), platform::ControlState::normal);
  button->setAccessibilityIdentifier(std::string(identifier));
  return button;
}

void layOutMapButtonColumn(const std::vector<std::shared_ptr<platform::View>>& buttons,
                           double right, double top) {
  double y = top;
  for (const auto& button : buttons) {
    if (!button || button->isHidden()) continue;
    // With right 380 and top 100, three buttons whose middle one is hidden land at x 340 and y 100
    // and 150.
    button->setFrame(
        platform::Rect::make(right - MapButton::kSize, y, MapButton::kSize, MapButton::kSize));
    y += MapButton::kSize + MapButton::kGap;
  }
}

}  // namespace korvane
