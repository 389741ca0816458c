/*
 * Shows text whose mentions, hashtags, URLs and custom patterns are coloured and react to taps.
 * Setters pass their value to the base label, and those that affect content or styling then run
 * rebuildTextStorage, which finds the elements, styles them and hands the result to layout_.
 * Drawing and hit testing both use layout_, so they agree on where characters stand. A touch on an
 * element makes it selected_, and lifting the finger passes it to a handler or the delegate. While
 * customizing_ is true, rebuilds are skipped.
 */
#include "app/kit/active_label.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "app/kit/kit_assets.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/graphics/graphics_context.hpp"

namespace korvane {

namespace {

constexpr double kDefaultLineHeightFactor = 1.14;  // of the font size, without a minimum given

// Whether a text makes a URL: printable ASCII without the characters a URL may not hold bare.
bool makesURL(std::string_view text) {
  if (text.empty()) return false;
  constexpr std::string_view kForbidden = "\"<>\\^`{|}";
  return std::all_of(text.begin(), text.end(), [&](char c) {
    const auto u = static_cast<unsigned char>(c);
    // Both bounds are exclusive, so a space (0x20) fails, and so do the UTF-8 bytes of a letter
    // such as ü, which are 0x80 or higher.
    return u > 0x20 && u < 0x7F && kForbidden.find(c) == std::string_view::npos;
  });
}

}  // namespace

ActiveLabel::ActiveLabel(const platform::Rect& frame) : platform::Label(frame) {
  customizing_ = false;
  configureTextSystem();
}

void ActiveLabel::configureTextSystem() {
  // Pango adds no padding at the line ends, so the container's padding is already 0.
  layout_.setLineBreakMode(lineBreakMode());
  layout_.setMaximumNumberOfLines(numberOfLines());
  setUserInteractionEnabled(true);
}

void ActiveLabel::awakeFromNib() {
  platform::Label::awakeFromNib();
  rebuildTextStorage(Elements::reparsed);
}

// --- text and look ---

void ActiveLabel::setText(std::string text) {
  // The base label takes the value first, because the rebuild reads it back through
  // attributedText().
  platform::Label::setText(std::move(text));
  rebuildTextStorage(Elements::reparsed);
}

void ActiveLabel::setAttributedText(platform::AttributedString text) {
  platform::Label::setAttributedText(std::move(text));
  rebuildTextStorage(Elements::reparsed);
}

void ActiveLabel::setFont(platform::Font font) {
  platform::Label::setFont(std::move(font));
  // The characters stay the same, so the element ranges found earlier still fit and only the
  // styling is redone.
  rebuildTextStorage(Elements::kept);
}

void ActiveLabel::setTextColor(platform::Paint color) {
  platform::Label::setTextColor(std::move(color));
  rebuildTextStorage(Elements::kept);
}

void ActiveLabel::setTextAlignment(platform::TextAlignment alignment) {
  platform::Label::setTextAlignment(alignment);
  rebuildTextStorage(Elements::kept);
}

void ActiveLabel::setNumberOfLines(int lines) {
  platform::Label::setNumberOfLines(lines);
  layout_.setMaximumNumberOfLines(numberOfLines());
}

void ActiveLabel::setLineBreakMode(platform::LineBreakMode mode) {
  platform::Label::setLineBreakMode(mode);
  // This mode reaches the layout only; the paragraph style written into the text uses word
  // wrapping whatever is set here.
  layout_.setLineBreakMode(mode);
}

std::optional<platform::Font> ActiveLabel::highlightFont() const {
  if (!highlightFontName_ || !highlightFontSize_) return std::nullopt;
  return appFontIfPresent(*highlightFontName_, *highlightFontSize_);
}

// --- handlers ---

void ActiveLabel::onCustomTap(const ActiveType& type, TextHandler handler) {
  customTapHandlers_[type] = std::move(handler);
}

void ActiveLabel::removeTapHandler(const ActiveType& type) {
  switch (type.kind()) {
    case ActiveType::Kind::mention:
      mentionTapHandler_ = nullptr;
      break;
    case ActiveType::Kind::hashtag:
      hashtagTapHandler_ = nullptr;
      break;
    case ActiveType::Kind::url:
      urlTapHandler_ = nullptr;
      break;
    case ActiveType::Kind::custom:
      // The entry is erased, not emptied, because deliverTap calls whatever is stored for the type
      // and turns to the delegate only when there is no entry.
      customTapHandlers_.erase(type);
      break;
  }
}

void ActiveLabel::setMentionFilter(std::function<bool(const std::string&)> predicate) {
  mentionFilter_ = std::move(predicate);
  rebuildTextStorage(Elements::reparsed);
}

void ActiveLabel::setHashtagFilter(std::function<bool(const std::string&)> predicate) {
  hashtagFilter_ = std::move(predicate);
  rebuildTextStorage(Elements::reparsed);
}

ActiveLabel& ActiveLabel::batchUpdate(const std::function<void(ActiveLabel&)>& block) {
  // Setters called in the block skip their rebuild and one follows at the end, so changing font,
  // colour and text costs one rebuild instead of three.
  customizing_ = true;
  block(*this);
  customizing_ = false;
  rebuildTextStorage(Elements::reparsed);
  return *this;
}

// --- rebuilding ---

void ActiveLabel::rebuildTextStorage(Elements elements) {
  if (customizing_) return;
  // Empty text ends here, since the styling steps read the attributes of character 0. The old
  // elements are dropped too, so that no range points into text that is gone.
  if (attributedText().empty()) {
    resetActiveElements();
    textStorage_ = platform::AttributedString();
    layout_.setText(textStorage_);
    setNeedsDisplay();
    return;
  }
  platform::AttributedString copy = applyParagraphStyle(attributedText());
  if (elements == Elements::reparsed) {
    resetActiveElements();
    const std::u16string shown = extractActiveElements(copy);
    // The replacement has to come before applyLinkAttributes, because the element ranges count
    // positions in the text with its URLs already shortened.
    if (shown != copy.utf16()) {
      copy.replaceCharacters({0, copy.length()}, platform::utf8FromUtf16(shown));
    }
  }
  applyLinkAttributes(copy);
  textStorage_ = copy;
  layout_.setText(textStorage_);
  // With the flag set, an override of this class reached from the base setter cannot start another
  // rebuild.
  customizing_ = true;
  platform::Label::setText(copy.string());
  customizing_ = false;
  setNeedsDisplay();
}

void ActiveLabel::resetActiveElements() {
  // The selection holds a range of the old text, so it goes too. Types keep their place with an
  // empty list, which preserves the order in which later loops visit them.
  selected_.reset();
  for (auto& [type, entries] : activeElements_) entries.clear();
}

// Appends an empty list for an unknown type, so types stand in the order they were first asked
// for.
std::vector<ActiveElementEntry>& ActiveLabel::entriesOf(const ActiveType& type) {
  for (auto& [known, entries] : activeElements_) {
    if (known == type) return entries;
  }
  return activeElements_.emplace_back(type, std::vector<ActiveElementEntry>{}).second;
}

platform::AttributedString ActiveLabel::applyParagraphStyle(
    const platform::AttributedString& text) const {
  platform::AttributedString copy = text;
  platform::TextRange first;
  const platform::TextAttributes attributes = copy.attributes(0, &first);
  platform::ParagraphStyle style = attributes.paragraphStyle.value_or(platform::ParagraphStyle{});
  style.lineBreakMode = platform::LineBreakMode::byWordWrapping;
  style.alignment = textAlignment();
  style.lineSpacing = lineSpacing_;
  // Zero or a negative minimum means the default: a 20-point font gets 20 * 1.14 = 22.8 points.
  style.minimumLineHeight =
      minimumLineHeight_ > 0 ? minimumLineHeight_ : font().pointSize() * kDefaultLineHeightFactor;
  platform::TextAttributes paragraph;
  paragraph.paragraphStyle = style;
  copy.addAttributes(paragraph, first);
  return copy;
}

std::u16string ActiveLabel::extractActiveElements(const platform::AttributedString& text) {
  std::u16string current = text.utf16();
  const auto whole = [&] { return platform::TextRange{0, current.size()}; };
  // URLs come first whatever their place in enabledTypes, because shortening them moves the text
  // behind them. If a URL loses 10 characters, a hashtag after it at position 50 ends up at 40,
  // and the loop below has to find it there.
  if (std::find(enabledTypes.begin(), enabledTypes.end(), ActiveType::url()) !=
      enabledTypes.end()) {
    auto [entries, shown] = ActivePatternParser::urlElements(current, whole(), urlMaximumLength);
    entriesOf(ActiveType::url()) = std::move(entries);
    current = std::move(shown);
  }
  for (const auto& type : enabledTypes) {
    switch (type.kind()) {
      case ActiveType::Kind::url:
        break;
      case ActiveType::Kind::mention:
        entriesOf(type) =
            ActivePatternParser::markerElements(type, current, whole(), mentionFilter_);
        break;
      case ActiveType::Kind::hashtag:
        entriesOf(type) =
            ActivePatternParser::markerElements(type, current, whole(), hashtagFilter_);
        break;
      case ActiveType::Kind::custom:
        entriesOf(type) = ActivePatternParser::patternElements(type, current, whole(), 1, nullptr);
        break;
    }
  }
  return current;
}

platform::Color ActiveLabel::colorFor(const ActiveType& type, ElementLook look) const {
  const bool selected = look == ElementLook::selected;
  switch (type.kind()) {
    case ActiveType::Kind::mention:
      return selected ? mentionSelected_.value_or(mentionColor_) : mentionColor_;
    case ActiveType::Kind::hashtag:
      return selected ? hashtagSelected_.value_or(hashtagColor_) : hashtagColor_;
    case ActiveType::Kind::url:
      return selected ? urlSelected_.value_or(urlColor_) : urlColor_;
    case ActiveType::Kind::custom:
      break;
  }
  // A custom type tries its selected colour, then its normal one, then the default.
  if (selected) {
    if (auto it = customSelected_.find(type); it != customSelected_.end()) return it->second;
  }
  if (auto it = customColor_.find(type); it != customColor_.end()) return it->second;
  return defaultCustomColor;
}

void ActiveLabel::applyLinkAttributes(platform::AttributedString& text) const {
  platform::TextRange first;
  platform::TextAttributes attributes = text.attributes(0, &first);
  // Font and colour go onto the first run before its attributes are read again, so the elements
  // start from a set that holds them and the paragraph style.
  attributes.font = font();
  attributes.foregroundColor = textColor();
  text.addAttributes(attributes, first);
  // One dictionary carries over from type to type, as the label always did.
  attributes = text.attributes(0);
  const auto highlight = highlightFont();
  for (const auto& [type, entries] : activeElements_) {
    attributes.foregroundColor = colorFor(type, ElementLook::normal);
    if (highlight) attributes.font = *highlight;
    if (configureLinkAttribute) attributes = configureLinkAttribute(type, attributes, false);
    for (const auto& entry : entries) text.setAttributes(attributes, entry.range);
  }
}

void ActiveLabel::applySelectionAttributes(ElementLook look) {
  // Repaints the selected element in the storage and the layout. It reads selected_, so callers
  // restore the normal look before they reset or replace the selection.
  if (!selected_ || textStorage_.empty()) return;
  const bool selected = look == ElementLook::selected;
  platform::TextAttributes attributes = textStorage_.attributes(0);
  attributes.foregroundColor = colorFor(selected_->type, look);
  if (const auto highlight = highlightFont()) attributes.font = *highlight;
  if (configureLinkAttribute) {
    attributes = configureLinkAttribute(selected_->type, attributes, selected);
  }
  textStorage_.addAttributes(attributes, selected_->range);
  layout_.setText(textStorage_);
  setNeedsDisplay();
}

// --- layout, drawing and touches ---

void ActiveLabel::fitContainer(const platform::Rect& rect) {
  // The size has to be set before usedRect() is read, since wrapping decides the height. Text 40
  // high in a rect of 60 moves down by 10; text 70 high would give -5, which becomes 0.
  layout_.setContainerSize(rect.size);
  // Drawing and hit testing share the same correction: never moved up when the text is taller.
  heightCorrection_ = std::max(0.0, (rect.height() - layout_.usedRect().height()) / 2);
}

platform::Size ActiveLabel::intrinsicContentSize() const {
  // A separate layout is measured, so the container size that drawing and hit testing use stays as
  // it is. A result of 101.2 by 19.3 becomes 102 by 20.
  platform::TextLayout measure(textStorage_);
  measure.setContainerSize(
      {platform::Label::intrinsicContentSize().width, platform::kGreatestFiniteMagnitude});
  measure.setMaximumNumberOfLines(numberOfLines());
  measure.setLineBreakMode(lineBreakMode());
  const platform::Size used = measure.size();
  return {std::ceil(used.width), std::ceil(used.height)};
}

void ActiveLabel::drawText(platform::GraphicsContext& context, const platform::Rect& rect) {
  fitContainer(rect);
  if (textStorage_.empty()) return;
  layout_.draw(context, {rect.x(), rect.y() + heightCorrection_});
}

std::optional<ActiveElementEntry> ActiveLabel::elementAtPoint(platform::Point point) {
  if (textStorage_.empty()) return std::nullopt;
  fitContainer(bounds());
  // Drawing moves the text down by this amount, so the point moves up: with a correction of 10, a
  // touch at y 25 lies at 15 in the text.
  const platform::Point inText{point.x, point.y - heightCorrection_};
  if (!layout_.boundingRect({0, textStorage_.length()}).contains(inText)) return std::nullopt;
  const std::size_t index = layout_.characterIndex(inText).index;
  // For an element at 5 with length 4, indexes 5 to 9 match. Where two elements touch or overlap,
  // the one visited first wins.
  for (const auto& [type, entries] : activeElements_) {
    for (const auto& entry : entries) {
      // The index just past the end still counts: a finger a little beyond the last glyph.
      if (entry.range.location <= index && index <= platform::rangeEnd(entry.range)) return entry;
    }
  }
  return std::nullopt;
}

bool ActiveLabel::handleTouch(const platform::Touch& touch) {
  const platform::Point location = touch.location(this);
  switch (touch.phase()) {
    case platform::TouchPhase::began:
    case platform::TouchPhase::moved: {
      const auto entry = elementAtPoint(location);
      // Off the elements, the highlight is removed and the touch is left to the base label.
      // Sliding back onto one selects it again, as moved runs the same code as began.
      if (!entry) {
        applySelectionAttributes(ElementLook::normal);
        selected_.reset();
        return false;
      }
      // Nothing is repainted while the finger stays on one element. On a change the old element
      // gets its normal look first, because applySelectionAttributes works on whatever selected_
      // holds.
      if (!selected_ || selected_->range != entry->range) {
        applySelectionAttributes(ElementLook::normal);
        selected_ = entry;
        applySelectionAttributes(ElementLook::selected);
      }
      return true;
    }
    case platform::TouchPhase::ended: {
      // The tap goes to the element that began or moved last selected; the lifting point is not
      // looked up again.
      if (!selected_) return false;
      deliverTap(*selected_);
      // The weak reference keeps the waiting block from prolonging the label's life.
      std::weak_ptr<platform::View> weak = weak_from_this();
      platform::RunLoop::main().asyncAfter(deselectionDelay, [weak] {
        auto view = weak.lock();
        if (!view) return;
        auto& self = static_cast<ActiveLabel&>(*view);
        self.applySelectionAttributes(ElementLook::normal);
        self.selected_.reset();
      });
      return true;
    }
    case platform::TouchPhase::cancelled:
      applySelectionAttributes(ElementLook::normal);
      selected_.reset();
      return false;
    case platform::TouchPhase::stationary:
      break;
  }
  return false;
}

void ActiveLabel::deliverTap(const ActiveElementEntry& entry) {
  const std::string& text = entry.element.text;
  // The strong reference keeps the delegate alive during the call. A registered handler takes the
  // tap alone; with neither handler nor delegate the tap is dropped.
  auto target = delegate.lock();
  switch (entry.type.kind()) {
    case ActiveType::Kind::mention:
      if (mentionTapHandler_) {
        mentionTapHandler_(text);
      } else if (target) {
        target->activeLabelDidTap(text, ActiveType::mention());
      }
      return;
    case ActiveType::Kind::hashtag:
      if (hashtagTapHandler_) {
        hashtagTapHandler_(text);
      } else if (target) {
        target->activeLabelDidTap(text, ActiveType::hashtag());
      }
      return;
    case ActiveType::Kind::url:
      dispatchURLTap(text);
      return;
    case ActiveType::Kind::custom:
      if (auto it = customTapHandlers_.find(entry.type); it != customTapHandlers_.end()) {
        it->second(text);
      } else if (target) {
        target->activeLabelDidTap(text, entry.type);
      }
      return;
  }
}

void ActiveLabel::dispatchURLTap(const std::string& text) {
  // A text that makesURL rejects goes to the delegate even when a handler is set.
  if (urlTapHandler_ && makesURL(text)) {
    urlTapHandler_(text);
  } else if (auto target = delegate.lock()) {
    target->activeLabelDidTap(text, ActiveType::url());
  }
}

void ActiveLabel::touchesBegan(const platform::TouchSet& touches,
                               const platform::TouchEvent& event) {
  if (touches.empty()) return;
  // Only the first touch of the set is examined, and the base label gets the event when no element
  // took it.
  if (!handleTouch(*touches.front())) platform::Label::touchesBegan(touches, event);
}

void ActiveLabel::touchesMoved(const platform::TouchSet& touches,
                               const platform::TouchEvent& event) {
  if (touches.empty()) return;
  if (!handleTouch(*touches.front())) platform::Label::touchesMoved(touches, event);
}

void ActiveLabel::touchesEnded(const platform::TouchSet& touches,
                               const platform::TouchEvent& event) {
  if (touches.empty()) return;
  if (!handleTouch(*touches.front())) platform::Label::touchesEnded(touches, event);
}

void ActiveLabel::touchesCancelled(const platform::TouchSet& touches,
                                   const platform::TouchEvent& event) {
  // The result is ignored, because the base label hears of a cancellation in either case.
  if (!touches.empty()) handleTouch(*touches.front());
  platform::Label::touchesCancelled(touches, event);
}

}  // namespace korvane
