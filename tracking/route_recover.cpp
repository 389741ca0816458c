#include "tracking/route_recover.hpp"

#include <cmath>

namespace trellium {

std::shared_ptr<RouteTimeInfo> RouteRecover::timeInfo(std::span<const LocationPointPtr> points) {
  // Sums, seconds.
  double suspended = 0;
  double all = 0;
  double stopped = 0;
  // Marks, timestamps: start of the open segment, of the open stop, of the open pause.
  double segmentStart = 0;
  double stopStart = 0;
  double pauseStart = 0;
  bool segmentOpen = false;
  bool stopOpen = false;
  bool pauseOpen = false;

  for (const LocationPointPtr& point : points) {
    const double t = point->timestamp();
    const PointType type = point->pointType();
    if (type.isStartPause()) {
      if (segmentOpen) {
        all += t - segmentStart;
        stopStart = 0;  // a stop still open at the pause is not counted
        segmentStart = 0;
      }
      stopOpen = false;
      pauseStart = t;
      pauseOpen = true;
      segmentOpen = false;
    } else if (type.isEndPause()) {
      if (pauseOpen) {
        suspended += t - pauseStart;
        pauseStart = 0;
      }
      segmentStart = t;
      pauseOpen = false;
      segmentOpen = true;
    } else if (type.isStopping()) {
      if (!segmentOpen) segmentStart = t;
      if (!stopOpen) {
        stopStart = t;
        stopOpen = true;
      }
      segmentOpen = true;
    } else {  // moving
      if (!segmentOpen) segmentStart = t;
      if (stopOpen) {
        stopped += t - stopStart;
        stopStart = 0;
        stopOpen = false;
      }
      segmentOpen = true;
    }
  }

  // The last segment ends at the last point, unless that point opened or closed a pause.
  if (!points.empty()) {
    const LocationPoint& last = *points.back();
    if (!last.pointType().isPause() && last.timestamp() != segmentStart) {
      all += last.timestamp() - segmentStart;
    }
  }
  return std::make_shared<RouteTimeInfo>(std::round(suspended), std::round(all),
                                         std::round(stopped));
}

}  // namespace trellium
