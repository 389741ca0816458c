/*
 * Keeps one overlay layer in step with the button's state, colour, corner radius and inset. The
 * colour and radius setters store their value and pass it to highlightedLayer(), which builds the
 * layer from the stored values on its first call, so they work before or after the layer exists.
 * The inset setter only asks for a layout, and layoutSubviews() turns the inset into the overlay's
 * frame.
 */
#include "app/kit/highlightable_button.hpp"

namespace korvane {

void HighlightableButton::setCornerRadius(double radius) {
  cornerRadius_ = radius;
  highlightedLayer()->setCornerRadius(radius);
}

void HighlightableButton::setHighlightedColor(platform::Color color) {
  highlightedColor_ = color;
  highlightedLayer()->setBackgroundColor(color);
}

void HighlightableButton::setHighlightableAreaInset(const platform::EdgeInsets& inset) {
  highlightableAreaInset_ = inset;
  setNeedsLayout();
}

const std::shared_ptr<platform::Layer>& HighlightableButton::highlightedLayer() {
  if (!highlightedLayer_) {
    highlightedLayer_ = platform::Layer::create();
    highlightedLayer_->setHidden(true);
    highlightedLayer_->setBackgroundColor(highlightedColor_);
    // cornerRadius() is virtual, so a subclass that overrides it decides the radius the overlay
    // starts with.
    highlightedLayer_->setCornerRadius(cornerRadius());
  }
  return highlightedLayer_;
}

void HighlightableButton::setHighlighted(bool highlighted) {
  Button::setHighlighted(highlighted);
  highlightedLayer()->setHidden(!highlighted);
}

void HighlightableButton::setEnabled(bool enabled) {
  Button::setEnabled(enabled);
  highlightedLayer()->setHidden(enabled);
}

void HighlightableButton::awakeFromNib() {
  Button::awakeFromNib();
  setAdjustsImageWhenHighlighted(false);
  // Called for its effect alone: a label made by this call is in place before the overlay is added
  // last.
  titleLabel();
  layer()->addSublayer(highlightedLayer());
}

void HighlightableButton::layoutSubviews() {
  Button::layoutSubviews();
  const platform::Rect b = bounds();
  const platform::EdgeInsets& inset = highlightableAreaInset_;
  // With the default inset of 3 on each side, bounds of 100 by 40 give an overlay at (3, 3) of 94
  // by 34.
  highlightedLayer()->setFrame(platform::Rect::make(inset.left, inset.top,
                                                    b.width() - inset.left - inset.right,
                                                    b.height() - inset.top - inset.bottom));
}

}  // namespace korvane
