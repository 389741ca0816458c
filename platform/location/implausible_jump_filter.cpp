#include "platform/location/implausible_jump_filter.hpp"

#include <GeographicLib/Geodesic.hpp>
#include <algorithm>
#include <cmath>

#include "platform/location/replay_track.hpp"
#include "platform/location/spherical_distance.hpp"

namespace platform {
namespace {

// Along any path the WGS84 line element M²dφ² + N²cos²φ dλ² lies between min(M,N)² and
// max(M,N)² times the unit sphere's, and the radii of curvature M, N stay within
// 6,335,439 m .. 6,399,594 m; so the geodesic is 0.9944 .. 1.0045 times the great-circle
// distance on the sphere of the Earth's mean radius (6,371,008.8 m). A margin of 1% either side
// covers that and every rounding (the limit is 300 m at least), so the cheap distance decides
// all pairs but those near the limit, and decides them as the exact inverse would.
constexpr double kJumpBoundMargin = 0.01;

bool jumpBoundApplies(const Coordinate2D& c) {
  // Fails for NaN too; beyond these ranges only the exact inverse's own rules hold.
  return std::fabs(c.latitude) <= 90 && std::fabs(c.longitude) <= 180;
}

}  // namespace

bool withinPlausibleReach(const Location& from, const Location& to) {
  const double seconds = std::max(std::fabs(to.timestamp.timeIntervalSince(from.timestamp)), 1.0);
  const double limit = kMaxPlausibleSpeed * seconds;
  if (jumpBoundApplies(from.coordinate) && jumpBoundApplies(to.coordinate)) {
    const double sphere = sphericalDistance(from.coordinate, to.coordinate);
    if (sphere * (1 + kJumpBoundMargin) <= limit) return true;
    if (sphere * (1 - kJumpBoundMargin) > limit) return false;
  }
  double meters = 0;
  GeographicLib::Geodesic::WGS84().Inverse(from.coordinate.latitude, from.coordinate.longitude,
                                           to.coordinate.latitude, to.coordinate.longitude, meters);
  return meters <= limit;
}

ImplausibleJumpFilter::ImplausibleJumpFilter(Keep keep) : keep_(std::move(keep)) {}

void ImplausibleJumpFilter::add(const Location& fix) {
  pending_.push_back(fix);
  while (canDecideFront()) decideFront();
}

void ImplausibleJumpFilter::finish() {
  while (!pending_.empty()) decideFront();
}

// Before the first kept fix the rule looks two fixes ahead, after it one.
bool ImplausibleJumpFilter::canDecideFront() const {
  return pending_.size() >= (lastKept_ ? 2u : 3u);
}

void ImplausibleJumpFilter::decideFront() {
  const Location& fix = pending_[0];
  const Location* next = pending_.size() > 1 ? &pending_[1] : nullptr;
  bool jumps = false;
  if (!lastKept_) {
    jumps = pending_.size() > 2 && !withinPlausibleReach(fix, *next) &&
            withinPlausibleReach(*next, pending_[2]);
  } else if (!withinPlausibleReach(*lastKept_, fix)) {
    const bool confirmed =
        next && withinPlausibleReach(fix, *next) && !withinPlausibleReach(*lastKept_, *next);
    jumps = !confirmed;
  }
  if (jumps) {
    ++dropped_;
  } else {
    lastKept_ = fix;
    keep_(fix);
  }
  pending_.pop_front();
}

}  // namespace platform
