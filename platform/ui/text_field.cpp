/*
 * Edits and draws one line of text, stored as UTF-8 in text_. insertText() and deleteBackward() go
 * through replace(), which asks the delegate, edits in UTF-16 units and then sends the control
 * event, while setText() writes text_ directly. becomeFirstResponder() and resignFirstResponder()
 * switch editing_, on which keyboard input, truncation and the caret depend. draw() and
 * caretRect() both take the line from shownLine(), which lays it out afresh on each call.
 */
#include "platform/ui/text_field.hpp"

#include <algorithm>
#include <functional>

#include "platform/foundation/main_thread.hpp"
#include "platform/graphics/graphics_context.hpp"
#include "platform/graphics/path.hpp"
#include "platform/graphics/text_layout.hpp"
#include "platform/ui/window.hpp"

namespace platform {

namespace {

constexpr double kHorizontalPadding = 7;  // points between the border and the text
constexpr double kCaretWidth = 2;         // points
const Color kPlaceholderColor = Color::gray(0.7);

// Every text field in the tree under `root`.
void forEachTextField(View& root, const std::function<void(TextField&)>& visit) {
  if (auto* field = dynamic_cast<TextField*>(&root)) visit(*field);
  // Walks a copy of the list, because visiting a field can run delegate code that adds or removes
  // subviews.
  for (const auto& child : std::vector(root.subviews())) forEachTextField(*child, visit);
}

}  // namespace

TextField::TextField() : TextField(Rect::zero()) {}

TextField::TextField(const Rect& frame) : Control(frame) {}

void TextField::setText(std::string text) {
  text_ = std::move(text);
  userEdit_ = false;  // invariant 5
  setNeedsDisplay();
}

void TextField::setPlaceholder(std::string placeholder) {
  placeholder_ = std::move(placeholder);
  setNeedsDisplay();
}

void TextField::setFont(Font font) {
  font_ = std::move(font);
  setNeedsDisplay();
}

Color TextField::textColor() const {
  return traitCollection().resolve(textColor_);
}

void TextField::setTextColor(Color color) {
  setTextColor(DynamicColor{color, color});
}

void TextField::setTextColor(const DynamicColor& color) {
  textColor_ = color;
  setNeedsDisplay();
}

void TextField::traitCollectionDidChange(const TraitCollection& previous) {
  Control::traitCollectionDidChange(previous);
  // textColor() is resolved against the traits at drawing time, so a new appearance needs only a
  // redraw.
  setNeedsDisplay();
}

void TextField::setTextAlignment(TextAlignment alignment) {
  alignment_ = alignment;
  setNeedsDisplay();
}

void TextField::setBorderStyle(TextBorderStyle style) {
  borderStyle_ = style;
  setNeedsDisplay();
}

void TextField::setSecureTextEntry(bool secure) {
  secure_ = secure;
  setNeedsDisplay();
}

// Asks in a fixed order: the field must be enabled, then its own delegate must agree, then the
// window's other editing fields must give up. Only after that does editing_ change, so a refusal
// leaves this field idle with no event sent.
bool TextField::becomeFirstResponder() {
  assertMainThread();
  if (editing_) return true;
  if (!isEnabled()) return false;
  // delegate_ is weak; this strong reference keeps the delegate alive through both callbacks.
  auto d = delegate();
  if (d && !d->shouldBeginEditing(*this)) return false;
  if (Window* w = window()) {
    bool othersResigned = true;
    forEachTextField(*w, [&](TextField& other) {
      if (&other != this && other.isEditing() && !other.resignFirstResponder()) {
        othersResigned = false;
      }
    });
    if (!othersResigned) return false;
  }
  // Set before the callbacks, so that isEditing() is already true for the delegate and the action
  // targets.
  editing_ = true;
  userEdit_ = true;  // invariant 5
  if (d) d->didBeginEditing(*this);
  sendActions(ControlEvent::editingDidBegin);
  setNeedsDisplay();
  return true;
}

bool TextField::resignFirstResponder() {
  assertMainThread();
  // An idle field counts as resigned, and its delegate is not asked.
  if (!editing_) return true;
  auto d = delegate();
  if (d && !d->shouldEndEditing(*this)) return false;
  editing_ = false;
  if (d) d->didEndEditing(*this);
  sendActions(ControlEvent::editingDidEnd);
  setNeedsDisplay();
  return true;
}

bool TextField::replace(TextRange range, const std::string& replacement) {
  if (!editing_) return false;
  auto d = delegate();
  if (d && !d->shouldChangeCharacters(*this, range, replacement)) return false;
  // Ranges count UTF-16 units but text_ is UTF-8, hence the conversion both ways. range.location
  // must not lie past the end of the text, or std::u16string::replace throws; a length that runs
  // past the end is cut short.
  std::u16string utf16 = utf16FromUtf8(text_);
  utf16.replace(range.location, range.length, utf16FromUtf8(replacement));
  text_ = utf8FromUtf16(utf16);
  setNeedsDisplay();
  sendActions(ControlEvent::editingChanged);
  return true;
}

bool TextField::insertText(const std::string& text) {
  // An empty range at the end makes this an append. For "aé" the range is {2, 0}, although the
  // text takes three bytes.
  return replace(TextRange{utf16FromUtf8(text_).size(), 0}, text);
}

bool TextField::deleteBackward() {
  const std::u16string utf16 = utf16FromUtf8(text_);
  if (!editing_ || utf16.empty()) return false;
  std::size_t length = 1;
  const char16_t last = utf16.back();
  // For "a" followed by U+1F600 there are three units and the last is a low surrogate, so the
  // range is {1, 2}. Removing one unit would leave half a character behind.
  if (last >= 0xDC00 && last <= 0xDFFF && utf16.size() >= 2) length = 2;  // a surrogate pair
  return replace(TextRange{utf16.size() - length, length}, "");
}

bool TextField::pressReturn() {
  if (!editing_) return false;
  auto d = delegate();
  if (d && !d->shouldReturn(*this)) return false;
  sendActions(ControlEvent::primaryActionTriggered);
  return true;
}

// Works on an idle field too, but editing changed is sent only while editing. The emptied text
// counts as a user edit, so takeUserEdit() hands on an empty string rather than none.
bool TextField::clear() {
  auto d = delegate();
  if (d && !d->shouldClear(*this)) return false;
  text_.clear();
  userEdit_ = true;
  setNeedsDisplay();
  if (editing_) sendActions(ControlEvent::editingChanged);
  return true;
}

std::optional<std::string> TextField::takeUserEdit() {
  if (!userEdit_) return std::nullopt;
  userEdit_ = false;
  return text_;
}

std::string TextField::displayedText() const {
  // Tested before secure_, so the placeholder of a secure field stays readable.
  if (text_.empty()) return placeholder_;
  if (!secure_) return text_;
  std::string bullets;
  for (std::size_t i = 0, n = utf16FromUtf8(text_).size(); i < n; ++i) bullets += "\u2022";
  return bullets;
}

void TextField::endTracking(const Touch& touch) {
  // Read before the base class ends the tracking. A finger that lifts outside the tracking area
  // does not start editing.
  const bool inside = isInsideTrackingArea(touch.location(this));
  Control::endTracking(touch);
  if (inside) becomeFirstResponder();
}

Size TextField::intrinsicContentSize() const {
  // An empty string is measured as a space, so that the height is still that of a line. A text of
  // 40 by 20 points gives 54 by 30: 7 points of padding on each side, and 24 raised to the minimum
  // of 30.
  const Size text = measureText(displayedText().empty() ? " " : displayedText(), font_);
  return Size{text.width + 2 * kHorizontalPadding, std::max(text.height + 4, 30.0)};
}

Rect TextField::textArea() const {
  const Rect b = bounds();
  // The width stops at zero: a field 10 points wide would otherwise give -4.
  return Rect::make(b.minX() + kHorizontalPadding, b.minY(),
                    std::max(0.0, b.width() - 2 * kHorizontalPadding), b.height());
}

// With an empty text the layout holds the placeholder, whose end is not where typing begins, so
// the position comes from the alignment alone. In an area 100 points wide that is 50 for centre,
// 98 for right and 0 for the rest. Otherwise it is the left edge of the empty range after the last
// character.
double TextField::caretX(const TextLayout& layout) const {
  if (text_.empty()) {  // the placeholder shows; the caret stands where typing begins
    const double width = textArea().width();
    switch (alignment_) {
      case TextAlignment::center:
        return width / 2;
      case TextAlignment::right:
        return width - kCaretWidth;
      case TextAlignment::natural:
      case TextAlignment::left:
      case TextAlignment::justified:
        break;
    }
    return 0;
  }
  return layout.boundingRect(TextRange{layout.text().length(), 0}).minX();
}

TextField::ShownLine TextField::shownLine() const {
  TextAttributes attributes;
  attributes.font = font_;
  attributes.foregroundColor = Paint{text_.empty() ? kPlaceholderColor : textColor()};
  ParagraphStyle paragraph;
  paragraph.alignment = alignment_;
  // An ellipsis would hide the end of the text, where the caret stands, so an editing field clips
  // instead.
  paragraph.lineBreakMode = editing_ ? LineBreakMode::byClipping : LineBreakMode::byTruncatingTail;
  attributes.paragraphStyle = paragraph;
  const Rect area = textArea();
  TextLayout layout(AttributedString(displayedText(), attributes));
  layout.setMaximumNumberOfLines(1);
  // Without a width the whole text lies on one line: that line either fits the area, where it
  // is aligned, or it is scrolled to the caret (editing) or cut with an ellipsis.
  const bool fits = layout.size().width <= area.width();
  double x = area.minX();
  if (fits || !editing_) {
    // Giving the layout a width is what lets alignment and truncation take effect. The scrolled
    // case leaves it unset, so that the line keeps its full length.
    layout.setContainerSize(Size{area.width(), kGreatestFiniteMagnitude});
  } else {
    const double caret = caretX(layout);
    if (caret + kCaretWidth > area.width()) {
      // Shifts the line left until the caret touches the right edge. With an area from 7 to 107
      // and a caret at 130, x becomes 7 - 32 = -25 and the caret is drawn from 105 to 107.
      x -= caret + kCaretWidth - area.width();
    } else if (caret < 0) {
      x -= caret;
    }
  }
  // With neither text nor placeholder, a space supplies the line height used for centring.
  const double height =
      layout.text().empty() ? measureText(" ", font_).height : layout.size().height;
  return ShownLine{std::move(layout), Point{x, (bounds().height() - height) / 2}};
}

std::optional<Rect> TextField::caretRect() const {
  if (!editing_) return std::nullopt;
  const ShownLine line = shownLine();
  const Rect area = textArea();
  // The upper bound is raised to at least minX, since std::clamp needs its bounds in order and the
  // area can be narrower than the caret.
  const double x = std::clamp(line.origin.x + caretX(line.layout), area.minX(),
                              std::max(area.minX(), area.maxX() - kCaretWidth));
  const double height = measureText(" ", font_).height;
  return Rect::make(x, (bounds().height() - height) / 2, kCaretWidth, height);
}

void TextField::draw(GraphicsContext& context, const Rect& rect) {
  const Rect b = bounds();
  switch (borderStyle_) {
    case TextBorderStyle::none:
      break;
    case TextBorderStyle::line:
    case TextBorderStyle::bezel:
      context.strokeRect(b.insetBy(0.5, 0.5), Paint{Color::black()});
      break;
    case TextBorderStyle::roundedRect:
      context.fill(Path::roundedRect(b, 5), Paint{roundedRectFill});
      context.stroke(Path::roundedRect(b.insetBy(0.25, 0.25), 5), Paint{Color::gray(0.8)});
      break;
  }
  const ShownLine line = shownLine();
  context.saveGState();
  // A scrolled line starts left of the area, so the clip keeps it out of the padding and off the
  // border. It is undone by restoreGState().
  context.clip(textArea());
  if (!line.layout.text().empty()) context.drawText(line.layout, line.origin);
  if (const auto caret = caretRect()) context.fillRect(*caret, Paint{textColor()});
  context.restoreGState();
}

}  // namespace platform
