/*
 * Stores what a bar should show and asks for a new layout when it changes. The setters here save
 * the value and then call changed(), which marks the bar as needing layout and rebuilds nothing
 * itself. A navigation item reaches the bar through the link given to setBar, a button item
 * through the superview of its button view. Both links are weak, so a model keeps neither bar nor
 * button alive, and without a bar a change is just stored.
 */
#include "platform/ui/navigation_item.hpp"

#include "platform/ui/view.hpp"

namespace platform {

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(std::string title, BarButtonItemStyle style,
                                                        Action action) {
  auto item = std::make_shared<BarButtonItem>();
  item->title_ = std::move(title);
  item->style_ = style;
  item->action_ = std::move(action);
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withImage(std::shared_ptr<const Image> image,
                                                        Action action) {
  auto item = std::make_shared<BarButtonItem>();
  item->image_ = std::move(image);
  item->action_ = std::move(action);
  return item;
}

void BarButtonItem::setTitle(std::optional<std::string> title) {
  title_ = std::move(title);
  changed();
}

void BarButtonItem::setImage(std::shared_ptr<const Image> image) {
  image_ = std::move(image);
  changed();
}

void BarButtonItem::setEnabled(bool enabled) {
  enabled_ = enabled;
  changed();
}

// Works only while the recorded view is a direct subview of the bar, since the layout request goes
// to its immediate superview.
void BarButtonItem::changed() const {
  const auto shown = view_.lock();
  if (const auto bar = shown ? shown->superview() : nullptr) bar->setNeedsLayout();
}

// The item must be owned by a shared_ptr, or shared_from_this() throws. A disabled item or one
// without an action returns false before that point.
bool BarButtonItem::press() {
  if (!enabled_ || !action_) return false;
  auto keep = shared_from_this();  // the action may drop the last owner
  action_(*this);
  return true;
}

void NavigationItem::setTitle(std::string title) {
  title_ = std::move(title);
  changed();
}

void NavigationItem::setBackButtonTitle(std::optional<std::string> title) {
  backButtonTitle_ = std::move(title);
  changed();
}

void NavigationItem::setHidesBackButton(bool hides) {
  hidesBackButton_ = hides;
  changed();
}

void NavigationItem::setLargeTitleDisplayMode(LargeTitleDisplayMode mode) {
  largeTitleMode_ = mode;
  changed();
}

void NavigationItem::setScrollEdgeAppearance(std::optional<NavigationBarAppearance> appearance) {
  scrollEdge_ = std::move(appearance);
  changed();
}

void NavigationItem::setLeftBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items) {
  left_ = std::move(items);
  changed();
}

void NavigationItem::setRightBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items) {
  right_ = std::move(items);
  changed();
}

std::shared_ptr<BarButtonItem> NavigationItem::leftBarButtonItem() const {
  return left_.empty() ? nullptr : left_.front();
}

// Replaces the whole side: with a and b set, passing c leaves just c, and passing null leaves no
// items.
void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item) {
  left_.clear();
  if (item) left_.push_back(std::move(item));
  changed();
}

std::shared_ptr<BarButtonItem> NavigationItem::rightBarButtonItem() const {
  return right_.empty() ? nullptr : right_.front();
}

void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item) {
  right_.clear();
  if (item) right_.push_back(std::move(item));
  changed();
}

void NavigationItem::changed() const {
  if (const auto bar = bar_.lock()) bar->setNeedsLayout();
}

}  // namespace platform
