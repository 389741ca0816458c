/*
 * Turns a point's stored byte into fixed log text, with the end of a pause as the default branch.
 */
#include "tracking/point_type.hpp"

namespace trellium {

std::string PointType::description() const {
  switch (value_) {
    case kMoving:
      return "position(moving)";
    case kStopping:
      return "position(stopping)";
    case kStartPause:
      return "startPause";
    default:
      return "endPause";
  }
}

}  // namespace trellium
