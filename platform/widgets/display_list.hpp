#pragma once

// DisplayList: what one rendering of a widget drew, as data: every filled or stroked shape, text
// (with its string, font, colour and frame), image, clip and mask in drawing order, plus the
// tappable link regions, the widget's tap URL and its accessory label. Tests read it
// structurally; the painter turns the same list into pixels, so the two never disagree.
// Frames are in points from the widget's top-left corner; colours are final (the rendering mode
// and redaction are already applied).

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/graphics/color.hpp"
#include "platform/graphics/font.hpp"
#include "platform/graphics/geometry.hpp"
#include "platform/graphics/image.hpp"
#include "platform/graphics/path.hpp"

namespace platform::widgets {

/// A linear gradient in widget points; an even spread of the colours from start to end, the end
/// colours continued past both ends.
struct GradientPaint {
  std::vector<platform::Color> colors;
  Point start;
  Point end;
  bool operator==(const GradientPaint&) const = default;
};

using FillPaint = std::variant<platform::Color, GradientPaint>;

struct DisplayItem;

/// A filled or stroked outline.
struct ShapeItem {
  std::string shape;  // what drew it: "rectangle", "roundedRectangle", "circle", "path", ...
  Rect frame;         // the box the shape was laid out in
  platform::Path path;
  FillPaint paint;
  std::optional<StrokeStyle> stroke;  // nothing: filled with the non-zero rule
};

struct TextItem {
  std::string text;
  platform::Font font;
  platform::Color color;
  Rect frame;             // the laid-out text's box
  double baseline = 0;    // y of the last line's baseline
  int lineLimit = 0;      // 0: no limit; a cut last line ends with an ellipsis
  bool redacted = false;  // drawn as a bar of the frame's size
};

struct ImageItem {
  std::string name;                              // asset name or file path
  Rect frame;                                    // the image is stretched to fill it
  std::shared_ptr<const platform::Image> image;  // final pixels (tinted where asked)
  std::optional<platform::Color> tint;           // the template tint applied, if any
};

/// Its children are drawn only inside `path`.
struct ClipItem {
  Rect frame;
  platform::Path path;
  std::vector<DisplayItem> children;
};

/// `content` drawn through the coverage (alpha) of `mask`.
struct MaskItem {
  Rect frame;
  std::vector<DisplayItem> content;
  std::vector<DisplayItem> mask;
};

struct DisplayItem {
  std::variant<ShapeItem, TextItem, ImageItem, ClipItem, MaskItem> value;
};

struct LinkRegion {
  Rect frame;
  std::string url;
  bool operator==(const LinkRegion&) const = default;
};

struct DisplayList {
  Size size;  // the widget's size, points
  std::vector<DisplayItem> items;
  /// In drawing order: the last region holding a point is the one on top.
  std::vector<LinkRegion> links;
  std::optional<std::string> widgetURL;
  /// The accessory label (drawn by the system beside the widget, not inside it).
  std::vector<DisplayItem> label;

  /// Every item of a kind, depth first through clips and masks (mask shapes included).
  std::vector<const ShapeItem*> shapes() const;
  std::vector<const TextItem*> texts() const;
  std::vector<const ImageItem*> images() const;
  /// The first text whose string is `text`; nullptr when none.
  const TextItem* text(const std::string& text) const;
  /// One line per item, indented inside clips and masks, then the links and the URL.
  std::string describe() const;
};

/// Collects display items while views render; clips and masks nest through begin/end.
class DisplayListBuilder {
 public:
  /// `containerBounds`: the whole widget, where a container background goes.
  explicit DisplayListBuilder(Rect containerBounds);

  const Rect& containerBounds() const { return containerBounds_; }
  void add(DisplayItem item);
  /// Starts collecting into a fresh group; endGroup() hands its items back.
  void beginGroup();
  std::vector<DisplayItem> endGroup();
  void addLink(const Rect& frame, std::string url);
  /// The first URL set wins.
  void setWidgetURL(std::string url);
  void setLabel(std::vector<DisplayItem> label);
  DisplayList finish();

 private:
  Rect containerBounds_;
  DisplayList list_;
  std::vector<std::vector<DisplayItem>> groups_;  // open groups, innermost last
};

}  // namespace platform::widgets
