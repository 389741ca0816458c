#pragma once

// AttributedString: a text with attributes over ranges counted in UTF-16 units.
//
// Invariants:
//  1. The runs cover the text exactly: their lengths add up to length(), none is empty, and no
//     two neighbours carry equal attributes (every mutation coalesces). So the run holding an
//     index is also the longest range around it with the same attributes (the effective range).
//  2. An empty text has no runs.
//  3. A range outside the text is a programming error and stops the program.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/color.hpp"
#include "platform/graphics/font.hpp"
#include "platform/graphics/geometry.hpp"
#include "platform/graphics/paint.hpp"
#include "platform/graphics/shadow.hpp"
#include "platform/graphics/text_index.hpp"

namespace platform {

/// `natural` follows the writing direction: left for the left-to-right texts the app shows.
enum class TextAlignment { natural, left, center, right, justified };

enum class LineBreakMode {
  byWordWrapping,
  byCharWrapping,
  byClipping,
  byTruncatingHead,
  byTruncatingTail,
  byTruncatingMiddle
};

struct ParagraphStyle {
  TextAlignment alignment = TextAlignment::natural;
  LineBreakMode lineBreakMode = LineBreakMode::byWordWrapping;
  double lineSpacing = 0;        // points added between lines
  double minimumLineHeight = 0;  // points; 0: no minimum

  bool operator==(const ParagraphStyle&) const = default;
};

/// `thick` is drawn as a single line (Pango has no underline weight).
enum class UnderlineStyle { none, single, thick, double_ };

/// The attributes of a run of text; an unset field means "not given" (defaults apply).
struct TextAttributes {
  std::optional<Font> font;
  std::optional<Paint> foregroundColor;
  std::optional<ParagraphStyle> paragraphStyle;
  std::optional<std::string> link;  // a URL
  std::optional<UnderlineStyle> underlineStyle;
  std::optional<Shadow> shadow;

  /// Sets every field that `other` gives, keeping the rest.
  void merge(const TextAttributes& other);
  bool empty() const;
  bool operator==(const TextAttributes&) const = default;
};

/// Names one attribute, for removal.
enum class TextAttribute { font, foregroundColor, paragraphStyle, link, underlineStyle, shadow };

class AttributedString {
 public:
  struct Run {
    TextRange range;
    TextAttributes attributes;
  };

  AttributedString() = default;
  explicit AttributedString(std::string_view utf8, const TextAttributes& attributes = {});
  explicit AttributedString(std::u16string utf16, const TextAttributes& attributes = {});

  std::string string() const { return utf8FromUtf16(text_); }
  const std::u16string& utf16() const { return text_; }
  std::size_t length() const { return text_.size(); }
  bool empty() const { return text_.empty(); }

  /// The attributes at `index` (< length()); `effectiveRange` gets the longest range around it
  /// with the same attributes.
  TextAttributes attributes(std::size_t index, TextRange* effectiveRange = nullptr) const;
  std::vector<Run> runs() const;
  /// Calls `visit(range, attributes)` for each run in order, copying nothing: for readers that
  /// go over a text's runs many times a second.
  template <typename Visit>
  void forEachRun(Visit&& visit) const {
    std::size_t start = 0;
    for (const Span& span : spans_) {
      visit(TextRange{start, span.length}, span.attributes);
      start += span.length;
    }
  }

  void setAttributes(const TextAttributes& attributes, TextRange range);
  void addAttributes(const TextAttributes& attributes, TextRange range);
  /// The same over several ranges in ascending order, apart from one another (a value text's
  /// numbers): the runs are laid out once, in one allocation of their final size.
  void addAttributes(const TextAttributes& attributes, std::span<const TextRange> ranges);
  /// Gives every run each field of `defaults` that the run does not set itself.
  void addMissingAttributes(const TextAttributes& defaults);
  void removeAttribute(TextAttribute attribute, TextRange range);

  /// Replaces the characters in `range` by `utf8`, which takes the attributes of the first
  /// replaced character, or for an insertion those of the character before it (or after it,
  /// at the start).
  void replaceCharacters(TextRange range, std::string_view utf8);
  /// Replaces the characters in `range` by `replacement` with its own attributes.
  void replaceCharacters(TextRange range, const AttributedString& replacement);
  /// Every character replaced by those of `utf16`, a text of the same length; the runs keep
  /// their places and attributes (a clock's next value in the styling of the last).
  void replaceAllCharacters(std::u16string utf16);
  void append(const AttributedString& other);
  AttributedString substring(TextRange range) const;

  bool operator==(const AttributedString&) const = default;

 private:
  struct Span {
    std::size_t length;
    TextAttributes attributes;
    bool operator==(const Span&) const = default;
  };

  void check(TextRange range) const;
  /// Makes a run boundary at `position`; returns the index of the run that starts there.
  std::size_t splitAt(std::size_t position);
  void coalesce();
  template <typename Change>
  void changeRuns(TextRange range, Change change);
  /// Calls `piece(spanIndex, length, inRange)` for each piece of the text that lies in one run
  /// and wholly in or out of `ranges` (ascending, apart, none empty), in order.
  template <typename Piece>
  void forEachPiece(std::span<const TextRange> ranges, Piece&& piece) const;

  std::u16string text_;
  std::vector<Span> spans_;
};

}  // namespace platform
