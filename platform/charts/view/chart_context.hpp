#pragma once

// ChartContext: what a chart's renderers draw on. It wraps the graphics context and, when a
// test switches it on, a draw log that records every text the chart draws (text, point, anchor,
// attributes), so label rules can be checked without reading pixels.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/attributed_string.hpp"
#include "platform/graphics/geometry.hpp"
#include "platform/graphics/graphics_context.hpp"
#include "platform/graphics/path.hpp"

namespace platform::charts {

/// One text the chart drew. `point` is where `anchor` (fractions of the text's width and
/// height, (0, 0) the top left) of the text's box was placed, in the chart view's points.
struct ChartTextDraw {
  std::string text;
  Point point;
  Point anchor;
  double angleDegrees = 0;
  TextAttributes attributes;
};

/// The texts a chart drew, in drawing order. Not thread-safe: the chart draws on the main thread.
class ChartDrawLog {
 public:
  void record(ChartTextDraw draw) { texts_.push_back(std::move(draw)); }
  const std::vector<ChartTextDraw>& texts() const { return texts_; }
  void clear() { texts_.clear(); }

 private:
  std::vector<ChartTextDraw> texts_;
};

/// Text attributes of a font, a colour and, when given, a paragraph alignment.
TextAttributes chartTextAttributes(const Font& font, const Color& color,
                                   std::optional<TextAlignment> alignment = std::nullopt);
/// A stroke of a width (points) and a dash pattern (empty: solid).
StrokeStyle chartLineStyle(double width, std::vector<double> dashes = {});

/// The size `text` takes on one line with `attributes` (points).
Size chartTextSize(std::string_view text, const TextAttributes& attributes);

/// Where the top-left corner of a text box of `size` lies when its `anchor` is at `point`.
Point anchoredOrigin(Point point, Point anchor, Size size);

class ChartContext {
 public:
  /// `log` may be null (no recording); it must outlive the context.
  ChartContext(GraphicsContext& graphics, ChartDrawLog* log) : graphics_(graphics), log_(log) {}

  GraphicsContext& graphics() { return graphics_; }

  /// Draws `text` with the point `anchor` of its box at `point`, turned by `angleDegrees`
  /// (clockwise on screen) around `point`. A `maxWidth` above 0 wraps the text at that width.
  void drawText(std::string_view text, Point point, Point anchor, double angleDegrees,
                const TextAttributes& attributes, double maxWidth = 0);
  /// Draws `text` with its top at point.y, starting at, centred on or ending at point.x for a
  /// left (or natural), centre or right alignment.
  void drawText(std::string_view text, Point point, TextAlignment alignment,
                const TextAttributes& attributes);

 private:
  GraphicsContext& graphics_;
  ChartDrawLog* log_;
};

}  // namespace platform::charts
