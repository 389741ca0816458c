/*
 * Collects blocks until run() passes them, behind the driver's own changes, to a single Animator
 * call that also carries the completions.
 */
#include "platform/ui/transition_coordinator.hpp"

#include "platform/ui/animation.hpp"

namespace platform {

void TransitionCoordinator::animateAlongsideTransition(std::function<void()> animation,
                                                       std::function<void()> completion) {
  if (animation) animations_.push_back(std::move(animation));
  if (completion) completions_.push_back(std::move(completion));
}

void TransitionCoordinator::run(const std::function<void()>& changes) {
  // Both lists are emptied before anything runs, so a block that registers another one during
  // run() cannot disturb the loops below.
  auto animations = std::move(animations_);
  auto completions = std::move(completions_);
  Animator::main().animate(
      duration_, 0, AnimationOptions::none,
      [&] {
        if (changes) changes();
        for (const auto& a : animations) a();
      },
      [completions = std::move(completions)](bool) {
        for (const auto& c : completions) c();
      });
}

}  // namespace platform
