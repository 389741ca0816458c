/*
 * Builds text attributes and line styles, measures text and draws it placed by an anchor. The
 * anchor is a fraction of the text's box, so 0.5 puts the box's middle on the point. The drawText
 * overload that takes an alignment turns it into an anchor and hands over to the other, which does
 * the logging, layout and painting.
 */
#include "platform/charts/view/chart_context.hpp"

#include <numbers>

#include "platform/graphics/text_layout.hpp"

namespace platform::charts {

TextAttributes chartTextAttributes(const Font& font, const Color& color,
                                   std::optional<TextAlignment> alignment) {
  TextAttributes attributes;
  attributes.font = font;
  attributes.foregroundColor = color;
  if (alignment) {
    ParagraphStyle paragraph;
    paragraph.alignment = *alignment;
    attributes.paragraphStyle = paragraph;
  }
  return attributes;
}

StrokeStyle chartLineStyle(double width, std::vector<double> dashes) {
  StrokeStyle style;
  style.lineWidth = width;
  style.dashes = std::move(dashes);
  return style;
}

Size chartTextSize(std::string_view text, const TextAttributes& attributes) {
  if (text.empty()) return Size{};
  return measureText(AttributedString(text, attributes));
}

// A 40 by 10 box anchored at (0.5, 1) on point (100, 50) has its origin at (80, 40).
Point anchoredOrigin(Point point, Point anchor, Size size) {
  return Point{point.x - size.width * anchor.x, point.y - size.height * anchor.y};
}

void ChartContext::drawText(std::string_view text, Point point, Point anchor, double angleDegrees,
                            const TextAttributes& attributes, double maxWidth) {
  // Recording comes before the empty check, so empty texts reach the log although nothing is
  // painted. The record does not include maxWidth.
  if (log_ != nullptr) {
    log_->record(ChartTextDraw{std::string(text), point, anchor, angleDegrees, attributes});
  }
  if (text.empty()) return;
  TextLayout layout{AttributedString(text, attributes)};
  // A maxWidth of zero or less leaves the layout's container size as it is.
  if (maxWidth > 0) layout.setContainerSize(Size{maxWidth, kGreatestFiniteMagnitude});
  // The box is the used rect, which a centred paragraph in a wrapping width moves right.
  const Rect used = layout.usedRect();
  const auto origin = [&](Point at) {
    const Point box = anchoredOrigin(at, anchor, used.size);
    return Point{box.x - used.x(), box.y - used.y()};
  };
  if (angleDegrees == 0) {
    layout.draw(graphics_, origin(point));
    return;
  }
  // Moving the origin to the point before rotating makes the text turn about that point, which is
  // why it is then placed from (0, 0). Restoring the state keeps the rotation from later drawing.
  graphics_.saveGState();
  graphics_.translate(point.x, point.y);
  graphics_.rotate(angleDegrees * std::numbers::pi / 180);
  layout.draw(graphics_, origin(Point{}));
  graphics_.restoreGState();
}

void ChartContext::drawText(std::string_view text, Point point, TextAlignment alignment,
                            const TextAttributes& attributes) {
  // Alignment here chooses which part of the box sits on the point and sets no paragraph style.
  // Anything but center or right keeps the box's origin side there.
  double anchorX = 0;
  if (alignment == TextAlignment::center) anchorX = 0.5;
  if (alignment == TextAlignment::right) anchorX = 1;
  drawText(text, point, Point{anchorX, 0}, 0, attributes);
}

}  // namespace platform::charts
