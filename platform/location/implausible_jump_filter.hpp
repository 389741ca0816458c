#pragma once

// The jump rule of dropImplausibleJumps as a stream: fixes go in one at a time and the kept ones
// come out in order, with at most three held back, so a reader can clean a track of any length
// without holding it.

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>

#include "platform/location/location.hpp"

namespace platform {

/// Whether a vehicle at kMaxPlausibleSpeed could cover the WGS84 geodesic from `from` to `to` in
/// the time between them (a second at least: files give whole seconds).
bool withinPlausibleReach(const Location& from, const Location& to);

/// States: open (add() takes fixes; a fix is decided once the fixes after it that the rule looks
/// at have arrived) -> finished (finish() decided the rest; nothing more may be added).
class ImplausibleJumpFilter {
 public:
  using Keep = std::function<void(const Location&)>;

  /// `keep` receives each fix kept, in order.
  explicit ImplausibleJumpFilter(Keep keep);

  void add(const Location& fix);
  /// Decides the fixes still held back; the end of the track.
  void finish();
  /// Fixes dropped so far.
  std::size_t dropped() const { return dropped_; }

 private:
  bool canDecideFront() const;
  void decideFront();

  Keep keep_;
  std::deque<Location> pending_;  // undecided fixes, oldest first
  std::optional<Location> lastKept_;
  std::size_t dropped_ = 0;
};

}  // namespace platform
