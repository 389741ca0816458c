#pragma once

#include <string>

namespace korvane {

/// One row of the Today widget: a title and the value beside it.
struct WidgetInfo {
  std::string title;
  std::string value;
  bool operator==(const WidgetInfo&) const = default;
};

}  // namespace korvane
