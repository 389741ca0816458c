/*
 * Fills a label's text by painting a vertical gradient into an offscreen image and making that
 * image the text's pattern colour. An end colour that was never set takes the text colour at its
 * first read and keeps it, whatever the text colour becomes later.
 */
#include "app/kit/gradient_label.hpp"

#include <cmath>

#include "platform/graphics/graphics_context.hpp"
#include "platform/graphics/image_context.hpp"

namespace korvane {

platform::Color GradientUILabel::currentTextColor() const {
  // A pattern colour (one this label set while drawing) has no single colour: black stands in.
  if (const auto* plain = std::get_if<platform::Color>(&textColor())) return *plain;
  return platform::Color::black();
}

platform::Color GradientUILabel::topGradientColor() {
  if (!top_) top_ = currentTextColor();
  return *top_;
}

platform::Color GradientUILabel::bottomGradientColor() {
  if (!bottom_) bottom_ = currentTextColor();
  return *bottom_;
}

void GradientUILabel::drawText(platform::GraphicsContext& context, const platform::Rect& rect) {
  const platform::Color top = topGradientColor();
  const platform::Color bottom = bottomGradientColor();
  std::shared_ptr<const platform::Image> gradientImage;
  context.saveGState();
  // An empty rect gets no image, and the text colour then stays as it was.
  if (rect.width() > 0 && rect.height() > 0) {
    platform::ImageContext canvas(rect.size, traitCollection().displayScale);
    platform::LinearGradient gradient;
    gradient.stops.colors = {top, bottom};
    gradient.stops.locations = {0, 1};
    // Equal x values make the gradient run straight down: for a rect 20 points high, from (0.5, 0)
    // to (0.5, 20).
    gradient.start = {0.5, 0};
    gradient.end = {0.5, rect.height()};
    canvas.context().drawLinearGradient(gradient);
    gradientImage = canvas.makeImage();
  }
  context.restoreGState();
  if (gradientImage) setTextColor(platform::PatternColor{gradientImage});
  Label::drawText(context, rect);
}

}  // namespace korvane
