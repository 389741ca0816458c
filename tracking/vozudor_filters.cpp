/*
 * Decides whether a new point is dropped by comparing it with the newest buffered one, the back of
 * the list. Both filters accept on an empty buffer first, because back() needs an element, and log
 * a rejection before returning false.
 */
#include "tracking/vozudor_filters.hpp"

#include <string>
#include <utility>

namespace trellium {
namespace {

void logRejection(const std::shared_ptr<ILogWriter>& logger, const char* filter,
                  const LocationPoint& point, const LocationPoint& last) {
  // Returning early also avoids building the descriptions when nobody logs.
  if (!logger) return;
  logger->write(LogPriority::debug, std::string("Did filtered at ") + filter + " new point " +
                                        point.debugDescription() + "\nlast " +
                                        last.debugDescription());
}

}  // namespace

LastRepeatVozudorFilter::LastRepeatVozudorFilter(std::shared_ptr<ILogWriter> logger)
    : logger_(std::move(logger)) {}

bool LastRepeatVozudorFilter::accept(const LocationPoint& point,
                                     const std::vector<LocationPointPtr>& previousPoints) {
  if (previousPoints.empty()) return true;
  const LocationPoint& last = *previousPoints.back();
  // Only an equal timestamp drops the point; an earlier one passes this check.
  if (point.timestamp() != last.timestamp()) return true;
  logRejection(logger_, "LastRepeatVozudorFilter", point, last);
  return false;
}

LastStoppedVozudorFilter::LastStoppedVozudorFilter(std::shared_ptr<ILogWriter> logger)
    : logger_(std::move(logger)) {}

bool LastStoppedVozudorFilter::accept(const LocationPoint& point,
                                      const std::vector<LocationPointPtr>& previousPoints) {
  if (previousPoints.empty()) return true;
  const LocationPoint& last = *previousPoints.back();
  // Both points must be stopping. The first stop after movement is therefore kept, and so is the
  // first moving point after a stop.
  if (!(last.pointType().isStopping() && point.pointType().isStopping())) return true;
  logRejection(logger_, "LastStoppedVozudorFilter", point, last);
  return false;
}

}  // namespace trellium
