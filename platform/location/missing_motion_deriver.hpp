#pragma once

// The rule of deriveMissingMotion as a stream: locations go in one at a time and come out one
// behind, with their speed and course filled in from the neighbours as read (a derived value
// never feeds its neighbour), so a track of any length is never held.

#include <functional>
#include <optional>

#include "platform/location/location.hpp"

namespace platform {

/// States: open (add() takes locations; each comes out once the one after it is known) ->
/// finished (finish() let out the last; nothing more may be added).
class MissingMotionDeriver {
 public:
  using Take = std::function<void(const Location&)>;

  /// `take` receives each location, completed, in order.
  explicit MissingMotionDeriver(Take take);

  void add(const Location& location);
  /// Lets out the last location; the end of the track.
  void finish();

 private:
  void letOut(const Location& before, const Location& after);

  Take take_;
  std::optional<Location> previous_;  // as read
  std::optional<Location> current_;   // as read, waiting for the one after it
};

}  // namespace platform
