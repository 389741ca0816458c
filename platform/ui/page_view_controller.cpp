/*
 * Swaps the shown child controllers and keeps their views inside the controller's own. Changes
 * from code and from swipes both go through setViewControllers, which replaces pages_ and lets
 * show() bring the children into line with it. swipe() wraps that in the data source's question
 * and the delegate's calls. Both need the controller to be owned by a shared_ptr, as they call
 * shared_from_this().
 */
#include "platform/ui/page_view_controller.hpp"

#include <algorithm>

#include "platform/foundation/main_thread.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/ui/animation.hpp"
#include "platform/ui/view.hpp"

namespace platform {

PageViewController::PageViewController(PageTransitionStyle style,
                                       PageNavigationOrientation orientation,
                                       double interPageSpacing)
    : style_(style), orientation_(orientation), spacing_(interPageSpacing) {}

void PageViewController::loadView() {
  ViewController::loadView();
  // Pages set before the view existed get their views added here; nothing is removed, as no
  // previous pages are passed.
  show({});
}

// Works by difference: with previous A and pages_ holding B, A leaves and B joins; a page in both
// keeps its place. pages_ must already hold the new pages.
void PageViewController::show(const std::vector<std::shared_ptr<ViewController>>& previous) {
  for (const auto& old : previous) {
    if (std::find(pages_.begin(), pages_.end(), old) != pages_.end()) continue;
    // A page that has since moved to another parent is left with it.
    if (old->parent().get() == this) old->unembedFromParent();
  }
  auto root = viewIfLoaded();
  for (const auto& page : pages_) {
    if (page->parent().get() == this) continue;
    if (root) {
      embedChild(page, *root);
    } else {
      addChild(page);  // its view joins when ours loads
      page->didMove(this);
    }
  }
  if (root) {
    for (const auto& page : pages_) {
      auto view = page->view();
      // A view already in place is skipped, so its frame is not reset.
      if (view->superview() != root) {
        view->setFrame(root->bounds());
        view->setAutoresizingMask(AutoresizingMask::flexibleWidth |
                                  AutoresizingMask::flexibleHeight);
        root->addSubview(view);
      }
    }
  }
}

void PageViewController::setViewControllers(std::vector<std::shared_ptr<ViewController>> pages,
                                            PageNavigationDirection direction, bool animated,
                                            std::function<void(bool)> completion) {
  assertMainThread();
  auto keep = shared_from_this();
  auto previous = std::move(pages_);
  pages_ = std::move(pages);
  show(previous);
  if (animated) {
    // show() has already swapped the pages; only the completion waits for the animation.
    Animator::main().animate(transitionDuration, 0, AnimationOptions::none, {},
                             [completion = std::move(completion)](bool finished) {
                               if (completion) completion(finished);
                             });
  } else if (completion) {
    RunLoop::main().post([completion = std::move(completion)] { completion(true); });
  }
}

bool PageViewController::swipe(PageNavigationDirection direction) {
  auto source = dataSource();
  if (!source || pages_.empty()) return false;
  auto keep = shared_from_this();
  auto current = pages_.front();
  auto next = direction == PageNavigationDirection::forward ? source->pageAfter(*this, *current)
                                                            : source->pageBefore(*this, *current);
  if (!next) return false;
  auto d = delegate();
  if (d) d->willTransition(*this, {next});
  // Copied now because setViewControllers replaces pages_, and the delegate is told the old pages
  // at the end.
  std::vector<std::shared_ptr<ViewController>> previous = pages_;
  // A weak reference keeps a pending completion from holding the controller alive.
  std::weak_ptr<ViewController> weakSelf = weak_from_this();
  setViewControllers({next}, direction, true, [weakSelf, previous](bool finished) {
    auto self = std::static_pointer_cast<PageViewController>(weakSelf.lock());
    if (!self) return;
    if (auto d = self->delegate()) d->didFinishAnimating(*self, finished, previous, true);
  });
  return true;
}

}  // namespace platform
