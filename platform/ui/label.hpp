#pragma once

// Label: one or more lines of read-only text.
//
// Invariants:
//   1. text() is always the plain string of attributedText(); setting one replaces the other.
//   2. Runs of an attributed text without a font or colour take the label's font and text
//      colour when drawn; without a paragraph style they take its alignment.
//   3. The text is laid out in the bounds' width, limited to numberOfLines (0: no limit), and
//      centred vertically, as labels are.
//   4. The layout drawn is kept until what is drawn or the bounds' size changes: a label that
//      only moves (a card scrolled, a frame set to the same size) lays nothing out again.
//   5. A new text asks the containers to lay out again only when they may have placed the
//      label by its size: the size of the text it replaces was asked, and differs from the new
//      one's.
//   6. A label that adjusts its font size to fit its width draws a one-line text (one limited
//      to one line, or one without line breaks of its own) too wide for it with every font
//      scaled down alike until it fits (down to a 1-point font); its intrinsic size stays that
//      of the unscaled text.

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/attributed_string.hpp"
#include "platform/graphics/font.hpp"
#include "platform/graphics/paint.hpp"
#include "platform/ui/view.hpp"

namespace platform {

class TextLayout;

class Label : public View {
 public:
  Label();
  explicit Label(const Rect& frame);

  const std::string& text() const { return text_; }
  void setText(std::string text);
  const AttributedString& attributedText() const { return attributed_; }
  void setAttributedText(AttributedString text);

  const Font& font() const { return font_; }
  void setFont(Font font);
  /// A plain colour or a pattern colour.
  const Paint& textColor() const { return textColor_; }
  void setTextColor(Paint color);
  /// A colour per appearance, resolved now and whenever the label's appearance changes.
  void setTextColor(const DynamicColor& color);
  void traitCollectionDidChange(const TraitCollection& previous) override;
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment);
  int numberOfLines() const { return lines_; }
  void setNumberOfLines(int lines);
  LineBreakMode lineBreakMode() const { return lineBreakMode_; }
  void setLineBreakMode(LineBreakMode mode);
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    displayChanged();
  }
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted) {
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    displayChanged();
  }
  const std::optional<Paint>& highlightedTextColor() const { return highlightedColor_; }
  void setHighlightedTextColor(std::optional<Paint> color) {
    highlightedColor_ = std::move(color);
    displayChanged();
  }
  /// Invariant 6. Off by default.
  bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
  void setAdjustsFontSizeToFitWidth(bool adjusts);
  /// The text with the label's defaults filled in, scaled as it is drawn in `width` (invariant 6).
  AttributedString fittedText(double width) const;

  /// The width at which intrinsicContentSize wraps multi-line text (0: unlimited).
  double preferredMaxLayoutWidth() const { return preferredMaxWidth_; }
  void setPreferredMaxLayoutWidth(double width) { preferredMaxWidth_ = width; }

  /// The text with the label's defaults filled in (invariant 2): what is drawn.
  AttributedString displayText() const;
  /// Where the text sits within `bounds` given a line limit (0: none).
  virtual Rect textRect(const Rect& bounds, int numberOfLines) const;
  /// Draws the text within `rect`; override to change how (the default centres vertically).
  virtual void drawText(GraphicsContext& context, const Rect& rect);

  Size intrinsicContentSize() const override;
  Size sizeThatFits(Size size) const override;
  void draw(GraphicsContext& context, const Rect& rect) override;

  /// How many times the label has worked out the size of a text (from its runs or by laying it
  /// out): what its cache of sizes saves, counted so that tests can see it.
  std::size_t textMeasurements() const { return textMeasurements_; }
  /// How many times the label has laid its text out to place or draw it, counted so that tests
  /// can see what the kept layout saves (invariant 4).
  std::size_t textLayouts() const { return textLayouts_; }

 private:
  /// What is drawn changed: the kept layout goes, and the label is drawn again.
  void displayChanged();
  /// The layout of the text in `bounds` with `lines`, kept for the next call with the same.
  const TextLayout& drawnLayout(const Rect& bounds, int lines) const;
  void textChanged(const AttributedString& previous);
  /// Forgets every size measured: the font or the line rules changed.
  void fontOrLinesChanged();
  const Size* rememberedSize(const AttributedString& text, double width) const;
  /// The text's size when wrapped at `width` (0: unlimited), rounded up to whole points.
  Size measure(double width) const;
  TextLayout layoutFor(double width, int lines, double height = kGreatestFiniteMagnitude) const;

  std::string text_;
  AttributedString attributed_;
  bool attributedByCaller_ = false;  // set through setAttributedText: keep its attributes
  Font font_;
  Paint textColor_ = Color::black();
  std::optional<DynamicColor> dynamicTextColor_;
  std::optional<Paint> highlightedColor_;
  TextAlignment alignment_ = TextAlignment::natural;
  int lines_ = 1;
  LineBreakMode lineBreakMode_ = LineBreakMode::byTruncatingTail;
  bool enabled_ = true;
  bool highlighted_ = false;
  double preferredMaxWidth_ = 0;
  bool adjustsFontSize_ = false;
  struct Measurement {
    AttributedString text;
    double width = 0;
    Size size;
  };
  // The latest sizes measured, newest first: a value shown every second often comes back (a
  // speed, a clock's minutes), and stack views ask for the same text again and again.
  mutable std::deque<Measurement> measured_;
  mutable std::size_t textMeasurements_ = 0;
  mutable bool sizeAsked_ = false;  // the size of the text shown was asked since it was set
  struct DrawnLayout;
  mutable std::shared_ptr<DrawnLayout> drawn_;  // none until drawn, and after each change
  mutable std::size_t textLayouts_ = 0;
};

}  // namespace platform
