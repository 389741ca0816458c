#pragma once

// MapButton: the round icon button that floats over every map (the live map page, a saved trip's
// map controls), so that all of them look alike and line up in one column down the map's edge.

#include <memory>
#include <string_view>
#include <vector>

#include "platform/ui/button.hpp"

namespace korvane {

class MapButton : public platform::Button {
 public:
  static constexpr double kSize = 40;  // points
  static constexpr double kGap = 10;   // points between two buttons of a column

  /// A button showing `icon`, found by the host and the tests through `identifier`.
  static std::shared_ptr<MapButton> make(std::string_view identifier,
                                         std::shared_ptr<const platform::Image> icon);
};

/// Stacks the buttons top to bottom with their right edges on `right`, from `top`; a hidden
/// button or a missing one keeps no place.
void layOutMapButtonColumn(const std::vector<std::shared_ptr<platform::View>>& buttons,
                           double right, double top);

}  // namespace korvane
