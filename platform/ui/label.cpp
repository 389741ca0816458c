#include "platform/ui/label.hpp"

#include <cmath>

#include "platform/graphics/graphics_context.hpp"
#include "platform/graphics/text_layout.hpp"

namespace platform {

namespace {
constexpr double kDefaultFontSize = 17;  // points: the platform's body text
}

Label::Label() : Label(Rect{}) {}

Label::Label(const Rect& frame) : View(frame), font_(Font::fallback(kDefaultFontSize)) {
  setUserInteractionEnabled(false);
}

void Label::textChanged() {
  measured_.reset();
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

void Label::setText(std::string text) {
  if (!attributedByCaller_ && text == text_) return;  // a clock's label is set every second
  text_ = std::move(text);
  attributed_ = AttributedString(text_);
  attributedByCaller_ = false;
  textChanged();
}

void Label::setAttributedText(AttributedString text) {
  attributed_ = std::move(text);
  text_ = attributed_.string();
  attributedByCaller_ = true;
  textChanged();
}

void Label::setFont(Font font) {
  font_ = std::move(font);
  textChanged();
}

void Label::setTextColor(Paint color) {
  dynamicTextColor_.reset();
  textColor_ = std::move(color);
  setNeedsDisplay();
}

void Label::setTextColor(const DynamicColor& color) {
  dynamicTextColor_ = color;
  textColor_ = Paint{traitCollection().resolve(color)};
  setNeedsDisplay();
}

void Label::traitCollectionDidChange(const TraitCollection& previous) {
  View::traitCollectionDidChange(previous);
  if (dynamicTextColor_) {
    textColor_ = Paint{traitCollection().resolve(*dynamicTextColor_)};
    setNeedsDisplay();
  }
}

void Label::setTextAlignment(TextAlignment alignment) {
  alignment_ = alignment;
  measured_.reset();
  setNeedsDisplay();
}

void Label::setNumberOfLines(int lines) {
  lines_ = lines < 0 ? 0 : lines;
  textChanged();
}

void Label::setLineBreakMode(LineBreakMode mode) {
  lineBreakMode_ = mode;
  textChanged();
}

AttributedString Label::displayText() const {
  AttributedString out = attributed_;
  if (out.empty()) return out;
  Paint color = textColor_;
  if (highlighted_ && highlightedColor_) color = *highlightedColor_;
  if (!enabled_) color = Color{0.6, 0.6, 0.6, 1};
  ParagraphStyle paragraph;
  paragraph.alignment = alignment_;
  paragraph.lineBreakMode = lineBreakMode_;
  for (const auto& run : attributed_.runs()) {
    TextAttributes fill;
    if (!run.attributes.font) fill.font = font_;
    if (!run.attributes.foregroundColor || !enabled_ || (highlighted_ && highlightedColor_)) {
      fill.foregroundColor = color;
    }
    if (!run.attributes.paragraphStyle) fill.paragraphStyle = paragraph;
    if (!fill.empty()) out.addAttributes(fill, run.range);
  }
  return out;
}

TextLayout Label::layoutFor(double width, int lines, double height) const {
  TextLayout layout(displayText());
  layout.setContainerSize(Size{width > 0 ? width : kGreatestFiniteMagnitude, height});
  layout.setMaximumNumberOfLines(lines);
  layout.setLineBreakMode(lineBreakMode_);
  return layout;
}

Rect Label::textRect(const Rect& bounds, int numberOfLines) const {
  if (attributed_.empty()) return Rect{bounds.origin, Size{0, 0}};
  // Half a point of slack keeps a line that exactly fits the height.
  TextLayout layout = layoutFor(bounds.width(), numberOfLines, bounds.height() + 0.5);
  const Size used = layout.size();
  const double height = std::min(used.height, bounds.height());
  return Rect::make(bounds.x(), bounds.y() + (bounds.height() - height) / 2, bounds.width(),
                    height);
}

void Label::drawText(GraphicsContext& context, const Rect& rect) {
  if (attributed_.empty()) return;
  const Rect area = textRect(rect, lines_);
  TextLayout layout = layoutFor(rect.width(), lines_, rect.height() + 0.5);
  context.saveGState();
  context.clip(rect);
  layout.draw(context, area.origin);
  context.restoreGState();
}

void Label::draw(GraphicsContext& context, const Rect& rect) {
  drawText(context, rect);
}

Size Label::measure(double width) const {
  if (attributed_.empty()) return Size{0, 0};
  if (lines_ == 1) width = 0;
  // Stack views and layout passes ask again and again for the same text.
  if (measured_ && measured_->width == width) return measured_->size;
  const Size used = layoutFor(width, lines_).size();
  measured_ = Measurement{width, Size{std::ceil(used.width), std::ceil(used.height)}};
  return measured_->size;
}

Size Label::intrinsicContentSize() const {
  return measure(preferredMaxWidth_);
}

Size Label::sizeThatFits(Size size) const {
  return measure(size.width);
}

}  // namespace platform
