/*
 * Keeps a trip's points and their statistics in step, and derives its identifier and default name
 * from the creation time. setPoints() recomputes the statistics over a whole list, while append()
 * extends them by one point; both finish the statistics before changing points_. Null pointers are
 * stopped on entry, so the later code dereferences without checking.
 */
#include "tracking/route.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/foundation/fatal_error.hpp"

namespace trellium {
namespace {

void requireNonNull(const std::vector<LocationPointPtr>& points) {
  if (std::ranges::any_of(points, [](const LocationPointPtr& p) { return p == nullptr; })) {
    platform::fatalError("A route's points must not be null");
  }
}

}  // namespace

const platform::DateFormatter& Route::sharedNameFormatter() {
  static const platform::DateFormatter formatter{std::string(kDefaultNamePattern)};
  return formatter;
}

std::uint64_t Route::routeIdentifier(double creationTime) {
  // 2^64, the first value a 64-bit unsigned integer cannot hold.
  constexpr double kBeyondLargest = 18446744073709551616.0;
  // Converting a double outside the integer's range is undefined, so both ends are cut off before
  // the cast; -0.5 passes and truncates to 0.
  if (!(creationTime > -1.0)) return 0;  // NaN falls here too
  if (creationTime >= kBeyondLargest) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(creationTime);
}

double Route::firstFreeCreationTime(double now, const std::function<bool(std::uint64_t)>& isTaken) {
  // Beyond 2^53 whole seconds no longer step by one; no clock gets there.
  constexpr double kLastSteppableSecond = 9007199254740992.0;
  double creationTime = now;
  // A negative or NaN time fails here at once and is returned unchanged, without asking isTaken.
  while (creationTime >= 0 && creationTime < kLastSteppableSecond &&
         isTaken(routeIdentifier(creationTime))) {
    // With 100 and 101 taken, 100.7 becomes 101, then 102.
    creationTime = std::floor(creationTime) + 1;
  }
  return creationTime;
}

// The shared formatter is recognised by its address, so an equal copy still formats the name at
// once.
Route::Route(std::shared_ptr<ILocationPointCalculator> pointCalculator,
             RouteAdditionalInfo additionalInfo, std::shared_ptr<RouteTimeInfo> timeInfo,
             std::vector<LocationPointPtr> points, double creationTime,
             const platform::DateFormatter& nameFormatter)
    : routeID_(routeIdentifier(creationTime)),
      creationTime_(creationTime),
      defaultName_(&nameFormatter == &sharedNameFormatter()
                       ? std::nullopt
                       : std::optional(nameFormatter.string(platform::Date{creationTime}))),
      timeInfo_(std::move(timeInfo)),
      additionalInfo_(std::move(additionalInfo)),
      points_(std::move(points)),
      pointCalculator_(std::move(pointCalculator)) {
  // The checks read the members because the parameters have already been moved from.
  if (pointCalculator_ == nullptr) platform::fatalError("A route needs a point calculator");
  if (timeInfo_ == nullptr) platform::fatalError("A route needs its time info");
  requireNonNull(points_);
}

const std::string& Route::defaultName() const {
  // Fills the mutable cache from a const method, so even concurrent reads need outside locking.
  if (!defaultName_) defaultName_ = sharedNameFormatter().string(platform::Date{creationTime_});
  return *defaultName_;
}

void Route::setTimeInfo(std::shared_ptr<RouteTimeInfo> timeInfo) {
  if (timeInfo == nullptr) platform::fatalError("A route needs its time info");
  timeInfo_ = std::move(timeInfo);
}

void Route::setPoints(std::vector<LocationPointPtr> points) {
  requireNonNull(points);
  // Must come before the move, which empties `points`.
  additionalInfo_ = RouteAdditionalInfo(points, *pointCalculator_);
  points_ = std::move(points);
}

void Route::append(LocationPointPtr point) {
  if (point == nullptr) platform::fatalError("A route's points must not be null");
  // points_ must not hold the new point yet: its last element is taken as the previous point for
  // the step's distance and climb.
  additionalInfo_ = additionalInfo_.appending(*point, points_, *pointCalculator_);
  points_.push_back(std::move(point));
}

std::string Route::debugDescription() const {
  std::string text = fmt::format(
      "routeID: {}\ncreationTime: {}\ndefaultName: {}\nname: {}\n\ntimeInfo: {}\n\n"
      "additionalInfo: {}\n\npoints: ",
      routeID_, creationTime_, defaultName(), name(), timeInfo_->debugDescription(),
      additionalInfo_.debugDescription());
  for (std::size_t i = 0; i < points_.size(); ++i) {
    if (i > 0) text += '\n';
    text += points_[i]->debugDescription();
  }
  return text;
}

}  // namespace trellium
