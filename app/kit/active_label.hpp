#pragma once

// ActiveLabel: a label that finds mentions, hashtags, web addresses and caller-defined patterns
// in its text, colours them, highlights the one under the finger and reports a tap on it.
//
// It lays its text out itself (textStorage() in a TextLayout whose container follows the
// label), so a touch point maps to a character.
// States of the selection: none -> an entry (a touch begins or moves onto an element) ->
// another entry (the finger moves onto it) -> none (the finger leaves every element, the touch
// is cancelled, 0.25 s after it ends on the main run loop, or at any re-parse).
// Invariants:
//   1. While customizing (construction, batchUpdate, the rebuild's own write-back) nothing is
//      rebuilt; batchUpdate ends with one rebuild with re-parse.
//   2. textStorage() is the label's text with shortened web addresses, the paragraph style on
//      its first run and the link colours over every entry's range; entries' ranges address it.
//   3. Text changes re-parse; colour, spacing and font changes rebuild without re-parsing;
//      enabledTypes and urlMaximumLength take effect at the next re-parse.
// Setters of the base label are hidden here (not virtual there): call them on an ActiveLabel.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/kit/active_pattern_parser.hpp"
#include "app/kit/active_type.hpp"
#include "platform/graphics/attributed_string.hpp"
#include "platform/graphics/text_layout.hpp"
#include "platform/ui/gesture_recognizer.hpp"
#include "platform/ui/label.hpp"

namespace korvane {

class ActiveLabelDelegate {
 public:
  virtual ~ActiveLabelDelegate() = default;
  virtual void activeLabelDidTap(const std::string& text, const ActiveType& type) = 0;
};

class ActiveLabel : public platform::Label, public platform::GestureRecognizerDelegate {
 public:
  using ColorMap = std::unordered_map<ActiveType, platform::Color, ActiveTypeHash>;
  using TextHandler = std::function<void(const std::string&)>;
  using ConfigureLinkAttribute = std::function<platform::TextAttributes(
      const ActiveType&, const platform::TextAttributes&, bool isSelected)>;
  /// Seconds after a tap ends before its element returns to its normal colour.
  static constexpr double deselectionDelay = 0.25;

  explicit ActiveLabel(const platform::Rect& frame = {});
  /// After loading from an interface file: rebuild with re-parse.
  void awakeFromNib() override;

  // --- text and the base label's look (hide the base setters) ---
  void setText(std::string text);
  void setAttributedText(platform::AttributedString text);
  void setFont(platform::Font font);
  void setTextColor(platform::Paint color);
  void setTextAlignment(platform::TextAlignment alignment);
  void setNumberOfLines(int lines);
  void setLineBreakMode(platform::LineBreakMode mode);

  // --- configuration ---
  std::weak_ptr<ActiveLabelDelegate> delegate;
  std::vector<ActiveType> enabledTypes{ActiveType::mention(), ActiveType::hashtag(),
                                       ActiveType::url()};
  std::optional<int> urlMaximumLength;  // characters; none: never shortened
  ConfigureLinkAttribute configureLinkAttribute;

  const platform::Color& mentionColor() const { return mentionColor_; }
  void setMentionColor(platform::Color color) { restyle(mentionColor_, color); }
  const std::optional<platform::Color>& mentionSelectedColor() const { return mentionSelected_; }
  void setMentionSelectedColor(std::optional<platform::Color> c) { restyle(mentionSelected_, c); }
  const platform::Color& hashtagColor() const { return hashtagColor_; }
  void setHashtagColor(platform::Color color) { restyle(hashtagColor_, color); }
  const std::optional<platform::Color>& hashtagSelectedColor() const { return hashtagSelected_; }
  void setHashtagSelectedColor(std::optional<platform::Color> c) { restyle(hashtagSelected_, c); }
  const platform::Color& URLColor() const { return urlColor_; }
  void setURLColor(platform::Color color) { restyle(urlColor_, color); }
  const std::optional<platform::Color>& URLSelectedColor() const { return urlSelected_; }
  void setURLSelectedColor(std::optional<platform::Color> c) { restyle(urlSelected_, c); }
  const ColorMap& customColor() const { return customColor_; }
  void setCustomColor(ColorMap colors) { restyle(customColor_, std::move(colors)); }
  const ColorMap& customSelectedColor() const { return customSelected_; }
  void setCustomSelectedColor(ColorMap colors) { restyle(customSelected_, std::move(colors)); }
  double lineSpacing() const { return lineSpacing_; }
  void setLineSpacing(double points) { restyle(lineSpacing_, points); }
  double minimumLineHeight() const { return minimumLineHeight_; }
  void setMinimumLineHeight(double points) { restyle(minimumLineHeight_, points); }
  const std::optional<std::string>& highlightFontName() const { return highlightFontName_; }
  void setHighlightFontName(std::optional<std::string> n) { restyle(highlightFontName_, n); }
  std::optional<double> highlightFontSize() const { return highlightFontSize_; }
  void setHighlightFontSize(std::optional<double> points) { restyle(highlightFontSize_, points); }
  /// The named font at the size, when both are set and the font is packaged.
  std::optional<platform::Font> highlightFont() const;
  platform::Color defaultCustomColor = platform::Color::black();

