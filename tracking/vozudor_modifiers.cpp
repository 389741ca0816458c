/*
 * Edits each new location point in place, using the newest buffered point as the reference for
 * speed, altitude and heading. The modifiers share no state, but their order matters: the point
 * kind is judged from whatever speed the point holds at that moment, so replacing the speed
 * afterwards can leave the two disagreeing.
 */
#include "tracking/vozudor_modifiers.hpp"

#include <cmath>
#include <string>
#include <utility>

#include "platform/foundation/fatal_error.hpp"

namespace trellium {
namespace {

std::string pointAndLast(const LocationPoint& point, const LocationPoint& last) {
  return point.debugDescription() + "\nlast " + last.debugDescription();
}

}  // namespace

AccuracyVozudorModifier::AccuracyVozudorModifier(std::shared_ptr<ILogWriter> logger)
    : logger_(std::move(logger)) {}

void AccuracyVozudorModifier::modify(LocationPoint& point,
                                     const std::vector<LocationPointPtr>& previousPoints) {
  if (previousPoints.empty()) return;
  const LocationPoint& last = *previousPoints.back();
  // The difference is absolute, so a sharp improvement counts as well as a loss: 20 to 5 replaces
  // the speed, 5 to 6 does not, being exactly 1.
  if (std::fabs(last.horizontalAccuracy() - point.horizontalAccuracy()) > 1.0) {
    if (logger_) {
      // Logged before the setter runs, while the point still has its own speed.
      logger_->write(LogPriority::info,
                     "Did modified at AccuracyVozudorModifier, fabs(last.horizontalAccuracy - "
                     "point.horizontalAccuracy) > 1.0 new point " +
                         pointAndLast(point, last));
    }
    point.setSpeed(last.speed());
  }
  // Tested independently of the horizontal check, so one point can lose both speed and altitude.
  if (std::fabs(last.verticalAccuracy() - point.verticalAccuracy()) > 1.0) {
    if (logger_) {
      logger_->write(LogPriority::info,
                     "Did modified at AccuracyVozudorModifier, fabs(last.verticalAccuracy - "
                     "point.verticalAccuracy) > 1.0 new point " +
                         pointAndLast(point, last));
    }
    point.setAltitude(last.altitude());
  }
}

PointTypeVozudorModifier::PointTypeVozudorModifier(std::shared_ptr<ILogWriter> logger)
    : logger_(std::move(logger)) {}

void PointTypeVozudorModifier::modify(LocationPoint& point, const std::vector<LocationPointPtr>&) {
  // Negative speeds also fall through to stopping.
  if (point.speed() > kStoppingSpeed) {
    point.setPointType(PointType::moving());
    return;
  }
  if (logger_) {
    logger_->write(LogPriority::info,
                   "Did modified at PointTypeVozudorModifier, point.speed < 0.1  new point " +
                       point.debugDescription());
  }
  point.setPointType(PointType::stopping());
}

HeadingVozudorModifier::HeadingVozudorModifier(
    std::shared_ptr<ILocationPointCalculator> pointCalulator)
    : pointCalulator_(std::move(pointCalulator)) {
  // Checked once here because modify() dereferences the calculator without a test.
  if (!pointCalulator_) platform::fatalError("The heading modifier needs a point calculator");
}

void HeadingVozudorModifier::modify(LocationPoint& point,
                                    const std::vector<LocationPointPtr>& previousPoints) {
  if (previousPoints.empty()) return;
  // Argument order sets the direction, from the older point to the new one.
  point.setHeading(pointCalulator_->bearing(*previousPoints.back(), point));
}

}  // namespace trellium
