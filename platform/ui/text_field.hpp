#pragma once

// TextField: one line of editable text.
//
// States: idle --becomeFirstResponder (or a tap)--> editing --resignFirstResponder--> idle.
// Invariants:
//   1. Only an editing field takes keyboard input (insertText, deleteBackward, pressReturn);
//      at most one field of a window edits at a time: beginning to edit ends the other's edit.
//   2. Every change the keyboard makes is asked of the delegate first (shouldChangeCharacters,
//      with the range in UTF-16 units and the replacement) and, when done, sends editing
//      changed. setText() from code asks no one and sends nothing.
//   3. The caret is always at the end of the text (the app never places it elsewhere).
//   4. The text is drawn on one line, never wrapped: while editing it scrolls so that the caret
//      (drawn in the text colour) stays in view; otherwise a text too long for the field ends
//      with an ellipsis.
//   5. The field holds a user edit from the moment it begins editing until its text is next set
//      from code or the edit is taken (takeUserEdit): a text the app filled in, or none at all,
//      is never handed on as what the user typed.

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/attributed_string.hpp"
#include "platform/graphics/color.hpp"
#include "platform/graphics/font.hpp"
#include "platform/graphics/text_layout.hpp"
#include "platform/ui/control.hpp"

namespace platform {

class TextField;

class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  virtual bool shouldBeginEditing(TextField&) { return true; }
  virtual void didBeginEditing(TextField&) {}
  virtual bool shouldEndEditing(TextField&) { return true; }
  virtual void didEndEditing(TextField&) {}
  /// `range` in UTF-16 units of the current text.
  virtual bool shouldChangeCharacters(TextField&, TextRange range, const std::string& replacement) {
    return true;
  }
  virtual bool shouldClear(TextField&) { return true; }
  virtual bool shouldReturn(TextField&) { return true; }
};

enum class TextBorderStyle { none, line, bezel, roundedRect };
enum class KeyboardType { defaultType, numberPad, decimalPad, emailAddress, url };
enum class ReturnKeyType { defaultKey, done, go, next, search };
enum class TextFieldViewMode { never, whileEditing, unlessEditing, always };

class TextField : public Control {
 public:
  /// What the rounded-rect border style fills the field with, in either appearance.
  static constexpr Color roundedRectFill = Color::white();

  TextField();
  explicit TextField(const Rect& frame);

  const std::string& text() const { return text_; }
  void setText(std::string text);
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string placeholder);
  const Font& font() const { return font_; }
  void setFont(Font font);
  /// The text colour in the field's appearance.
  Color textColor() const;
  void setTextColor(Color color);
  /// A colour per appearance, resolved whenever the field is drawn.
  void setTextColor(const DynamicColor& color);
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment);
  TextBorderStyle borderStyle() const { return borderStyle_; }
  void setBorderStyle(TextBorderStyle style);
  KeyboardType keyboardType() const { return keyboardType_; }
  void setKeyboardType(KeyboardType type) { keyboardType_ = type; }
  ReturnKeyType returnKeyType() const { return returnKeyType_; }
  void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
  bool isSecureTextEntry() const { return secure_; }
  void setSecureTextEntry(bool secure);
  TextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
  void setClearButtonMode(TextFieldViewMode mode) { clearButtonMode_ = mode; }

  std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }

  // --- editing ---
  bool isEditing() const { return editing_; }
  bool isFirstResponder() const { return editing_; }
  /// Starts editing when the field is enabled and the delegate agrees.
  bool becomeFirstResponder();
  /// Ends editing when the delegate agrees; true when the field no longer edits.
  bool resignFirstResponder();

  // --- the keyboard (the host or a test types through these) ---
  /// Types `text` at the caret; false when not editing or the delegate refused.
  bool insertText(const std::string& text);
  /// Deletes the character before the caret.
  bool deleteBackward();
  /// The return key: asks shouldReturn, then sends primary action triggered.
  bool pressReturn();
  /// The clear button: asks shouldClear, then empties the text.
  bool clear();

  /// The text when the user began editing since it was last set from code or taken, and
  /// none otherwise (invariant 5); taking it ends the held edit, so it is handed on once.
  std::optional<std::string> takeUserEdit();
  bool hasUserEdit() const { return userEdit_; }

  /// What is drawn: the text (bullets when secure), or the placeholder when empty.
  std::string displayedText() const;

  /// The one line as drawn (invariant 4): its layout and the top left of the layout in the
  /// field's bounds, scrolled to the caret while editing.
  struct ShownLine {
    TextLayout layout;
    Point origin;
  };
  ShownLine shownLine() const;
  /// Where the caret is drawn while editing (bounds coordinates); none when not editing.
  std::optional<Rect> caretRect() const;

  void endTracking(const Touch& touch) override;
  Size intrinsicContentSize() const override;
  void draw(GraphicsContext& context, const Rect& rect) override;
  void traitCollectionDidChange(const TraitCollection& previous) override;

 private:
  bool replace(TextRange range, const std::string& replacement);
  /// The area the line is drawn in: the bounds less the horizontal padding.
  Rect textArea() const;
  /// The caret's x in layout coordinates of `line`'s layout.
  double caretX(const TextLayout& layout) const;

  std::string text_;
  std::string placeholder_;
  Font font_ = Font::fallback(17);
  DynamicColor textColor_{Color::black(), Color::black()};
  TextAlignment alignment_ = TextAlignment::natural;
  TextBorderStyle borderStyle_ = TextBorderStyle::none;
  KeyboardType keyboardType_ = KeyboardType::defaultType;
  ReturnKeyType returnKeyType_ = ReturnKeyType::defaultKey;
  bool secure_ = false;
  TextFieldViewMode clearButtonMode_ = TextFieldViewMode::never;
  std::weak_ptr<TextFieldDelegate> delegate_;
  bool editing_ = false;
  bool userEdit_ = false;  // invariant 5
};

}  // namespace platform