  // --- handlers ---
  void onMentionTap(TextHandler handler) { mentionTapHandler_ = std::move(handler); }
  void onHashtagTap(TextHandler handler) { hashtagTapHandler_ = std::move(handler); }
  /// Takes the URL text of a tapped web address that makes a URL.
  void onURLTap(TextHandler handler) { urlTapHandler_ = std::move(handler); }
  void onCustomTap(const ActiveType& type, TextHandler handler);
  void removeTapHandler(const ActiveType& type);
  void setMentionFilter(std::function<bool(const std::string&)> predicate);
  void setHashtagFilter(std::function<bool(const std::string&)> predicate);
  /// Applies a group of settings with one rebuild (invariant 1); returns the label.
  ActiveLabel& batchUpdate(const std::function<void(ActiveLabel&)>& block);

  // --- state, for the owner and tests ---
  const platform::AttributedString& textStorage() const { return textStorage_; }
  const std::optional<ActiveElementEntry>& selectedElement() const { return selected_; }
  /// The entries per type, in the order the types were first parsed.
  const std::vector<std::pair<ActiveType, std::vector<ActiveElementEntry>>>& activeElements()
      const {
    return activeElements_;
  }
  double heightCorrection() const { return heightCorrection_; }
  /// The entry under a point in the label's coordinates, if any.
  std::optional<ActiveElementEntry> elementAtPoint(platform::Point point);
  /// Answers whether the base label must not see the touch.
  bool handleTouch(const platform::Touch& touch);

  // --- the base label's overrides ---
  platform::Size intrinsicContentSize() const override;
  void drawText(platform::GraphicsContext& context, const platform::Rect& rect) override;
  void touchesBegan(const platform::TouchSet& touches, const platform::TouchEvent& event) override;
  void touchesMoved(const platform::TouchSet& touches, const platform::TouchEvent& event) override;
  void touchesEnded(const platform::TouchSet& touches, const platform::TouchEvent& event) override;
  void touchesCancelled(const platform::TouchSet& touches,
                        const platform::TouchEvent& event) override;

  // --- as a gesture recognizer's delegate: never in the way of other recognizers ---
  bool shouldRecognizeSimultaneously(platform::GestureRecognizer&,
                                     platform::GestureRecognizer&) override {
    return true;
  }
  bool shouldRequireFailure(platform::GestureRecognizer&, platform::GestureRecognizer&) override {
    return true;
  }
  bool shouldBeRequiredToFail(platform::GestureRecognizer&, platform::GestureRecognizer&) override {
    return true;
  }

 private:
  /// Whether a rebuild finds the active elements in the text again or only restyles them.
  enum class Elements : bool { kept, reparsed };
  /// How an element is drawn.
  enum class ElementLook : bool { normal, selected };

  template <typename T, typename U>
  void restyle(T& field, U&& value) {
    field = std::forward<U>(value);
    rebuildTextStorage(Elements::kept);
  }
  void configureTextSystem();
  void rebuildTextStorage(Elements elements);
  void resetActiveElements();
  void applyLinkAttributes(platform::AttributedString& text) const;
  std::u16string extractActiveElements(const platform::AttributedString& text);
  platform::AttributedString applyParagraphStyle(const platform::AttributedString& text) const;
  void applySelectionAttributes(ElementLook look);
  platform::Color colorFor(const ActiveType& type, ElementLook look) const;
  void dispatchURLTap(const std::string& text);
  void deliverTap(const ActiveElementEntry& entry);
  std::vector<ActiveElementEntry>& entriesOf(const ActiveType& type);
  /// Fits the text container to `rect` and works out the vertical centring.
  void fitContainer(const platform::Rect& rect);

  platform::Color mentionColor_{0, 122 / 255.0, 1, 1};  // the platform's blue
  std::optional<platform::Color> mentionSelected_;
  platform::Color hashtagColor_{0, 122 / 255.0, 1, 1};
  std::optional<platform::Color> hashtagSelected_;
  platform::Color urlColor_{0, 122 / 255.0, 1, 1};
  std::optional<platform::Color> urlSelected_;
  ColorMap customColor_;
  ColorMap customSelected_;
  double lineSpacing_ = 0;        // points
  double minimumLineHeight_ = 0;  // points; 0: 1.14 times the font size
  std::optional<std::string> highlightFontName_;
  std::optional<double> highlightFontSize_;  // points
  bool customizing_ = true;
  TextHandler mentionTapHandler_;
  TextHandler hashtagTapHandler_;
  TextHandler urlTapHandler_;
  std::unordered_map<ActiveType, TextHandler, ActiveTypeHash> customTapHandlers_;
  ActivePatternParser::Filter mentionFilter_;
  ActivePatternParser::Filter hashtagFilter_;
  std::optional<ActiveElementEntry> selected_;
  double heightCorrection_ = 0;  // points the text is moved down to sit centred
  platform::AttributedString textStorage_;
  platform::TextLayout layout_{platform::AttributedString()};
  std::vector<std::pair<ActiveType, std::vector<ActiveElementEntry>>> activeElements_;
};

}  // namespace korvane
