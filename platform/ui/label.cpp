#include "platform/ui/label.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/graphics/graphics_context.hpp"
#include "platform/graphics/one_line_text_size.hpp"
#include "platform/graphics/text_layout.hpp"

namespace platform {

namespace {
constexpr double kDefaultFontSize = 17;  // points: the platform's body text
constexpr std::size_t kRememberedMeasurements = 4;
constexpr double kSmallestFontSize = 1;  // points: where shrinking stops whatever the factor
constexpr double kFitSlack = 0.05;       // points a shrunk line keeps free of its width
constexpr int kFitSteps = 3;             // measurements after the first scaling, at most

/// `text` with every run's font scaled by `factor`.
AttributedString scaled(AttributedString text, double factor) {
  for (const auto& run : text.runs()) {
    if (!run.attributes.font) continue;
    const Font& font = *run.attributes.font;
    TextAttributes smaller;
    smaller.font = font.withSize(std::max(kSmallestFontSize, font.pointSize() * factor));
    text.addAttributes(smaller, run.range);
  }
  return text;
}
}  // namespace

struct Label::DrawnLayout {
  Size size;
  int lines = 0;
  TextLayout layout;
};

Label::Label() : Label(Rect{}) {}

Label::Label(const Rect& frame) : View(frame), font_(Font::fallback(kDefaultFontSize)) {
  setUserInteractionEnabled(false);
}

void Label::displayChanged() {
  drawn_.reset();
  setNeedsDisplay();
}

void Label::textChanged(const AttributedString& previous) {
  displayChanged();
  // Nobody asked the size of the text shown until now (a label in a frame its container sets
  // whatever the text): no layout depends on it, and none is made again.
  if (!sizeAsked_) return;
  // A new value of the same size (a clock's next second) moves nothing: the containers that
  // place the label by its size are not laid out again. Measured here only for a label on
  // screen whose old size was asked for; any other measures when it is next laid out.
  const Size* known = rememberedSize(previous, preferredMaxWidth_);
  if (known != nullptr && !isHidden() && window() != nullptr) {
    const Size before = *known;  // measuring the new text may drop the old entry
    if (before == measure(preferredMaxWidth_)) return;
  }
  sizeAsked_ = false;
  invalidateIntrinsicContentSize();
}

void Label::fontOrLinesChanged() {
  measured_.clear();
  invalidateIntrinsicContentSize();
  displayChanged();
}

void Label::setText(std::string text) {
  if (!attributedByCaller_ && text == text_) return;  // a clock's label is set every second
  const AttributedString previous = std::exchange(attributed_, AttributedString(text));
  text_ = std::move(text);
  attributedByCaller_ = false;
  textChanged(previous);
}

void Label::setAttributedText(AttributedString text) {
  if (attributedByCaller_ && text == attributed_) return;
  const AttributedString previous = std::exchange(attributed_, std::move(text));
  text_ = attributed_.string();
  attributedByCaller_ = true;
  textChanged(previous);
}

void Label::setFont(Font font) {
  if (font == font_) return;
  font_ = std::move(font);
  fontOrLinesChanged();
}

void Label::setTextColor(Paint color) {
  if (!dynamicTextColor_ && color == textColor_) return;
  dynamicTextColor_.reset();
  textColor_ = std::move(color);
  displayChanged();
}

void Label::setTextColor(const DynamicColor& color) {
  if (dynamicTextColor_ == color) return;
  dynamicTextColor_ = color;
  textColor_ = Paint{traitCollection().resolve(color)};
  displayChanged();
}

void Label::traitCollectionDidChange(const TraitCollection& previous) {
  View::traitCollectionDidChange(previous);
  if (dynamicTextColor_) {
    textColor_ = Paint{traitCollection().resolve(*dynamicTextColor_)};
    displayChanged();
  }
}

void Label::setTextAlignment(TextAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  measured_.clear();
  displayChanged();
}

void Label::setNumberOfLines(int lines) {
  lines = lines < 0 ? 0 : lines;
  if (lines == lines_) return;
  lines_ = lines;
  fontOrLinesChanged();
}

void Label::setLineBreakMode(LineBreakMode mode) {
  if (mode == lineBreakMode_) return;
  lineBreakMode_ = mode;
  fontOrLinesChanged();
}

AttributedString Label::displayText() const {
  AttributedString out = attributed_;
  if (out.empty()) return out;
  Paint color = textColor_;
  const bool colorOverridden = !enabled_ || (highlighted_ && highlightedColor_);
  if (highlighted_ && highlightedColor_) color = *highlightedColor_;
  if (!enabled_) color = Color{0.6, 0.6, 0.6, 1};
  if (colorOverridden) {
    TextAttributes overriding;
    overriding.foregroundColor = color;
    out.addAttributes(overriding, TextRange{0, out.length()});
  }
  TextAttributes defaults;
  defaults.font = font_;
  defaults.foregroundColor = std::move(color);
  defaults.paragraphStyle =
      ParagraphStyle{.alignment = alignment_, .lineBreakMode = lineBreakMode_};
  out.addMissingAttributes(defaults);
  return out;
}

void Label::setAdjustsFontSizeToFitWidth(bool adjusts) {
  if (adjusts == adjustsFontSize_) return;
  adjustsFontSize_ = adjusts;
  displayChanged();
}

AttributedString Label::fittedText(double width) const {
  AttributedString text = displayText();
  if (!adjustsFontSize_ || width <= 0 || text.empty()) return text;
  if (lines_ != 1 && text.utf16().find_first_of(u"\n\r\u2028\u2029") != std::u16string::npos) {
    return text;  // lines of its own: they wrap
  }
  const double natural = measureText(text).width;
  if (natural <= width) return text;
  // Glyph advances scale with the font size, so one factor brings the line to the width; the
  // hinting-free layout keeps that within a hair, which further steps take up. The aim stays a
  // little inside the width: the layout places glyphs and wraps in whole Pango units, and a
  // line that only just fits may still wrap there and lose its end to an ellipsis.
  const double aim = width - kFitSlack;
  double factor = aim / natural;
  AttributedString fitted = scaled(text, factor);
  for (int step = 0; step < kFitSteps; ++step) {
    const double after = measureText(fitted).width;
    if (after <= aim) break;
    factor *= aim / after;
    fitted = scaled(text, factor);
  }
  return fitted;
}

TextLayout Label::layoutFor(double width, int lines, double height) const {
  TextLayout layout(fittedText(width));
  layout.setContainerSize(Size{width > 0 ? width : kGreatestFiniteMagnitude, height});
  layout.setMaximumNumberOfLines(lines);
  layout.setLineBreakMode(lineBreakMode_);
  return layout;
}

const TextLayout& Label::drawnLayout(const Rect& bounds, int lines) const {
  if (!drawn_ || drawn_->size != bounds.size || drawn_->lines != lines) {
    ++textLayouts_;
    // Half a point of slack keeps a line that exactly fits the height.
    drawn_ = std::make_shared<DrawnLayout>(
        DrawnLayout{bounds.size, lines, layoutFor(bounds.width(), lines, bounds.height() + 0.5)});
  }
  return drawn_->layout;
}

Rect Label::textRect(const Rect& bounds, int numberOfLines) const {
  if (attributed_.empty()) return Rect{bounds.origin, Size{0, 0}};
  const Size used = drawnLayout(bounds, numberOfLines).size();
  const double height = std::min(used.height, bounds.height());
  return Rect::make(bounds.x(), bounds.y() + (bounds.height() - height) / 2, bounds.width(),
                    height);
}

void Label::drawText(GraphicsContext& context, const Rect& rect) {
  if (attributed_.empty()) return;
  const Rect area = textRect(rect, lines_);
  context.saveGState();
  context.clip(rect);
  drawnLayout(rect, lines_).draw(context, area.origin);
  context.restoreGState();
}

void Label::draw(GraphicsContext& context, const Rect& rect) {
  drawText(context, rect);
}

const Size* Label::rememberedSize(const AttributedString& text, double width) const {
  if (text.empty()) return nullptr;
  if (lines_ == 1) width = 0;
  for (const Measurement& m : measured_) {
    if (m.width == width && m.text == text) return &m.size;
  }
  return nullptr;
}

Size Label::measure(double width) const {
  sizeAsked_ = true;
  if (attributed_.empty()) return Size{0, 0};
  if (const Size* known = rememberedSize(attributed_, width)) return *known;
  if (lines_ == 1) width = 0;
  ++textMeasurements_;
  // Unlimited, the text is one line unless it breaks itself: its runs' sizes add up to it.
  // Only the fonts move glyphs there, so a text whose runs all name a font is measured as it
  // is, without the copy that fills in the label's colours.
  std::optional<Size> oneLine;
  if (width == 0) {
    oneLine = oneLineTextSize(attributed_);
    if (!oneLine) oneLine = oneLineTextSize(displayText());
  }
  const Size used = oneLine ? *oneLine : layoutFor(width, lines_).size();
  if (measured_.size() == kRememberedMeasurements) measured_.pop_back();
  measured_.push_front(
      Measurement{attributed_, width, Size{std::ceil(used.width), std::ceil(used.height)}});
  return measured_.front().size;
}

Size Label::intrinsicContentSize() const {
  return measure(preferredMaxWidth_);
}

Size Label::sizeThatFits(Size size) const {
  return measure(size.width);
}

}  // namespace platform
