/*
 * Draws a spinner of eight round-capped spokes and keeps its visibility in step with starting and
 * stopping. The style fixes the size, and drawing takes its radius and line width from that size.
 * Visibility follows from two flags, animating and hides-when-stopped, so each method that changes
 * one of them also updates the hidden state.
 */
#include "platform/ui/activity_indicator_view.hpp"

#include <cmath>
#include <numbers>

#include "platform/graphics/graphics_context.hpp"
#include "platform/graphics/path.hpp"

namespace platform {

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorStyle style) : style_(style) {
  // A virtual call in a constructor reaches this class's own version; it reads style_, which the
  // initialiser list has already set.
  const Size s = intrinsicContentSize();
  setFrame(Rect{Point{}, s});
  setHidden(true);  // stopped, and hiding when stopped
}

void ActivityIndicatorView::setStyle(ActivityIndicatorStyle style) {
  style_ = style;
  // The style decides both the layout size and the spokes, so layout and drawing are both
  // invalidated.
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
  hidesWhenStopped_ = hides;
  // A stopped spinner appears or vanishes at once; a running one stays visible and stopAnimating()
  // applies the flag later.
  if (!animating_) setHidden(hides);
}

void ActivityIndicatorView::startAnimating() {
  animating_ = true;
  setHidden(false);
}

void ActivityIndicatorView::stopAnimating() {
  animating_ = false;
  if (hidesWhenStopped_) setHidden(true);
}

Size ActivityIndicatorView::intrinsicContentSize() const {
  const double side = style_ == ActivityIndicatorStyle::large ? 37 : 20;
  return Size{side, side};
}

void ActivityIndicatorView::draw(GraphicsContext& context, const Rect& rect) {
  // Eight spokes fading round the circle, the first one darkest.
  const Color base = color_.value_or(Color{0.56, 0.56, 0.58, 1});
  const Size s = intrinsicContentSize();
  const Point c{rect.midX(), rect.midY()};
  // The radius comes from the style, not from rect, which gives just the centre. For medium, outer
  // is 10, inner 4.5 and the line width 2.
  const double outer = s.width / 2;
  const double inner = outer * 0.45;
  StrokeStyle style;
  style.lineWidth = s.width / 10;
  style.lineCap = LineCap::round;
  for (int i = 0; i < 8; ++i) {
    // Spoke 0 points straight up (-90 degrees) and each next one is 45 degrees clockwise, as y
    // grows downwards.
    const double angle = i * std::numbers::pi / 4 - std::numbers::pi / 2;
    Path spoke;
    spoke.moveTo(Point{c.x + inner * std::cos(angle), c.y + inner * std::sin(angle)});
    // The line ends half its width early because the round cap adds that much: for medium it stops
    // at 9 and the cap reaches 10.
    spoke.lineTo(Point{c.x + (outer - style.lineWidth / 2) * std::cos(angle),
                       c.y + (outer - style.lineWidth / 2) * std::sin(angle)});
    // Alpha falls by a tenth per spoke, so the last one (i = 7) keeps 0.3 of the base alpha.
    context.stroke(spoke, base.withAlpha(base.alpha * (1.0 - i / 10.0)), style);
  }
}

}  // namespace platform
