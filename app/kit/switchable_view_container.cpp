/*
 * Switches a container between child view controllers. setControllers and select both hand the
 * chosen page to show, which embeds it, while layout and the status bar style look up the page
 * through the selected index.
 */
#include "app/kit/switchable_view_container.hpp"

#include "platform/ui/view.hpp"

namespace korvane {

void SwitchableViewContainer::setControllers(
    std::vector<std::shared_ptr<platform::ViewController>> controllers) {
  controllers_ = std::move(controllers);
  // This must come before the list is indexed: with a new list of two, index 2 falls back to 0
  // while index 1 stays. An empty list also gives 0, and nothing is shown.
  if (selectedIndex_ >= static_cast<int>(controllers_.size())) selectedIndex_ = 0;
  if (!controllers_.empty()) show(controllers_[static_cast<std::size_t>(selectedIndex_)]);
}

void SwitchableViewContainer::select(int index) {
  if (index == selectedIndex_ || index < 0 || index >= static_cast<int>(controllers_.size())) {
    return;
  }
  show(controllers_[static_cast<std::size_t>(index)]);
  selectedIndex_ = index;
}

void SwitchableViewContainer::show(const std::shared_ptr<platform::ViewController>& controller) {
  for (const auto& child : controllers_) {
    // Pages that have no parent, such as those not shown yet, are skipped.
    if (child->parent()) child->unembedFromParent();
  }
  embedChild(controller, *view());
}

void SwitchableViewContainer::viewDidLayoutSubviews() {
  platform::ViewController::viewDidLayoutSubviews();
  // Autoresizing follows a bounds change only by the difference, which a quarter turn that
  // swaps the sides does not give: the page takes the bounds as they are.
  if (selectedIndex_ < static_cast<int>(controllers_.size())) {
    const auto& page = controllers_[static_cast<std::size_t>(selectedIndex_)];
    // A page whose view is not loaded, or that sits under another parent, is left alone.
    if (page->isViewLoaded() && page->parent().get() == this)
      page->view()->setFrame(view()->bounds());
  }
}

platform::StatusBarStyle SwitchableViewContainer::preferredStatusBarStyle() const {
  if (selectedIndex_ >= 0 && selectedIndex_ < static_cast<int>(controllers_.size())) {
    return controllers_[static_cast<std::size_t>(selectedIndex_)]->preferredStatusBarStyle();
  }
  return platform::StatusBarStyle::lightContent;
}

}  // namespace korvane
