/*
 * Lays tab items out in equal slots, draws them and turns a tap into an index. With a selection
 * handler set, a tap only reports the index and the owner is expected to call setSelectedItem();
 * without one the bar selects the item itself. Drawing and hit testing both use itemFrame(), so
 * they agree on where a tab is. Items are shared with their owners, so willDisplay() compares them
 * with a snapshot to notice changes made behind the bar's back.
 */
#include "platform/ui/tab_bar.hpp"

#include <algorithm>

#include "platform/graphics/graphics_context.hpp"
#include "platform/graphics/text_layout.hpp"

namespace platform {

namespace {

constexpr double kImageSide = 25;  // points, the image box of a tab
constexpr double kTitleSize = 10;  // points
const Color kDefaultUnselected = Color::gray(0.56);

}  // namespace

TabBar::TabBar() : TabBar(Rect::make(0, 0, 0, barHeight)) {}

TabBar::TabBar(const Rect& frame) : View(frame) {
  standard_.configureWithDefaultBackground();
}

void TabBar::setItems(std::vector<std::shared_ptr<TabBarItem>> items) {
  items_ = std::move(items);
  if (std::find(items_.begin(), items_.end(), selected_) == items_.end()) selected_.reset();
  setNeedsDisplay();
}

void TabBar::setSelectedItem(std::shared_ptr<TabBarItem> item) {
  // An item that is not in the bar is ignored, so new items must be set before one of them is
  // selected; null clears the selection.
  if (item && std::find(items_.begin(), items_.end(), item) == items_.end()) return;
  selected_ = std::move(item);
  setNeedsDisplay();
}

std::optional<Color> TabBar::unselectedItemTintColor() const {
  if (!unselectedTint_) return std::nullopt;
  // Resolved on each call, so the colour follows the bar's current traits.
  return traitCollection().resolve(*unselectedTint_);
}

std::optional<std::size_t> TabBar::selectedIndex() const {
  auto it = std::find(items_.begin(), items_.end(), selected_);
  if (!selected_ || it == items_.end()) return std::nullopt;
  return static_cast<std::size_t>(it - items_.begin());
}

Rect TabBar::itemFrame(std::size_t index) const {
  const Rect b = bounds();
  if (items_.empty()) return Rect::zero();
  // A bar 390 points wide with 3 items has slots of 130 points, so item 2 starts at x = 260.
  const double width = b.width() / static_cast<double>(items_.size());
  return Rect::make(b.minX() + width * static_cast<double>(index), b.minY(), width,
                    std::min(b.height(), barHeight));
}

void TabBar::touchesEnded(const TouchSet& touches, const TouchEvent& event) {
  if (touches.empty() || items_.empty()) return;
  const Point p = touches.front()->location(this);
  for (std::size_t i = 0; i < items_.size(); ++i) {
    // Slots are at most barHeight tall, so a tap in the extra height over the bottom safe area
    // matches none and does nothing.
    if (!itemFrame(i).contains(p)) continue;
    if (selectionHandler_) {
      selectionHandler_(i);
    } else {
      setSelectedItem(items_[i]);
    }
    return;
  }
}

void TabBar::willDisplay() {
  // Items belong to the controllers, which may change them after handing them over.
  std::vector<DrawnItem> now;
  now.reserve(items_.size());
  for (const auto& item : items_) {
    now.push_back({item->title(), item->image(), item->selectedImage(), item->imageInsets()});
  }
  // Images are compared by pointer, so setting another image object counts as a change; an equal
  // snapshot avoids a needless redraw.
  if (now == drawnItems_) return;
  drawnItems_ = std::move(now);
  setNeedsDisplay();
}

void TabBar::draw(GraphicsContext& context, const Rect& rect) {
  const TabBarAppearance& look = standard_;
  const Rect b = bounds();
  look.drawBackground(context, b, *this);
  if (look.shadowColor) {
    context.fillRect(Rect::make(b.minX(), b.minY(), b.width(), 0.5), Paint{*look.shadowColor});
  }
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const auto& item = items_[i];
    const bool selected = item == selected_;
    const Color tint =
        selected ? tintColor() : unselectedItemTintColor().value_or(kDefaultUnselected);
    const Rect slot = itemFrame(i);
    const auto& image = selected ? item->selectedImage() : item->image();
    if (image) {
      // In a slot from x = 0 to 130 the box starts at 65 - 12.5 = 52.5 and spans y = 4 to 29,
      // above the title at 33; the item's insets then adjust it.
      Rect box = Rect::make(slot.midX() - kImageSide / 2, slot.minY() + 4, kImageSide, kImageSide)
                     .inset(item->imageInsets());
      context.drawImage(*atDisplayScale(*image).tinted(tint), box);
    }
    if (!item->title().empty()) {
      TextAttributes attributes;
      attributes.font = Font::fallback(kTitleSize);
      attributes.foregroundColor = Paint{tint};
      const AttributedString text(item->title(), attributes);
      const Size size = measureText(text);
      context.drawText(text, Rect::make(slot.midX() - size.width / 2, slot.minY() + 33,
                                        size.width + 1, size.height));
    }
  }
}

}  // namespace platform
