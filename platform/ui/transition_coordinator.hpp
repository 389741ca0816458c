#pragma once

// TransitionCoordinator: lets controllers animate along with a size change (a rotation).
// Whoever drives the transition makes it, hands it to viewWillTransition(), then calls run():
// the alongside blocks and the driver's own changes run in one recorded animation, and the
// completion blocks run when it ends (on the main run loop's clock).

#include <functional>
#include <vector>

#include "platform/foundation/date.hpp"
#include "platform/graphics/affine_transform.hpp"

namespace platform {

class TransitionCoordinator {
 public:
  TransitionCoordinator(TimeInterval duration, AffineTransform targetTransform)
      : duration_(duration), target_(targetTransform) {}

  TimeInterval transitionDuration() const { return duration_; }
  /// The rotation the interface undergoes (identity for a plain resize).
  const AffineTransform& targetTransform() const { return target_; }
  bool isAnimated() const { return duration_ > 0; }

  void animateAlongsideTransition(std::function<void()> animation,
                                  std::function<void()> completion = {});

  /// Runs `changes` and every alongside block in one animation; completions follow its end.
  void run(const std::function<void()>& changes);

 private:
  TimeInterval duration_;  // seconds
  AffineTransform target_;
  std::vector<std::function<void()>> animations_;
  std::vector<std::function<void()>> completions_;
};

}  // namespace platform
