/*
 * Keeps one table per property, keyed by control state, and shows the values that the current
 * state resolves to. Setters for titles, colours and images change a table and call refresh(),
 * which resolves through lookup() and pushes the results into a label and an image view made on
 * demand. layoutSubviews() then places the two from their natural sizes. Background images take no
 * subview: draw() looks them up and paints them.
 */
#include "platform/ui/button.hpp"

#include <algorithm>
#include <map>

#include "platform/graphics/graphics_context.hpp"

namespace platform {

namespace {

const Color kDisabledGray{0.6, 0.6, 0.6, 1};

// Moves the rect without resizing it: left 10 and right 4 shift it 3 to the right, and equal
// insets cancel out.
Rect shifted(const Rect& rect, const EdgeInsets& insets) {
  return rect.offsetBy((insets.left - insets.right) / 2, (insets.top - insets.bottom) / 2);
}

// Sets or, for an empty value, clears the entry of one state.
template <typename T>
void assign(std::map<ControlState, T>& table, std::optional<T> value, ControlState state) {
  if (value) {
    table[state] = std::move(*value);
  } else {
    table.erase(state);
  }
}

}  // namespace

Button::Button(ButtonType type) : Button(Rect{}, type) {}

Button::Button(const Rect& frame, ButtonType type) : Control(frame), type_(type) {}

template <typename T>
std::optional<T> Button::lookup(const std::map<ControlState, T>& table, ControlState state) const {
  // The exact state wins. A state that is only highlighted skips the selected entry and goes
  // straight to normal, and without a normal entry the result is empty even if other states have
  // one.
  if (auto it = table.find(state); it != table.end()) return it->second;
  if (contains(state, ControlState::selected)) {
    if (auto it = table.find(ControlState::selected); it != table.end()) return it->second;
  }
  if (auto it = table.find(ControlState::normal); it != table.end()) return it->second;
  return std::nullopt;
}

void Button::setTitle(std::optional<std::string> title, ControlState state) {
  assign(titles_, std::move(title), state);
  refresh();
}

std::optional<std::string> Button::title(ControlState state) const {
  return lookup(titles_, state);
}

void Button::setAttributedTitle(std::optional<AttributedString> title, ControlState state) {
  assign(attributedTitles_, std::move(title), state);
  refresh();
}

std::optional<AttributedString> Button::attributedTitle(ControlState state) const {
  return lookup(attributedTitles_, state);
}

void Button::setTitleColor(std::optional<Color> color, ControlState state) {
  // A single colour fills both halves of the DynamicColor, so it resolves the same in either
  // appearance.
  assign(titleColors_, color ? std::optional(DynamicColor{*color, *color}) : std::nullopt, state);
  refresh();
}

void Button::setTitleColor(const DynamicColor& color, ControlState state) {
  assign(titleColors_, std::optional(color), state);
  refresh();
}

Color Button::titleColor(ControlState state) const {
  // A colour found by fallback counts too: once a normal colour is set, a disabled button without
  // its own entry shows that colour, not the gray.
  if (auto c = lookup(titleColors_, state)) return traitCollection().resolve(*c);
  if (contains(state, ControlState::disabled)) return kDisabledGray;
  if (type_ == ButtonType::system) {
    const Color tint = tintColor();
    // Pressed text keeps a fifth of the tint's alpha: 1 becomes 0.2, 0.5 becomes 0.1.
    return contains(state, ControlState::highlighted) ? tint.withAlpha(tint.alpha * 0.2) : tint;
  }
  return Color::white();
}

void Button::setImage(std::shared_ptr<const Image> image, ControlState state) {
  // Null becomes an empty value so that assign() erases the entry. A stored null would count as
  // found in lookup() and stop the fallback to the normal image.
  assign(images_, image ? std::optional(std::move(image)) : std::nullopt, state);
  refresh();
}

std::shared_ptr<const Image> Button::image(ControlState state) const {
  return lookup(images_, state).value_or(nullptr);
}

void Button::setBackgroundImage(std::shared_ptr<const Image> image, ControlState state) {
  assign(backgrounds_, image ? std::optional(std::move(image)) : std::nullopt, state);
  // The background is no subview and has no part in the intrinsic size, so a redraw is enough.
  setNeedsDisplay();
}

std::shared_ptr<const Image> Button::backgroundImage(ControlState state) const {
  return lookup(backgrounds_, state).value_or(nullptr);
}

const std::shared_ptr<Label>& Button::titleLabel() {
  if (!titleLabel_) {
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setFont(Font::fallback(15));
    addSubview(titleLabel_);
    // refresh() can call back into this method, so the member must be set first; otherwise each
    // call would make another label.
    refresh();
  }
  return titleLabel_;
}

const std::shared_ptr<ImageView>& Button::imageView() {
  if (!imageView_) {
    imageView_ = std::make_shared<ImageView>();
    imageView_->setContentMode(ContentMode::center);
    // The image sits under the title and above whatever a subclass put behind the content.
    if (titleLabel_) {
      insertSubview(imageView_, titleLabel_);
    } else {
      addSubview(imageView_);
    }
    // Applies the current state at once; without an image for it the new view starts out hidden.
    refresh();
  }
  return imageView_;
}

void Button::refresh() {
  const ControlState s = state();
  const auto attributed = attributedTitle(s);
  const auto plain = title(s);
  // The nested refresh() does the whole job once; this pass then goes on and sets the same values
  // again.
  if ((attributed || plain) && !titleLabel_) titleLabel();  // makes it, then refreshes again
  if (titleLabel_) {
    // An attributed title wins over a plain one, even when it came by fallback and the plain one
    // is set for this exact state.
    if (attributed) {
      titleLabel_->setAttributedText(*attributed);
    } else {
      titleLabel_->setText(plain.value_or(""));
    }
    titleLabel_->setTextColor(titleColor(s));
    titleLabel_->setHidden(!attributed && !plain);
  }
  // The alpha set below drops to 0.5 only while pressed, with the option on and no image stored
  // for exactly the highlighted state; such an image shows at full strength.
  auto img = image(s);
  if (img && !imageView_) imageView();
  if (imageView_) {
    imageView_->setImage(img);
    imageView_->setHidden(!img);
    // Dimmed while pressed, when asked to.
    imageView_->setAlpha(adjustsImageWhenHighlighted_ && isHighlighted() &&
                                 !images_.count(ControlState::highlighted)
                             ? 0.5
                             : 1);
  }
  invalidateIntrinsicContentSize();
  setNeedsLayout();
  setNeedsDisplay();
}

void Button::setEnabled(bool enabled) {
  // refresh() reads state(), so the base class must take the new value first. The next two setters
  // keep the same order.
  Control::setEnabled(enabled);
  refresh();
}

void Button::setSelected(bool selected) {
  Control::setSelected(selected);
  refresh();
}

void Button::setHighlighted(bool highlighted) {
  Control::setHighlighted(highlighted);
  refresh();
}

Size Button::titleSize() const {
  // A missing or hidden label counts as zero, so an image alone is measured and centred as if
  // there were no title.
  if (!titleLabel_ || titleLabel_->isHidden()) return Size{};
  return titleLabel_->intrinsicContentSize();
}

Size Button::imageSize() const {
  if (!imageView_ || imageView_->isHidden() || !imageView_->image()) return Size{};
  return imageView_->image()->size();
}

Size Button::intrinsicContentSize() const {
  const Size t = titleSize();
  const Size i = imageSize();
  // With a 40 by 18 title, a 20 by 20 image and content insets of 5 on each side, this gives 70 by
  // 30. Title and image insets only move things and add nothing here.
  return Size{t.width + i.width + contentInsets_.left + contentInsets_.right,
              std::max(t.height, i.height) + contentInsets_.top + contentInsets_.bottom};
}

Size Button::sizeThatFits(Size) const {
  return intrinsicContentSize();
}

void Button::layoutSubviews() {
  const Rect content = bounds().inset(contentInsets_);
  const Size t = titleSize();
  const Size i = imageSize();
  const double total = t.width + i.width;
  // With content from 0 to 100, a title 40 wide and an image 20 wide, total is 60: centred, the
  // image starts at 20 and the title at 40; right-aligned, at 40 and 60.
  double x = content.midX() - total / 2;
  switch (contentHorizontalAlignment()) {
    case ContentHorizontalAlignment::left:
    case ContentHorizontalAlignment::leading:
    // Fill packs the pair at the left edge and stretches nothing.
    case ContentHorizontalAlignment::fill:
      x = content.minX();
      break;
    case ContentHorizontalAlignment::right:
    case ContentHorizontalAlignment::trailing:
      x = content.maxX() - total;
      break;
    case ContentHorizontalAlignment::center:
      break;
  }
  auto yFor = [&](double height) {
    switch (contentVerticalAlignment()) {
      case ContentVerticalAlignment::top:
        return content.minY();
      case ContentVerticalAlignment::bottom:
        return content.maxY() - height;
      default:
        return content.midY() - height / 2;
    }
  };
  if (imageView_) {
    imageView_->setFrame(shifted(Rect::make(x, yFor(i.height), i.width, i.height), imageInsets_));
  }
  if (titleLabel_) {
    const double titleX = x + i.width;
    // The title gives way when room is short, while the image keeps its size. With content ending
    // at 100 and the title starting at 70, a 40 wide title gets 30; the outer max stops a wide
    // image from making the width negative.
    const double width = std::max(0.0, std::min(t.width, content.maxX() - titleX));
    titleLabel_->setFrame(
        shifted(Rect::make(titleX, yFor(t.height), width, t.height), titleInsets_));
  }
}

void Button::traitCollectionDidChange(const TraitCollection& previous) {
  Control::traitCollectionDidChange(previous);
  // titleColor() resolves against the traits, so the colour already pushed into the label goes
  // stale when the appearance changes.
  if (traitCollection().hasDifferentColorAppearance(previous)) refresh();
}

void Button::draw(GraphicsContext& context, const Rect& rect) {
  if (auto background = backgroundImage(state())) {
    context.drawImage(atDisplayScale(*background), rect);
  }
}

}  // namespace platform
