/*
 * Draws an on/off switch and flips it when a touch ends inside its tracking area. A tap goes
 * through setOn() and then sends value changed, while code that calls setOn() directly changes the
 * state silently.
 */
#include "platform/ui/switch_control.hpp"

#include <algorithm>

#include "platform/graphics/graphics_context.hpp"
#include "platform/graphics/path.hpp"
#include "platform/ui/animation.hpp"

namespace platform {

namespace {
const Color kDefaultOnTint = Color::rgb(52, 199, 89);
const Color kOffTrack = Color::rgb(233, 233, 234);
}  // namespace

Switch::Switch() : Switch(Rect{}) {}

// Keeps only the origin of the frame; the size asked for is ignored.
Switch::Switch(const Rect& frame) : Control(Rect{frame.origin, fixedSize}) {}

void Switch::setOn(bool on, bool animated) {
  if (on_ == on) return;
  if (animated) {
    Animator::main().animate(0.25, [&] { on_ = on; });
  } else {
    on_ = on;
  }
  setNeedsDisplay();
}

void Switch::endTracking(const Touch& touch) {
  // Lifting the finger outside cancels the tap: no flip and no event.
  if (!isInsideTrackingArea(touch.location(this))) return;
  setOn(!on_, true);
  sendActions(ControlEvent::valueChanged);
}

void Switch::draw(GraphicsContext& context, const Rect& rect) {
  const Rect track = rect;
  const double radius = std::min(track.width(), track.height()) / 2;
  const Color trackColor = on_ ? onTint_.value_or(kDefaultOnTint) : kOffTrack;
  context.fill(Path::roundedRect(track, radius), trackColor);
  const double inset = 2;
  // For a 51 x 31 track the thumb is 31 - 4 = 27 points wide, at x = 2 when off and 51 - 2 - 27 =
  // 22 when on.
  const double d = track.height() - 2 * inset;
  const double x = on_ ? track.maxX() - inset - d : track.minX() + inset;
  context.fill(Path::ellipse(Rect::make(x, track.minY() + inset, d, d)),
               thumbTint_.value_or(Color::white()));
}

}  // namespace platform
