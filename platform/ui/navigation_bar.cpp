/*
 * Shows the top item of a stack of navigation items as a title, bar buttons and a back button,
 * with an optional large title below the button row. Item changes arrive through itemsDidChange or
 * are noticed at layout, where followItems compares a fresh snapshot with shown_ and rebuilds the
 * buttons if they differ. layoutSubviews then places the buttons, and titleFrame reads their
 * frames to fit the title between them, so drawing relies on layout having run. The look is chosen
 * per draw from the top item's, the bar's scroll-edge and the standard appearance.
 */
#include "platform/ui/navigation_bar.hpp"

#include <algorithm>
#include <cmath>

#include "platform/graphics/graphics_context.hpp"
#include "platform/graphics/text_layout.hpp"

namespace platform {

namespace {

constexpr double kTitleSize = 17;        // points
constexpr double kLargeTitleSize = 34;   // points
// Also the gap titleFrame keeps between the title and the nearest button.
constexpr double kMargin = 8;            // points between the edges and the buttons
constexpr double kButtonWidth = 44;      // points, the least a tappable button gets
constexpr double kLargeTitleInset = 16;  // points from the edges to a large title

// The title text with the defaults the attributes leave open, in `color` when it is given.
AttributedString titleText(const std::string& title, const TextAttributes& given, double size,
                           std::optional<Color> color) {
  TextAttributes attributes;
  attributes.font = Font::fallback(size);
  attributes.foregroundColor = Paint{Color::black()};
  // Order decides precedence: given attributes replace the defaults, and an explicit colour
  // replaces both.
  attributes.merge(given);
  if (color) attributes.foregroundColor = Paint{*color};
  return AttributedString(title, attributes);
}

}  // namespace

NavigationBar::NavigationBar() : NavigationBar(Rect::make(0, 0, 0, barHeight)) {}

NavigationBar::NavigationBar(const Rect& frame) : View(frame) {
  standard_.configureWithDefaultBackground();
}

void NavigationBar::setStandardAppearance(NavigationBarAppearance appearance) {
  standard_ = std::move(appearance);
  setNeedsDisplay();
}

void NavigationBar::setScrollEdgeAppearance(std::optional<NavigationBarAppearance> appearance) {
  scrollEdge_ = std::move(appearance);
  setNeedsDisplay();
}

void NavigationBar::setAtScrollEdge(bool atEdge) {
  atScrollEdge_ = atEdge;
  setNeedsDisplay();
}

const NavigationBarAppearance& NavigationBar::currentAppearance() const {
  if (!atScrollEdge_) return standard_;
  // The top item's own scroll-edge look comes first, as on the phone platform.
  if (auto top = topItem(); top && top->scrollEdgeAppearance()) return *top->scrollEdgeAppearance();
  // A bar at the scroll edge with no special look from item or bar keeps the standard one.
  return scrollEdge_ ? *scrollEdge_ : standard_;
}

void NavigationBar::setPrefersLargeTitles(bool prefers) {
  prefersLargeTitles_ = prefers;
  setNeedsLayout();
  setNeedsDisplay();
}

// The item's own mode outranks the bar's preference, which counts only for automatic.
bool NavigationBar::showsLargeTitle() const {
  auto top = topItem();
  if (!top) return false;
  switch (top->largeTitleDisplayMode()) {
    case NavigationItem::LargeTitleDisplayMode::always:
      return true;
    case NavigationItem::LargeTitleDisplayMode::never:
      return false;
    case NavigationItem::LargeTitleDisplayMode::automatic:
      return prefersLargeTitles_;
  }
  return false;
}

double NavigationBar::preferredHeight() const {
  return barHeight + (showsLargeTitle() ? largeTitleHeight : 0);
}

void NavigationBar::setItems(std::vector<std::shared_ptr<NavigationItem>> items) {
  // Old items are detached before new ones are attached, so an item present in both lists ends up
  // attached. The bar must already be owned by a shared_ptr for shared_from_this, which rules out
  // calling this from a constructor.
  for (const auto& item : items_) item->setBar(nullptr);
  items_ = std::move(items);
  for (const auto& item : items_) item->setBar(shared_from_this());
  itemsDidChange();
}

std::shared_ptr<NavigationItem> NavigationBar::topItem() const {
  return items_.empty() ? nullptr : items_.back();
}

std::shared_ptr<NavigationItem> NavigationBar::backItem() const {
  return items_.size() < 2 ? nullptr : items_[items_.size() - 2];
}

void NavigationBar::itemsDidChange() {
  // Recording the snapshot first keeps the next layout from seeing the same change and rebuilding
  // again.
  shown_ = currentlyAsked();
  rebuildButtons();
  setNeedsLayout();
  setNeedsDisplay();
}

// The back item's explicit button title wins, then its own title, then "Back".
std::string NavigationBar::backButtonTitle() const {
  auto back = backItem();
  if (!back) return {};
  if (back->backButtonTitle()) return *back->backButtonTitle();
  return back->title().empty() ? "Back" : back->title();
}

std::shared_ptr<Button> NavigationBar::makeButton(const std::shared_ptr<BarButtonItem>& item) {
  auto button = std::make_shared<Button>(ButtonType::system);
  if (item->title()) button->setTitle(*item->title());
  if (item->image()) button->setImage(item->image());
  const Color tint = item->tintColor().value_or(tintColor());
  button->setTitleColor(tint);
  button->setTitleColor(tint.withAlpha(tint.alpha * 0.35), ControlState::disabled);  // dimmed
  button->setEnabled(item->isEnabled());
  button->setAccessibilityIdentifier(item->accessibilityIdentifier());
  // Held weakly, so the button's action does not keep the item alive; a tap after the item is gone
  // does nothing.
  std::weak_ptr<BarButtonItem> weakItem = item;
  button->addAction(
      [weakItem](Control&) {
        if (auto strong = weakItem.lock()) strong->press();
      },
      ControlEvent::touchUpInside);
  item->setView(button);
  addSubview(button);
  return button;
}

// Discards all buttons and makes new ones for the top item. They get no frames here, so a layout
// has to follow.
void NavigationBar::rebuildButtons() {
  for (auto& button : leftButtons_) button->removeFromSuperview();
  for (auto& button : rightButtons_) button->removeFromSuperview();
  leftButtons_.clear();
  rightButtons_.clear();
  if (backButton_) backButton_->removeFromSuperview();
  backButton_.reset();

  auto top = topItem();
  if (!top) return;
  for (const auto& item : top->leftBarButtonItems()) leftButtons_.push_back(makeButton(item));
  // Left items replace the back button; it appears only when there are none, an item lies beneath
  // and the top item does not hide it.
  if (leftButtons_.empty() && backItem() && !top->hidesBackButton()) {
    backButton_ = std::make_shared<Button>(ButtonType::system);
    backButton_->setTitle("‹ " + backButtonTitle());
    backButton_->setTitleColor(tintColor());
    backButton_->addAction(
        [this](Control&) {
          if (backAction_) backAction_();
        },
        ControlEvent::touchUpInside);
    addSubview(backButton_);
  }
  for (const auto& item : top->rightBarButtonItems()) rightButtons_.push_back(makeButton(item));
}

void NavigationBar::layoutSubviews() {
  // Must come first: it may replace the buttons that the rest of this method places.
  followItems();
  const Rect b = bounds();
  // Height beyond the preferred one goes above the button row: a bar 20 points taller than
  // preferred puts the row at y 20. A bar shorter than preferred is held at 0 in place.
  const double rowTop = b.height() - preferredHeight();  // the button row sits at the top
  const auto place = [&](const std::shared_ptr<Button>& button, double x) {
    const Size size = button->intrinsicContentSize();
    const double width = std::max(kButtonWidth, size.width);
    button->setFrame(Rect::make(x, std::max(0.0, rowTop), width, barHeight));
    return width;
  };
  double left = kMargin;
  if (backButton_) left += place(backButton_, left);
  for (auto& button : leftButtons_) left += place(button, left);
  double right = b.width() - kMargin;
  // The first right item is the outermost. In a bar 400 wide, a 44-point button lands at x 348 and
  // a 60-point one after it at 288, touching it.
  for (auto& button : rightButtons_) {
    const Size size = button->intrinsicContentSize();
    right -= std::max(kButtonWidth, size.width);
    place(button, right);
  }
}

// Snapshot of what the bar has to show. followItems reacts only to what is recorded here, so a
// further item property that the buttons should follow during layout must be added to it.
NavigationBar::Shown NavigationBar::currentlyAsked() const {
  Shown asked;
  const auto top = topItem();
  if (!top) return asked;
  asked.title = top->title();
  if (backItem() && !top->hidesBackButton()) asked.backTitle = backButtonTitle();
  asked.largeTitle = showsLargeTitle();
  asked.item = top.get();
  for (const auto* side : {&top->leftBarButtonItems(), &top->rightBarButtonItems()}) {
    for (const auto& item : *side) {
      // The item and image pointers serve as identities: a different image object counts as a
      // change even if it looks the same.
      asked.buttons.push_back({item.get(), item->title(), item->image().get(), item->isEnabled()});
    }
  }
  return asked;
}

void NavigationBar::followItems() {
  Shown asked = currentlyAsked();
  // A new top item forces a rebuild even with equal contents, because the existing buttons press
  // the old item's bar buttons.
  const bool buttonsChanged = asked.item != shown_.item || asked.buttons != shown_.buttons ||
                              asked.backTitle != shown_.backTitle;
  const bool titleChanged = asked.title != shown_.title || asked.largeTitle != shown_.largeTitle;
  shown_ = std::move(asked);
  if (buttonsChanged) rebuildButtons();  // placed by the layout that follows
  if (titleChanged) setNeedsDisplay();
}

// Needs a top item. titleFrame returns an empty rectangle before asking when there is none, and
// draw stops on that. The height is left unbounded, as the single-line limit already contains the
// text.
TextLayout NavigationBar::titleLayout(double width) const {
  const NavigationBarAppearance& look = currentAppearance();
  std::optional<Color> titleColor;
  if (look.titleColor) titleColor = traitCollection().resolve(*look.titleColor);
  const auto top = topItem();
  TextLayout layout(
      showsLargeTitle()
          ? titleText(top->title(), look.largeTitleTextAttributes, kLargeTitleSize, titleColor)
          : titleText(top->title(), look.titleTextAttributes, kTitleSize, titleColor));
  layout.setMaximumNumberOfLines(1);
  layout.setLineBreakMode(LineBreakMode::byTruncatingTail);
  layout.setContainerSize(Size{std::max(0.0, width), kGreatestFiniteMagnitude});
  return layout;
}

Rect NavigationBar::titleFrame() const {
  const auto top = topItem();
  if (!top || top->title().empty()) return Rect::zero();
  const Rect b = bounds();
  if (showsLargeTitle()) {
    const double width = b.width() - 2 * kLargeTitleInset;
    const double height = titleLayout(width).size().height;
    // Centres the text vertically in the strip of largeTitleHeight along the bottom edge, below
    // the button row.
    return Rect::make(kLargeTitleInset,
                      b.maxY() - largeTitleHeight + (largeTitleHeight - height) / 2, width, height);
  }
  // The room between the buttons on either side.
  double left = kMargin;
  double right = b.width() - kMargin;
  if (backButton_) left = std::max(left, backButton_->frame().maxX() + kMargin);
  for (const auto& button : leftButtons_) left = std::max(left, button->frame().maxX() + kMargin);
  for (const auto& button : rightButtons_) {
    right = std::min(right, button->frame().minX() - kMargin);
  }
  const double room = std::max(0.0, right - left);
  const Size natural = titleLayout(kGreatestFiniteMagnitude).size();
  // Rounded up because draw lays the text out again at this width: 83.2 points cut to 83 could
  // truncate a title that fits.
  const double width = std::min(std::ceil(natural.width), room);
  // Centred in the bar, then pushed clear of the buttons. In a bar 320 wide with a back button
  // ending at 108, a 120-point title would start at 100 but moves to 116. The inner max keeps the
  // upper bound from falling below the lower, which std::clamp requires.
  const double x = std::clamp(b.midX() - width / 2, left, std::max(left, right - width));
  // The same row position as in layoutSubviews; the two must agree for title and buttons to line
  // up.
  const double rowTop = std::max(0.0, b.height() - preferredHeight());
  return Rect::make(x, rowTop + (barHeight - natural.height) / 2, width, natural.height);
}

void NavigationBar::draw(GraphicsContext& context, const Rect& rect) {
  const NavigationBarAppearance& look = currentAppearance();
  const Rect b = bounds();
  look.drawBackground(context, b, *this);
  if (look.shadowColor) {
    // The hairline lies inside the bounds, filling the bottom half point over the background.
    context.fillRect(Rect::make(b.minX(), b.maxY() - 0.5, b.width(), 0.5),
                     Paint{*look.shadowColor});
  }
  const Rect title = titleFrame();
  if (title.isEmpty()) return;
  context.drawText(titleLayout(title.width()), title.origin);
}

}  // namespace platform
