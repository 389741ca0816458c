/*
 * Lays out attributed text with Pango, answers questions about its geometry and draws it. The
 * setters only store a value and drop the cached State; the next query or draw rebuilds it through
 * state(), so a series of changes costs one layout. Ranges come in as UTF-16 indexes, pass through
 * the State's index map to the byte offsets Pango uses, and results return as points. Queries on
 * an empty text answer before any layout is built. Drawing goes in layers over that one layout:
 * shadows, then the glyphs in their own colours, then pattern-coloured runs through masks.
 */
#include "platform/graphics/text_layout.hpp"

#include <pango/pangocairo.h>
#include <unicode/ubidi.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "platform/graphics/cairo_handles.hpp"
#include "platform/graphics/graphics_context.hpp"
#include "platform/graphics/paint_source.hpp"
#include "platform/graphics/pango_support.hpp"

namespace platform {

using detail::fromPango;
using detail::toPango;

namespace {

// Infinity, NaN and kGreatestFiniteMagnitude all mean "no limit". Negative values do count as
// limits, so callers clamp them to zero before use.
bool isLimit(double value) {
  return std::isfinite(value) && value < kGreatestFiniteMagnitude;
}

guint16 channel(double value) {
  // Maps 0 to 1 onto Pango's 16-bit range, rounding to the nearest step: 0.5 becomes 32768. Values
  // outside the range are clamped first, or the narrowing cast would wrap them.
  return static_cast<guint16>(std::lround(std::clamp(value, 0.0, 1.0) * 65535));
}

bool truncates(LineBreakMode mode) {
  return mode == LineBreakMode::byTruncatingHead || mode == LineBreakMode::byTruncatingTail ||
         mode == LineBreakMode::byTruncatingMiddle;
}

PangoEllipsizeMode ellipsizeMode(LineBreakMode mode) {
  switch (mode) {
    case LineBreakMode::byTruncatingHead:
      return PANGO_ELLIPSIZE_START;
    case LineBreakMode::byTruncatingMiddle:
      return PANGO_ELLIPSIZE_MIDDLE;
    case LineBreakMode::byTruncatingTail:
      return PANGO_ELLIPSIZE_END;
    default:
      return PANGO_ELLIPSIZE_NONE;
  }
}

const Font& fallbackFont() {
  thread_local const Font font = Font::fallback();
  return font;
}

/// How a pass shows a run: its own colours (nothing), opaque (true) or not at all (false).
using Visibility = std::function<std::optional<bool>(const TextAttributes&)>;

constexpr guint16 kInvisibleAlpha = 1;  // Pango reads 0 as "no alpha"; 1/65535 draws nothing

// Turns the runs into one Pango attribute list whose positions are bytes of the map's UTF-8.
// Fonts, line heights and underlines do not depend on `visibility`, only colour and alpha do, so
// lists built for different passes lay the glyphs out alike.
detail::AttrListHandle buildAttributes(const std::vector<AttributedString::Run>& runs,
                                       const Utf16IndexMap& map, const Visibility& visibility) {
  detail::AttrListHandle list(pango_attr_list_new());
  for (const auto& run : runs) {
    auto start = static_cast<guint>(map.utf8Offset(run.range.location));
    auto end = static_cast<guint>(map.utf8Offset(rangeEnd(run.range)));
    auto insert = [&](PangoAttribute* attribute) {
      attribute->start_index = start;
      attribute->end_index = end;
      // The list takes ownership of the attribute, so nothing here frees it.
      pango_attr_list_insert(list.get(), attribute);
    };
    const TextAttributes& a = run.attributes;
    const Font& font = a.font ? *a.font : fallbackFont();
    if (a.font) insert(pango_attr_font_desc_new(font.description()));
    if (a.paragraphStyle && a.paragraphStyle->minimumLineHeight > 0) {
      // An absolute line height replaces the font's own, so the larger of the two is used; a
      // minimum of 10 with a font line height of 14 must give 14, not squeeze the lines to 10.
      double height = std::max(a.paragraphStyle->minimumLineHeight, font.lineHeight());
      insert(pango_attr_line_height_new_absolute(toPango(height)));
    }
    if (a.underlineStyle && *a.underlineStyle != UnderlineStyle::none) {
      insert(pango_attr_underline_new(*a.underlineStyle == UnderlineStyle::double_
                                          ? PANGO_UNDERLINE_DOUBLE
                                          : PANGO_UNDERLINE_SINGLE));
    }
    std::optional<bool> shown = visibility(a);
    Color color = Color::black();
    guint16 alpha = 0;  // 0: opaque
    if (shown) {
      if (!*shown) alpha = kInvisibleAlpha;
    } else if (a.foregroundColor && std::holds_alternative<Color>(*a.foregroundColor)) {
      color = std::get<Color>(*a.foregroundColor);
      // A fully clear colour comes out of channel() as 0, which would read as opaque here and
      // leave the text drawn solid; raising it to 1 keeps it unseen.
      if (color.alpha < 1) alpha = std::max(kInvisibleAlpha, channel(color.alpha));
    } else if (a.foregroundColor) {
      alpha = kInvisibleAlpha;  // a pattern colour is painted through a mask afterwards
    }
    insert(
        pango_attr_foreground_new(channel(color.red), channel(color.green), channel(color.blue)));
    if (alpha != 0) insert(pango_attr_foreground_alpha_new(alpha));
  }
  return list;
}

// How much of a text can show in a container, so that a text far longer than any screen
// (a name of millions of characters) costs no more to lay out than a screenful. Generous on
// purpose: no readable glyph is narrower than a thirty-second of its font's size (a hair space
// is a twenty-fourth) and no line is shorter than half of it, so whatever is cut would have
// lain beyond the container anyway.
constexpr double kNarrowestAdvanceEm = 1.0 / 32;
constexpr double kShortestLineEm = 0.5;
// What a container without limits lays out at most: several screens of the smallest text.
constexpr std::size_t kMostLaidOutUnits = std::size_t{1} << 14;

// An upper bound on the UTF-16 units worth laying out. With a smallest size of 16 and a container
// of 100 by 40 points, a line holds at most 100 / 0.5 + 1 = 201 units and there are at most 40 / 8
// + 1 = 6 lines, so 1206 units are kept. A line limit, when set, replaces the count taken from the
// height.
std::size_t showableLength(const std::vector<AttributedString::Run>& runs, Size container,
                           int maximumLines) {
  double smallest = fallbackFont().pointSize();
  for (const auto& run : runs) {
    if (run.attributes.font) smallest = std::min(smallest, run.attributes.font->pointSize());
  }
  // Keeps the divisors below above zero when a font reports a tiny or zero size.
  smallest = std::max(smallest, 1.0);
  const auto count = [](double extent, double unit) {
    return static_cast<std::size_t>(std::ceil(extent / unit)) + 1;
  };
  const std::size_t perLine = isLimit(container.width) ? count(std::max(0.0, container.width),
                                                               smallest * kNarrowestAdvanceEm)
                                                       : kMostLaidOutUnits;
  std::size_t lines = kMostLaidOutUnits;
  if (maximumLines > 0) {
    lines = static_cast<std::size_t>(maximumLines);
  } else if (isLimit(container.height)) {
    lines = count(std::max(0.0, container.height), smallest * kShortestLineEm);
  }
  // Compares by division so that the product cannot overflow. `lines` is at least 1 here: a line
  // limit is used only when positive, and count() adds one.
  if (perLine > kMostLaidOutUnits / lines) return kMostLaidOutUnits;
  return perLine * lines;
}

/// The first `length` units of `text`, not splitting a surrogate pair.
std::u16string_view prefix(const std::u16string& text, std::size_t length) {
  if (length >= text.size()) return text;
  // A cut right after a high surrogate would leave half a character, so it moves back one unit and
  // drops the pair whole.
  if (length > 0 && (text[length - 1] & 0xFC00) == 0xD800) --length;
  return std::u16string_view(text).substr(0, length);
}

/// Runs clipped to the first `length` units.
std::vector<AttributedString::Run> clipped(std::vector<AttributedString::Run> runs,
                                           std::size_t length) {
  // Runs starting at or past the cut go first; otherwise the subtraction below would wrap around
  // for them. A run over units 10 to 30 cut at 20 keeps a length of 10.
  std::erase_if(runs,
                [&](const AttributedString::Run& run) { return run.range.location >= length; });
  for (auto& run : runs)
    run.range.length = std::min(rangeEnd(run.range), length) - run.range.location;
  return runs;
}

/// Whether the text's first paragraph runs right to left: its first strong character is, as
/// Pango's automatic direction decides.
bool beginsRightToLeft(std::u16string_view text) {
  // With no separator the search returns npos, the largest size, and the minimum falls back to the
  // whole text.
  const std::size_t end = std::min(text.find_first_of(u"\n\r\u2029"), text.size());
  static_assert(sizeof(UChar) == sizeof(char16_t));
  return ubidi_getBaseDirection(reinterpret_cast<const UChar*>(text.data()),
                                static_cast<int32_t>(end)) == UBIDI_RTL;
}

/// Pango mirrors a left or right alignment for a paragraph that runs right to left (its
/// automatic direction); a label's left and right are the screen's, whatever the script.
PangoAlignment pangoAlignment(TextAlignment alignment, bool rightToLeft) {
  switch (alignment) {
    case TextAlignment::center:
      return PANGO_ALIGN_CENTER;
    case TextAlignment::right:
      return rightToLeft ? PANGO_ALIGN_LEFT : PANGO_ALIGN_RIGHT;
    case TextAlignment::left:
    // Justified text still needs a side, for the lines Pango does not stretch, such as the last of
    // a paragraph.
    case TextAlignment::justified:
      return rightToLeft ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT;
    case TextAlignment::natural:
      break;
  }
  return PANGO_ALIGN_LEFT;  // the paragraph's own start: the right for a right-to-left one
}

// Collects the logical rectangle of each line, top to bottom, in Pango units from the layout's
// origin. The body runs before the first advance because a layout has at least one line, even
// without text.
std::vector<PangoRectangle> lineRects(PangoLayout* layout) {
  std::vector<PangoRectangle> rects;
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  do {
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    rects.push_back(logical);
  } while (pango_layout_iter_next_line(iter));
  pango_layout_iter_free(iter);
  return rects;
}

}  // namespace

// Everything derived from the text and the settings. The map and the runs cover only the part of
// the text given to Pango, so their byte offsets and the layout's agree; a map of the full text
// would reach past the layout's end.
struct TextLayout::State {
  explicit State(std::u16string_view text) : map(text) {}

