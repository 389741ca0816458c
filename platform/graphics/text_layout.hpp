#pragma once

// TextLayout: lays out an attributed string in a container (a width, a height, a line limit
// and a line-break mode) with Pango, measures it, draws it and maps points to characters.
//
// Invariants:
//  1. Positions are in points with the layout's origin at the top left of the container; the
//     same layout measures identically whatever scale it is drawn at (no hinted metrics).
//  2. Lines wrap by words (by characters for byCharWrapping) when the width is finite. The
//     container's line limit and height decide which lines are visible; when text is cut and the
//     mode truncates, the last visible line ends with an ellipsis, otherwise the lines past the
//     last visible one are neither measured nor drawn.
//  3. Every index given or returned counts UTF-16 units of the attributed string.
//  4. The Pango layout is rebuilt lazily after a setter; reads are cheap until the next change.
//     Not thread-safe: one layout belongs to one thread at a time.
//  5. Only what could show is laid out: the text is cut, before Pango sees it, to the most
//     characters the container's lines could hold (a bounded count when it has no limits), so a
//     text of millions of characters costs what a screenful does. A cut text counts as
//     truncated; ranges past the cut measure as at the end of what was laid out.
// Paragraph alignment, line spacing and the line-break mode come from the paragraph style of
// the first character (Pango lays a whole layout out with one alignment). Left and right are the
// screen's in every script; natural follows the first paragraph's direction.

#include <cairo.h>

#include <memory>
#include <optional>
#include <string_view>

#include "platform/graphics/attributed_string.hpp"
#include "platform/graphics/geometry.hpp"

typedef struct _PangoLayout PangoLayout;

namespace platform {

class GraphicsContext;

class TextLayout {
 public:
  explicit TextLayout(AttributedString text);
  ~TextLayout();
  TextLayout(TextLayout&&) noexcept;
  TextLayout& operator=(TextLayout&&) noexcept;

  const AttributedString& text() const { return text_; }
  void setText(AttributedString text);

  /// The container: kGreatestFiniteMagnitude (or any non-finite value) means "no limit".
  void setContainerSize(Size size);
  Size containerSize() const { return container_; }
  /// 0 means no limit.
  void setMaximumNumberOfLines(int lines);
  int maximumNumberOfLines() const { return maximumLines_; }
  /// Overrides the paragraph style's mode (a label's own line-break mode).
  void setLineBreakMode(std::optional<LineBreakMode> mode);

  /// The rect the visible lines take, in layout coordinates (zero for an empty text).
  Rect usedRect() const;
  Size size() const { return usedRect().size; }
  int lineCount() const;
  /// Distance from the layout's top to the baseline of the last visible line (0 for an empty
  /// text): what a row aligns on when it lines its texts up by their last baselines.
  double lastBaseline() const;
  /// The characters laid out on the visible lines (an ellipsis hides some of the last one's).
  TextRange visibleCharacterRange() const;
  /// True when lines were dropped or a line was shortened with an ellipsis.
  bool isTruncated() const;

  /// The box around the characters of `range`, across lines; an empty range gives the caret
  /// rect at its location (zero width). Characters on dropped lines add nothing.
  Rect boundingRect(TextRange range) const;

  struct Hit {
    std::size_t index = 0;  // UTF-16 index of the character under or nearest to the point
    bool inside = false;    // the point lies on that character
  };
  /// The character under `point`, or the nearest one. Empty text: index 0, not inside.
  Hit characterIndex(Point point) const;

  /// Draws the visible lines with their top left at `origin`, honouring the context's alpha.
  void draw(GraphicsContext& context, Point origin) const;
  /// Draws into a bare Cairo context (full opacity); for the graphics context's own use.
  void drawInto(cairo_t* cr, Point origin) const;

 private:
  struct State;
  State& state() const;

  AttributedString text_;
  Size container_{kGreatestFiniteMagnitude, kGreatestFiniteMagnitude};
  int maximumLines_ = 0;
  std::optional<LineBreakMode> lineBreakMode_;
  mutable std::unique_ptr<State> state_;  // the laid-out lines, rebuilt after a change
};

/// The size the text takes laid out within `maxWidth` (unlimited by default), in points.
Size measureText(const AttributedString& text, double maxWidth = kGreatestFiniteMagnitude);
/// The size a one-line string takes in `font`.
Size measureText(std::string_view text, const Font& font);
/// The rect the text takes in a container of `size` (its used rect).
Rect boundingRectOfText(const AttributedString& text, Size size);

}  // namespace platform
