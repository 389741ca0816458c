#pragma once

// TextView: a block of (attributed) text whose links can be tapped.
//
// Invariants:
//   1. The text is laid out in the bounds less textContainerInset; what is drawn is the text
//      with linkTextAttributes laid over every run that carries a link.
//   2. A tap on a character that carries a link asks the delegate (shouldInteractWithURL; yes
//      by default) and then opens the URL through the installed application. Taps elsewhere, or
//      while the view is not selectable, do nothing.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/attributed_string.hpp"
#include "platform/graphics/font.hpp"
#include "platform/ui/view.hpp"

namespace platform {

class TextView;

class TextViewDelegate {
 public:
  virtual ~TextViewDelegate() = default;
  /// False keeps the URL from being opened.
  virtual bool shouldInteractWithURL(TextView&, const std::string& url, TextRange range) {
    return true;
  }
};

class TextView : public View {
 public:
  TextView();
  explicit TextView(const Rect& frame);

  const AttributedString& attributedText() const { return text_; }
  void setAttributedText(AttributedString text);
  std::string text() const { return text_.string(); }
  /// Plain text in the view's font and colour.
  void setText(const std::string& text);
  const Font& font() const { return font_; }
  void setFont(Font font) {
    font_ = std::move(font);
    setNeedsDisplay();
  }
  const Color& textColor() const { return textColor_; }
  void setTextColor(Color color) {
    textColor_ = color;
    setNeedsDisplay();
  }
  /// Laid over every link run when drawn (colour, underline, ...).
  const TextAttributes& linkTextAttributes() const { return linkAttributes_; }
  void setLinkTextAttributes(TextAttributes attributes);
  const EdgeInsets& textContainerInset() const { return inset_; }
  void setTextContainerInset(const EdgeInsets& inset);
  bool isEditable() const { return editable_; }
  void setEditable(bool editable) { editable_ = editable; }
  bool isSelectable() const { return selectable_; }
  void setSelectable(bool selectable) { selectable_ = selectable; }
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }

  std::shared_ptr<TextViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TextViewDelegate> delegate) { delegate_ = std::move(delegate); }

  struct Link {
    std::string url;
    TextRange range;  // UTF-16 units
  };
  /// Every link run, in text order.
  std::vector<Link> links() const;
  /// The link under a point of the bounds, if any.
  std::optional<Link> linkAt(Point point) const;
  /// What a tap at the point does (invariant 2); true when a URL was opened.
  bool tap(Point point);

  /// The text as drawn (invariant 1).
  AttributedString displayText() const;

  void touchesBegan(const TouchSet& touches, const TouchEvent& event) override {}
  void touchesEnded(const TouchSet& touches, const TouchEvent& event) override;
  Size sizeThatFits(Size size) const override;
  void draw(GraphicsContext& context, const Rect& rect) override;

 private:
  Rect textRect() const;

  AttributedString text_;
  Font font_ = Font::fallback(12);
  Color textColor_ = Color::black();
  TextAttributes linkAttributes_;
  EdgeInsets inset_{8, 0, 8, 0};
  bool editable_ = true;
  bool selectable_ = true;
  bool scrollEnabled_ = true;
  std::weak_ptr<TextViewDelegate> delegate_;
};

}  // namespace platform