  Utf16IndexMap map;
  std::vector<AttributedString::Run> runs;
  detail::GObjectHandle<PangoLayout> layout;
  std::vector<PangoRectangle> lines;  // logical rect of every line, Pango units
  int visibleLines = 0;
  bool truncated = false;
  bool cut = false;  // the text runs on past what the container could show

  double visibleBottom() const {
    if (visibleLines == 0) return 0;
    const PangoRectangle& last = lines[static_cast<std::size_t>(visibleLines) - 1];
    return fromPango(last.y + last.height);
  }

  /// A copy of the layout showing only what `visibility` lets through, in opaque black.
  detail::GObjectHandle<PangoLayout> maskLayout(const Visibility& visibility) const {
    // The copy keeps text, width, wrapping and ellipsis, and only the colours change, so its
    // glyphs fall exactly on those of the original.
    detail::GObjectHandle<PangoLayout> copy(pango_layout_copy(layout.get()));
    auto attributes = buildAttributes(runs, map, visibility);
    pango_layout_set_attributes(copy.get(), attributes.get());
    return copy;
  }
};

TextLayout::TextLayout(AttributedString text) : text_(std::move(text)) {}
// Defaulted here rather than in the class because destroying the owned State needs its full
// definition.
TextLayout::~TextLayout() = default;
TextLayout::TextLayout(TextLayout&&) noexcept = default;
TextLayout& TextLayout::operator=(TextLayout&&) noexcept = default;

void TextLayout::setText(AttributedString text) {
  text_ = std::move(text);
  state_.reset();
}

void TextLayout::setContainerSize(Size size) {
  container_ = size;
  state_.reset();
}

void TextLayout::setMaximumNumberOfLines(int lines) {
  // Zero stands for no limit, and negative counts are folded into it.
  maximumLines_ = std::max(0, lines);
  state_.reset();
}

void TextLayout::setLineBreakMode(std::optional<LineBreakMode> mode) {
  lineBreakMode_ = mode;
  state_.reset();
}

// Builds the layout on first use and returns the cached one until a setter drops it. It measures
// all lines first, decides how many may show, and only then asks Pango for an ellipsis if some are
// left out. References into the result die with the next setter call.
TextLayout::State& TextLayout::state() const {
  if (state_) return *state_;
  std::vector<AttributedString::Run> runs = text_.runs();
  const std::u16string_view shown =
      prefix(text_.utf16(), showableLength(runs, container_, maximumLines_));
  auto s = std::make_unique<State>(shown);
  s->runs = clipped(std::move(runs), shown.size());
  s->cut = shown.size() < text_.length();
  ParagraphStyle paragraph;
  // The style at the first character governs the whole layout, including later paragraphs with
  // another style. A line break mode set on the layout itself wins over it.
  if (!text_.empty()) paragraph = text_.attributes(0).paragraphStyle.value_or(ParagraphStyle{});
  LineBreakMode mode = lineBreakMode_.value_or(paragraph.lineBreakMode);

  PangoLayout* layout = pango_layout_new(detail::threadPangoContext());
  s->layout.reset(layout);
  pango_layout_set_font_description(layout, fallbackFont().description());
  pango_layout_set_text(layout, s->map.utf8().data(), static_cast<int>(s->map.utf8().size()));
  // Answering nothing for each run leaves the runs their own colours.
  auto attributes =
      buildAttributes(s->runs, s->map, [](const TextAttributes&) { return std::optional<bool>(); });
  pango_layout_set_attributes(layout, attributes.get());
  pango_layout_set_wrap(
      layout, mode == LineBreakMode::byCharWrapping ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
  // Without a width Pango breaks lines only at paragraph ends. A negative width becomes 0, since
  // Pango reads -1 as no width at all.
  if (isLimit(container_.width))
    pango_layout_set_width(layout, toPango(std::max(0.0, container_.width)));
  pango_layout_set_spacing(layout, toPango(paragraph.lineSpacing));
  pango_layout_set_alignment(layout, pangoAlignment(paragraph.alignment, beginsRightToLeft(shown)));
  if (paragraph.alignment == TextAlignment::justified) pango_layout_set_justify(layout, TRUE);

  s->lines = lineRects(layout);
  int total = static_cast<int>(s->lines.size());
  int visible = total;
  if (maximumLines_ > 0) visible = std::min(visible, maximumLines_);
  if (isLimit(container_.height)) {
    // Counts the leading lines whose bottom lies within the height: with 18-point lines and a
    // height of 40, the bottoms 18 and 36 fit and 54 does not, so two show. The 0.01 allows for
    // the rounding of Pango units when a container was sized from a measured text.
    int fit = 0;
    while (fit < visible) {
      const PangoRectangle& line = s->lines[static_cast<std::size_t>(fit)];
      if (fromPango(line.y + line.height) > container_.height + 0.01) break;
      ++fit;
    }
    visible = std::max(std::min(1, total), fit);  // the first line shows even when cut
  }
  s->visibleLines = visible;
  s->truncated = visible < total || s->cut;
  // Second pass: the height limit makes Pango end the text at the last visible line and put the
  // ellipsis there. The extra quarter of a unit keeps rounding from pushing that line out. Other
  // modes, or a container without a width, keep the full layout, and drawInto clips the rest.
  if (s->truncated && truncates(mode) && isLimit(container_.width)) {
    const PangoRectangle& last = s->lines[static_cast<std::size_t>(visible) - 1];
    pango_layout_set_ellipsize(layout, ellipsizeMode(mode));
    pango_layout_set_height(layout, last.y + last.height + PANGO_SCALE / 4);
    // Ellipsizing changes the lines, so the earlier rectangles no longer hold. Pango keeps at
    // least one line for each paragraph, so there may still be more lines than are visible, or
    // fewer than before.
    s->lines = lineRects(layout);
    s->visibleLines = std::min(visible, static_cast<int>(s->lines.size()));
  }
  state_ = std::move(s);
  return *state_;
}

// Joins the logical rectangles of the visible lines, so the result includes line height and not
// just ink. An empty text gives zero, although Pango would report one line with a height for it.
Rect TextLayout::usedRect() const {
  if (text_.empty()) return Rect::zero();
  const State& s = state();
  std::optional<Rect> used;
  for (int i = 0; i < s.visibleLines; ++i) {
    const PangoRectangle& r = s.lines[static_cast<std::size_t>(i)];
    Rect line = Rect::make(fromPango(r.x), fromPango(r.y), fromPango(r.width), fromPango(r.height));
    used = used ? used->unionWith(line) : line;
  }
  return used.value_or(Rect::zero());
}

int TextLayout::lineCount() const {
  return text_.empty() ? 0 : state().visibleLines;
}

double TextLayout::lastBaseline() const {
  if (text_.empty()) return 0;
  const State& s = state();
  PangoLayoutIter* iter = pango_layout_get_iter(s.layout.get());
  // The iterator starts on the first line, so reaching visible line n takes n - 1 steps.
  for (int line = 1; line < s.visibleLines && pango_layout_iter_next_line(iter); ++line) {
  }
  const int baseline = pango_layout_iter_get_baseline(iter);
  pango_layout_iter_free(iter);
  return fromPango(baseline);
}

TextRange TextLayout::visibleCharacterRange() const {
  if (text_.empty()) return TextRange{};
  const State& s = state();
  PangoLayoutLine* last = pango_layout_get_line_readonly(s.layout.get(), s.visibleLines - 1);
  // Pango gives the line's start and length in bytes of the laid-out UTF-8, so their sum has to go
  // back through the map.
  auto end = static_cast<std::size_t>(last->start_index + last->length);
  return TextRange{0, s.map.utf16Index(end)};
}

bool TextLayout::isTruncated() const {
  if (text_.empty()) return false;
  const State& s = state();
  return s.truncated || pango_layout_is_ellipsized(s.layout.get());
}

// Intersects the range with each visible line and joins the pieces. A range across a line break
// therefore gives one box around its parts on both lines, and parts on hidden lines add nothing.
Rect TextLayout::boundingRect(TextRange range) const {
  if (text_.empty()) return Rect::zero();
  const State& s = state();
  std::size_t from = std::min(range.location, s.map.utf16Length());
  std::size_t to = std::min(rangeEnd(range), s.map.utf16Length());
  auto b0 = static_cast<int>(s.map.utf8Offset(from));
  auto b1 = static_cast<int>(s.map.utf8Offset(to));
  std::optional<Rect> box;
  for (int i = 0; i < s.visibleLines && b0 < b1; ++i) {
    PangoLayoutLine* line = pango_layout_get_line_readonly(s.layout.get(), i);
    int start = std::max(b0, line->start_index);
    int end = std::min(b1, line->start_index + line->length);
    if (start >= end) continue;
    int* ranges = nullptr;
    int count = 0;
    // One stretch of text can occupy several separate spans on a line when left-to-right and
    // right-to-left text mix. Pango allocates the array of start and end pairs, and it must be
    // freed here.
    pango_layout_line_get_x_ranges(line, start, end, &ranges, &count);
    const PangoRectangle& lineRect = s.lines[static_cast<std::size_t>(i)];
    for (int k = 0; k < count; ++k) {
      Rect part =
          Rect::make(fromPango(ranges[2 * k]), fromPango(lineRect.y),
                     fromPango(ranges[2 * k + 1] - ranges[2 * k]), fromPango(lineRect.height));
      box = box ? box->unionWith(part) : part;
    }
    g_free(ranges);
  }
  // An empty range, or one with nothing on a visible line, gives a rectangle of zero width at the
  // caret position of its start.
  if (box) return *box;
  PangoRectangle caret;
  pango_layout_index_to_pos(s.layout.get(), b0, &caret);
  return Rect::make(fromPango(caret.x), fromPango(caret.y), 0, fromPango(caret.height));
}

TextLayout::Hit TextLayout::characterIndex(Point point) const {
  if (text_.empty()) return Hit{};
  const State& s = state();
  double bottom = s.visibleBottom();
  // Points at or below the last visible line are moved just inside it, so that a laid-out but
  // hidden line is not hit: with a bottom of 36, a y of 50 becomes 35.99. Such a hit still names a
  // character but is reported as outside.
  bool clamped = point.y >= bottom;
  double y = clamped ? bottom - 0.01 : point.y;
  int index = 0;
  int trailing = 0;
  bool inside =
      pango_layout_xy_to_index(s.layout.get(), toPango(point.x), toPango(y), &index, &trailing);
  // `trailing` is dropped, so the answer is the character under the point and not the nearest
  // caret position.
  return Hit{s.map.utf16Index(static_cast<std::size_t>(index)), inside && !clamped};
}

void TextLayout::draw(GraphicsContext& context, Point origin) const {
  context.drawText(*this, origin);
}

void TextLayout::drawInto(cairo_t* cr, Point origin) const {
  if (text_.empty()) return;
  const State& s = state();
  cairo_save(cr);
  if (s.visibleLines < static_cast<int>(s.lines.size())) {
    // Lines past the limit are laid out but not shown.
    constexpr double kFar = 1e5;  // points; Cairo's coordinates stop near 8e6 pixels
    // A path left over from the caller would otherwise become part of the clip.
    cairo_new_path(cr);
    // Only the bottom edge is meant to cut: starting kFar above the origin with a height of kFar
    // plus the visible bottom, it ends at the last visible line. With origin.y 10 and a bottom of
    // 36 it ends at 46, while glyphs that overhang the other sides stay whole.
    cairo_rectangle(cr, origin.x - kFar, origin.y - kFar, 2 * kFar, kFar + s.visibleBottom());
    cairo_clip(cr);
  }

  // Shadows under everything, one pass per distinct shadow.
  std::vector<Shadow> shadows;
  std::vector<PatternColor> patterns;
  // Gathers each distinct shadow and pattern once, in order of first use, so that runs sharing one
  // are painted in a single pass.
  for (const auto& run : s.runs) {
    const auto& a = run.attributes;
    if (a.shadow && std::find(shadows.begin(), shadows.end(), *a.shadow) == shadows.end()) {
      shadows.push_back(*a.shadow);
    }
    if (a.foregroundColor && std::holds_alternative<PatternColor>(*a.foregroundColor)) {
      const auto& pattern = std::get<PatternColor>(*a.foregroundColor);
      if (std::find(patterns.begin(), patterns.end(), pattern) == patterns.end()) {
        patterns.push_back(pattern);
      }
    }
  }
  if (!shadows.empty()) {
    PangoRectangle ink;
    // Ink extents rather than logical ones, because glyphs can reach outside their line box. They
    // are relative to the layout, hence the added origin.
    pango_layout_get_extents(s.layout.get(), &ink, nullptr);
    Rect inkRect = Rect::make(origin.x + fromPango(ink.x), origin.y + fromPango(ink.y),
                              fromPango(ink.width), fromPango(ink.height));
    for (const Shadow& shadow : shadows) {
      // Only the runs with this very shadow are opaque in the mask; the others keep their place
      // but draw nothing.
      auto mask = s.maskLayout([&](const TextAttributes& a) {
        return std::optional<bool>(a.shadow && *a.shadow == shadow);
      });
      detail::paintShadow(cr, shadow, inkRect, 1, [&] {
        cairo_move_to(cr, origin.x, origin.y);
        pango_cairo_show_layout(cr, mask.get());
      });
    }
  }

  // Runs with a pattern colour go through this pass too, at an alpha that leaves no mark; the loop
  // below paints them.
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_move_to(cr, origin.x, origin.y);
  pango_cairo_show_layout(cr, s.layout.get());

  // Pattern colours: the runs' glyphs as a mask over the tiled image. The tiles start at the
  // origin of the user space, not at the text.
  for (const PatternColor& pattern : patterns) {
    auto mask = s.maskLayout([&](const TextAttributes& a) {
      return std::optional<bool>(a.foregroundColor && *a.foregroundColor == Paint(pattern));
    });
    // The group records only the glyphs' coverage. Popping it restores the earlier target and
    // returns a pattern owned by the handle, through which the tiles are then painted.
    cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
    cairo_move_to(cr, origin.x, origin.y);
    pango_cairo_show_layout(cr, mask.get());
    detail::PatternHandle group(cairo_pop_group(cr));
    detail::PatternHandle source = detail::makePattern(pattern);
    cairo_set_source(cr, source.get());
    cairo_mask(cr, group.get());
  }
  cairo_restore(cr);
}

Size measureText(const AttributedString& text, double maxWidth) {
  TextLayout layout(text);
  // Only the width constrains the text, so no line is dropped for lack of height.
  layout.setContainerSize(Size{maxWidth, kGreatestFiniteMagnitude});
  return layout.size();
}

Size measureText(std::string_view text, const Font& font) {
  TextAttributes attributes;
  attributes.font = font;
  return measureText(AttributedString(text, attributes));
}

// Unlike measureText, the height counts as well: lines that do not fit are left out of the
// rectangle, except that the first is included even when it is too tall.
Rect boundingRectOfText(const AttributedString& text, Size size) {
  TextLayout layout(text);
  layout.setContainerSize(size);
  return layout.usedRect();
}

}  // namespace platform
