#pragma once

#include <vector>

#include "platform/widgets/color.hpp"
#include "platform/widgets/layout_types.hpp"
#include "platform/widgets/view.hpp"

namespace platform::widgets {

/// Colours spread evenly from `start` to `end` of a box. As a view it fills the space it is
/// offered; an empty colour list draws nothing.
class LinearGradient : public View {
 public:
  LinearGradient(std::vector<Color> colors, UnitPoint start, UnitPoint end);

  const std::vector<Color>& colors() const { return colors_; }
  UnitPoint start() const { return start_; }
  UnitPoint end() const { return end_; }

 private:
  std::vector<Color> colors_;
  UnitPoint start_;
  UnitPoint end_;
};

}  // namespace platform::widgets
