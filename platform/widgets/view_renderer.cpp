/*
 * Turns a view tree into pixels in two steps that meet only in the display list: renderDisplayList
 * resolves, measures and places the tree, and paint replays the recorded items onto an image
 * canvas. Painter picks an overload by item type and draws in list order, later items over earlier
 * ones. Clip and mask items call back into it for their children, so nesting in the list becomes
 * nesting of Cairo state.
 */
#include "platform/widgets/view_renderer.hpp"

#include <cairo.h>

#include "platform/graphics/image_context.hpp"
#include "platform/widgets/layout_node.hpp"
#include "platform/widgets/text_drawing.hpp"
#include "platform/widgets/widget_metrics.hpp"

namespace platform::widgets {
namespace {

void setSource(cairo_t* cr, const FillPaint& paint) {
  if (const auto* color = std::get_if<platform::Color>(&paint)) {
    cairo_set_source_rgba(cr, color->red, color->green, color->blue, color->alpha);
    return;
  }
  const auto& gradient = std::get<GradientPaint>(paint);
  cairo_pattern_t* pattern = cairo_pattern_create_linear(gradient.start.x, gradient.start.y,
                                                         gradient.end.x, gradient.end.y);
  const std::size_t count = gradient.colors.size();
  for (std::size_t i = 0; i < count; ++i) {
    const platform::Color& c = gradient.colors[i];
    // Stops are spread evenly: three colours land at 0, 0.5 and 1. A single colour takes offset 0,
    // which avoids dividing 0 by 0.
    const double offset = count > 1 ? static_cast<double>(i) / static_cast<double>(count - 1) : 0;
    cairo_pattern_add_color_stop_rgba(pattern, offset, c.red, c.green, c.blue, c.alpha);
  }
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_set_source(cr, pattern);
  // Cairo's source holds its own reference, so this drops only the local one.
  cairo_pattern_destroy(pattern);
}

void applyStroke(cairo_t* cr, const StrokeStyle& style) {
  cairo_set_line_width(cr, style.lineWidth);
  cairo_set_line_cap(cr, style.lineCap == LineCap::butt    ? CAIRO_LINE_CAP_BUTT
                         : style.lineCap == LineCap::round ? CAIRO_LINE_CAP_ROUND
                                                           : CAIRO_LINE_CAP_SQUARE);
  cairo_set_line_join(cr, style.lineJoin == LineJoin::miter   ? CAIRO_LINE_JOIN_MITER
                          : style.lineJoin == LineJoin::round ? CAIRO_LINE_JOIN_ROUND
                                                              : CAIRO_LINE_JOIN_BEVEL);
  cairo_set_miter_limit(cr, style.miterLimit);
  // An empty dash list gives a count of 0, which Cairo takes as a solid line.
  cairo_set_dash(cr, style.dashes.data(), static_cast<int>(style.dashes.size()), style.dashPhase);
}

class Painter {
 public:
  explicit Painter(GraphicsContext& context) : context_(context), cr_(context.cairo()) {}

  void paint(const std::vector<DisplayItem>& items) {
    for (const DisplayItem& item : items) std::visit(*this, item.value);
  }

  void operator()(const ShapeItem& item) {
    cairo_save(cr_);
    // The current path is not part of what cairo_save keeps, so a path left over from earlier
    // drawing has to be cleared here.
    cairo_new_path(cr_);
    item.path.appendTo(cr_);
    setSource(cr_, item.paint);
    if (item.stroke) {
      applyStroke(cr_, *item.stroke);
      cairo_stroke(cr_);
    } else {
      cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
      cairo_fill(cr_);
    }
    cairo_restore(cr_);
  }

  void operator()(const TextItem& item) {
    // Redacted text is never laid out: a filled rounded bar over the item's frame replaces the
    // glyphs, in the text's colour with its alpha scaled down.
    if (item.redacted) {
      const platform::Color bar = item.color.withAlpha(item.color.alpha * kRedactionBarOpacity);
      (*this)(ShapeItem{"redaction",
                        item.frame,
                        platform::Path::roundedRect(item.frame, kRedactionBarCornerRadius),
                        bar,
                        {}});
      return;
    }
    detail::layoutText(item.text, item.font, item.color, item.lineLimit, item.frame.width())
        .draw(context_, item.frame.origin);
  }

  void operator()(const ImageItem& item) { context_.drawImage(*item.image, item.frame); }

  void operator()(const ClipItem& item) {
    context_.saveGState();
    context_.clip(item.path);
    paint(item.children);
    context_.restoreGState();
  }

  void operator()(const MaskItem& item) {
    // Content and mask are each painted into their own offscreen group, and the first is popped
    // before the second is pushed, or they would nest. cairo_mask uses only the mask's alpha:
    // where it is 0.5 the content shows at half strength, whatever the mask's colour.
    cairo_push_group(cr_);
    paint(item.content);
    cairo_pattern_t* content = cairo_pop_group(cr_);
    cairo_push_group(cr_);
    paint(item.mask);
    cairo_pattern_t* mask = cairo_pop_group(cr_);
    cairo_set_source(cr_, content);
    cairo_mask(cr_, mask);
    cairo_pattern_destroy(mask);
    cairo_pattern_destroy(content);
  }

 private:
  GraphicsContext& context_;
  cairo_t* cr_;
};

}  // namespace

DisplayList renderDisplayList(const View& content, const EnvironmentValues& environment, Size size,
                              double contentMargin) {
  const Rect bounds{Point{}, size};
  const Rect area = bounds.insetBy(contentMargin, contentMargin);
  // The builder gets the whole widget while the root is offered only the inset area. For a 100 by
  // 60 widget with margin 10 the area is 80 by 40, and a root taking 40 by 20 is centred at (30,
  // 20).
  DisplayListBuilder builder(bounds);
  std::unique_ptr<detail::LayoutNode> root = detail::resolveOne(content.node(), environment);
  const Size used = root->sizeThatFits(ProposedSize::of(area.size));
  root->render(Rect{detail::aligned(area, used, Alignment::center()), used}, builder);
  return builder.finish();
}

std::shared_ptr<const platform::Image> paint(const DisplayList& list, double scale) {
  ImageContext canvas(list.size, scale);
  Painter(canvas.context()).paint(list.items);
  return canvas.makeImage();
}

}  // namespace platform::widgets
