/*
 * Keeps a coordinator's list of children, sends actions down the tree by recursion in handle(),
 * and turns a coordinator's onFinish into a closure that can outlive it.
 */
#include "app/kit/coordinator.hpp"

#include <algorithm>

#include "platform/foundation/main_thread.hpp"

namespace korvane {

void BaseCoordinator::addChild(const std::shared_ptr<ICoordinator>& child) {
  platform::assertMainThread();
  if (!child) return;
  if (std::find(children_.begin(), children_.end(), child) != children_.end()) return;
  children_.push_back(child);
}

// One erase is enough because addChild() refuses duplicates, and a null finds nothing because
// addChild() drops it.
void BaseCoordinator::removeChild(const std::shared_ptr<ICoordinator>& child) {
  platform::assertMainThread();
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it != children_.end()) children_.erase(it);
}

void BaseExternalActionCoordinator::handle(ExternalAction action) {
  platform::assertMainThread();
  // A copy: a child may add or remove children while it handles the action.
  const std::vector<std::shared_ptr<ICoordinator>> children = this->children();
  for (const auto& child : children) {
    if (auto coordinator = std::dynamic_pointer_cast<BaseExternalActionCoordinator>(child)) {
      coordinator->handle(action);
    }
  }
}

std::function<void()> finishCallback(const std::shared_ptr<BaseCoordinator>& coordinator) {
  return [weak = std::weak_ptr<BaseCoordinator>(coordinator)] {
    platform::assertMainThread();
    // Holds the coordinator until the callback returns, since onFinish may drop the last other
    // reference, for instance by removing it from its parent.
    auto strong = weak.lock();
    if (!strong || !strong->onFinish()) return;
    auto onFinish = strong->onFinish();  // a copy: onFinish may replace itself
    onFinish();
  };
}

}  // namespace korvane
