#include "platform/ui/text_field.hpp"

#include <functional>

#include "platform/foundation/main_thread.hpp"
#include "platform/graphics/graphics_context.hpp"
#include "platform/graphics/path.hpp"
#include "platform/graphics/text_layout.hpp"
#include "platform/ui/window.hpp"

namespace platform {

namespace {

constexpr double kHorizontalPadding = 7;  // points between the border and the text
const Color kPlaceholderColor = Color::gray(0.7);

// Every text field in the tree under `root`.
void forEachTextField(View& root, const std::function<void(TextField&)>& visit) {
  if (auto* field = dynamic_cast<TextField*>(&root)) visit(*field);
  for (const auto& child : std::vector(root.subviews())) forEachTextField(*child, visit);
}

}  // namespace

TextField::TextField() : TextField(Rect::zero()) {}

TextField::TextField(const Rect& frame) : Control(frame) {}

void TextField::setText(std::string text) {
  text_ = std::move(text);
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

void TextField::setTextColor(Color color) {
  textColor_ = color;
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

bool TextField::becomeFirstResponder() {
  assertMainThread();
  if (editing_) return true;
  if (!isEnabled()) return false;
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
  editing_ = true;
  if (d) d->didBeginEditing(*this);
  sendActions(ControlEvent::editingDidBegin);
  setNeedsDisplay();
  return true;
}

bool TextField::resignFirstResponder() {
  assertMainThread();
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
  std::u16string utf16 = utf16FromUtf8(text_);
  utf16.replace(range.location, range.length, utf16FromUtf8(replacement));
  text_ = utf8FromUtf16(utf16);
  setNeedsDisplay();
  sendActions(ControlEvent::editingChanged);
  return true;
}

bool TextField::insertText(const std::string& text) {
  return replace(TextRange{utf16FromUtf8(text_).size(), 0}, text);
}

bool TextField::deleteBackward() {
  const std::u16string utf16 = utf16FromUtf8(text_);
  if (!editing_ || utf16.empty()) return false;
  std::size_t length = 1;
  const char16_t last = utf16.back();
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

bool TextField::clear() {
  auto d = delegate();
  if (d && !d->shouldClear(*this)) return false;
  text_.clear();
  setNeedsDisplay();
  if (editing_) sendActions(ControlEvent::editingChanged);
  return true;
}

std::string TextField::displayedText() const {
  if (text_.empty()) return placeholder_;
  if (!secure_) return text_;
  std::string bullets;
  for (std::size_t i = 0, n = utf16FromUtf8(text_).size(); i < n; ++i) bullets += "\u2022";
  return bullets;
}

void TextField::endTracking(const Touch& touch) {
  const bool inside = isInsideTrackingArea(touch.location(this));
  Control::endTracking(touch);
  if (inside) becomeFirstResponder();
}

Size TextField::intrinsicContentSize() const {
  const Size text = measureText(displayedText().empty() ? " " : displayedText(), font_);
  return Size{text.width + 2 * kHorizontalPadding, std::max(text.height + 4, 30.0)};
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
      context.fill(Path::roundedRect(b, 5), Paint{Color::white()});
      context.stroke(Path::roundedRect(b.insetBy(0.25, 0.25), 5), Paint{Color::gray(0.8)});
      break;
  }
  const std::string shown = displayedText();
  if (shown.empty()) return;
  TextAttributes attributes;
  attributes.font = font_;
  attributes.foregroundColor = Paint{text_.empty() ? kPlaceholderColor : textColor_};
  ParagraphStyle paragraph;
  paragraph.alignment = alignment_;
  paragraph.lineBreakMode = LineBreakMode::byClipping;
  attributes.paragraphStyle = paragraph;
  const AttributedString text(shown, attributes);
  const double height = measureText(text).height;
  context.saveGState();
  context.clip(b);
  context.drawText(text, Rect::make(kHorizontalPadding, (b.height() - height) / 2,
                                    b.width() - 2 * kHorizontalPadding, height + 1));
  context.restoreGState();
}

}  // namespace platform
