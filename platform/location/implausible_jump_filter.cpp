#include "platform/location/implausible_jump_filter.hpp"

#include <GeographicLib/Geodesic.hpp>
#include <algorithm>
#include <cmath>

#include "platform/location/replay_track.hpp"

namespace platform {
namespace {

bool jumpFilterReaches(const Location& from, const Location& to) {
  double meters = 0;
  GeographicLib::Geodesic::WGS84().Inverse(from.coordinate.latitude, from.coordinate.longitude,
                                           to.coordinate.latitude, to.coordinate.longitude, meters);
  const double seconds = std::max(std::fabs(to.timestamp.timeIntervalSince(from.timestamp)), 1.0);
  return meters <= kMaxPlausibleSpeed * seconds;
}

}  // namespace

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
    jumps = pending_.size() > 2 && !jumpFilterReaches(fix, *next) &&
            jumpFilterReaches(*next, pending_[2]);
  } else if (!jumpFilterReaches(*lastKept_, fix)) {
    const bool confirmed =
        next && jumpFilterReaches(fix, *next) && !jumpFilterReaches(*lastKept_, *next);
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
