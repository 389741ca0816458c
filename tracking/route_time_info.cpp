/*
 * Formats the three stored times and the derived travelled time as four labelled lines of text.
 */
#include "tracking/route_time_info.hpp"

#include <fmt/format.h>

namespace trellium {

std::string RouteTimeInfo::debugDescription() const {
  return fmt::format("suspendedTime: {}\nallTime: {}\nstoppedTime: {}\ntravelledTime: {}",
                     suspendedTime, allTime, stoppedTime, travelledTime());
}

}  // namespace trellium
