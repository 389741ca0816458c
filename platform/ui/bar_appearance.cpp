/*
 * Supplies the preset looks of a bar and paints its background. Each preset overwrites all four
 * fields, so nothing set earlier survives it.
 */
#include "platform/ui/bar_appearance.hpp"

#include "platform/graphics/graphics_context.hpp"
#include "platform/ui/view.hpp"

namespace platform {

namespace {

const Color kHairline = Color::gray(0, 0.3);

}  // namespace

void BarAppearance::configureWithDefaultBackground() {
  backgroundColor = Color::gray(0.97, 0.8);
  backgroundImage.reset();
  hasBackgroundEffect = true;
  shadowColor = kHairline;
}

void BarAppearance::configureWithOpaqueBackground() {
  backgroundColor = Color::gray(0.97);
  backgroundImage.reset();
  hasBackgroundEffect = false;
  shadowColor = kHairline;
}

void BarAppearance::configureWithTransparentBackground() {
  backgroundColor.reset();
  backgroundImage.reset();
  hasBackgroundEffect = false;
  shadowColor.reset();
}

void BarAppearance::drawBackground(GraphicsContext& context, const Rect& bounds,
                                   const View& bar) const {
  // The colour goes first so that it shows through transparent parts of the image. The shadow
  // colour and effect flag are not drawn here.
  if (backgroundColor) context.fillRect(bounds, Paint{*backgroundColor});
  if (backgroundImage) context.drawImage(bar.atDisplayScale(*backgroundImage), bounds);
}

}  // namespace platform
