/*
 * Shows attributed text and turns a tap on a link into opening its URL. text_ keeps the text as it
 * was set; displayText() derives the styled copy that drawing, measuring and hit testing all use.
 * A lift-off passes from touchesEnded() to tap(), which finds the link with linkAt(), asks the
 * delegate and calls the application.
 */
#include "platform/ui/text_view.hpp"

#include "platform/graphics/graphics_context.hpp"
#include "platform/graphics/text_layout.hpp"
#include "platform/ui/application.hpp"

namespace platform {

namespace {

// The link colour of the platform when no link attributes are given.
const Color kDefaultLinkColor = Color{0, 0.478, 1, 1};

}  // namespace

TextView::TextView() : TextView(Rect::zero()) {}

TextView::TextView(const Rect& frame) : View(frame) {
  // Only the colour is preset, and setLinkTextAttributes() replaces the whole set, this colour
  // included.
  linkAttributes_.foregroundColor = Paint{kDefaultLinkColor};
}

void TextView::setAttributedText(AttributedString text) {
  text_ = std::move(text);
  setNeedsDisplay();
}

void TextView::setText(const std::string& text) {
  TextAttributes attributes;
  attributes.font = font_;
  // The font and colour are written into the runs here, so a later setFont() or setTextColor()
  // does not restyle this text.
  attributes.foregroundColor = Paint{textColor_};
  setAttributedText(AttributedString(text, attributes));
}

void TextView::setLinkTextAttributes(TextAttributes attributes) {
  linkAttributes_ = std::move(attributes);
  setNeedsDisplay();
}

void TextView::setTextContainerInset(const EdgeInsets& inset) {
  inset_ = inset;
  setNeedsDisplay();
}

std::vector<TextView::Link> TextView::links() const {
  std::vector<Link> found;
  for (const auto& run : text_.runs()) {
    if (run.attributes.link) found.push_back(Link{*run.attributes.link, run.range});
  }
  return found;
}

AttributedString TextView::displayText() const {
  AttributedString shown = text_;
  TextAttributes defaults;
  defaults.font = font_;
  defaults.foregroundColor = Paint{textColor_};
  // Fill in what runs leave open, then lay the link look over the links.
  for (const auto& run : text_.runs()) {
    TextAttributes filled = defaults;
    filled.merge(run.attributes);
    shown.setAttributes(filled, run.range);
  }
  // Added last, so that the link look wins over a colour the run itself carries.
  for (const auto& link : links()) shown.addAttributes(linkAttributes_, link.range);
  return shown;
}

Rect TextView::textRect() const {
  return bounds().inset(inset_);
}

// Lays the text out with the same styling and width as draw(). With any other font or width the
// lines would break elsewhere and the index would belong to another character.
std::optional<TextView::Link> TextView::linkAt(Point point) const {
  if (text_.empty()) return std::nullopt;
  const Rect area = textRect();
  TextLayout layout(displayText());
  layout.setContainerSize(Size{area.width(), kGreatestFiniteMagnitude});
  // The layout starts at the corner of the text area: if that is at (0, 8), a tap at y 20 is
  // looked up at 12.
  const auto hit = layout.characterIndex(Point{point.x - area.minX(), point.y - area.minY()});
  if (!hit.inside || hit.index >= text_.length()) return std::nullopt;
  TextRange range;
  // Also fills range with the extent of the run, which is reported as the link's range.
  const TextAttributes attributes = text_.attributes(hit.index, &range);
  if (!attributes.link) return std::nullopt;
  return Link{*attributes.link, range};
}

bool TextView::tap(Point point) {
  if (!selectable_) return false;
  const auto link = linkAt(point);
  if (!link) return false;
  if (auto d = delegate(); d && !d->shouldInteractWithURL(*this, link->url, link->range)) {
    return false;
  }
  if (!Application::isInstalled()) return false;
  Application::shared().open(link->url);
  return true;
}

void TextView::touchesEnded(const TouchSet& touches, const TouchEvent& event) {
  if (!touches.empty()) tap(touches.front()->location(this));
}

Size TextView::sizeThatFits(Size size) const {
  const double width = size.width - inset_.left - inset_.right;
  // Text wraps at the width left between the insets: 100 less 10 on each side gives 80. If nothing
  // is left, the width is taken as unlimited.
  const Size text = measureText(displayText(), width > 0 ? width : kGreatestFiniteMagnitude);
  return Size{text.width + inset_.left + inset_.right, text.height + inset_.top + inset_.bottom};
}

void TextView::draw(GraphicsContext& context, const Rect& rect) {
  if (text_.empty()) return;
  context.drawText(displayText(), textRect());
}

}  // namespace platform
