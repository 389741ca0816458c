/*
 * Draws paths, gradients, images and text through a Cairo context, adding an opacity that is kept
 * beside Cairo's own state. That alpha is either folded into a colour, gradient stop or final
 * paint call, or applied by withAlpha(), which draws into a group and composites it once. One
 * stack saves the alpha in step with cairo_save(), and a second remembers the alpha each open
 * layer began with. Cairo does not save the current path with its state, so the path-building code
 * here starts with cairo_new_path().
 */
#include "platform/graphics/graphics_context.hpp"

#include <algorithm>
#include <cmath>

#include "platform/graphics/paint_source.hpp"
#include "platform/graphics/text_layout.hpp"

namespace platform {

namespace {

// Cairo takes the matrix by columns (xx, yx, xy, yy, x0, y0), so x becomes a*x + c*y + tx.
// currentTransform() reads the fields back in the same order.
cairo_matrix_t toCairo(const AffineTransform& t) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
  return m;
}

cairo_line_cap_t toCairo(LineCap cap) {
  switch (cap) {
    case LineCap::round:
      return CAIRO_LINE_CAP_ROUND;
    case LineCap::square:
      return CAIRO_LINE_CAP_SQUARE;
    default:
      return CAIRO_LINE_CAP_BUTT;
  }
}

cairo_line_join_t toCairo(LineJoin join) {
  switch (join) {
    case LineJoin::round:
      return CAIRO_LINE_JOIN_ROUND;
    case LineJoin::bevel:
      return CAIRO_LINE_JOIN_BEVEL;
    default:
      return CAIRO_LINE_JOIN_MITER;
  }
}

cairo_fill_rule_t toCairo(FillRule rule) {
  return rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING;
}

// Multiplies the context's alpha into each stop: a colour with alpha 0.5 drawn at 0.5 gets a stop
// of 0.25. resolvedLocations() returns one location per colour, which keeps the index in range.
void addStops(cairo_pattern_t* pattern, const GradientStops& stops, double alpha) {
  std::vector<double> locations = stops.resolvedLocations();
  for (std::size_t i = 0; i < stops.colors.size(); ++i) {
    const Color& c = stops.colors[i];
    cairo_pattern_add_color_stop_rgba(pattern, locations[i], c.red, c.green, c.blue,
                                      c.alpha * alpha);
  }
}

constexpr double kFar =
    1e5;  // points: "unbounded" for clipping (Cairo coordinates stop near 8e6 pixels)

}  // namespace

GraphicsContext::GraphicsContext(cairo_t* cr) : cr_(cairo_reference(cr)) {}

GraphicsContext::~GraphicsContext() {
  while (!layerAlpha_.empty()) endTransparencyLayer();
  while (!savedAlpha_.empty()) restoreGState();
  // Gives back the reference taken in the constructor; the caller's own reference is unaffected.
  cairo_destroy(cr_);
}

// Each entry in savedAlpha_ stands for one open cairo_save(), so both must be pushed and popped
// together. Methods that call cairo_save() directly restore it themselves and leave alpha_ alone.
void GraphicsContext::saveGState() {
  cairo_save(cr_);
  savedAlpha_.push_back(alpha_);
}

void GraphicsContext::restoreGState() {
  if (savedAlpha_.empty()) return;  // unpaired restore: ignored, as drawing platforms do
  cairo_restore(cr_);
  alpha_ = savedAlpha_.back();
  savedAlpha_.pop_back();
}

void GraphicsContext::translate(double tx, double ty) {
  cairo_translate(cr_, tx, ty);
}
void GraphicsContext::scale(double sx, double sy) {
  cairo_scale(cr_, sx, sy);
}
void GraphicsContext::rotate(double radians) {
  cairo_rotate(cr_, radians);
}

// The new transform applies before the existing one: a point passes through `transform` first and
// then through what was already in force.
void GraphicsContext::concatenate(const AffineTransform& transform) {
  cairo_matrix_t m = toCairo(transform);
  cairo_transform(cr_, &m);
}

AffineTransform GraphicsContext::currentTransform() const {
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  return AffineTransform{m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

// Intersects with the clip already in force, so a clip can only shrink until restoreGState()
// brings the earlier one back.
void GraphicsContext::clip(const Rect& rect) {
  Rect r = rect.standardized();
  cairo_new_path(cr_);
  cairo_rectangle(cr_, r.x(), r.y(), r.width(), r.height());
  cairo_clip(cr_);
}

void GraphicsContext::clip(const Path& path, FillRule rule) {
  cairo_new_path(cr_);
  path.appendTo(cr_);
  // The fill rule stays set on the Cairo context after the clip, which is one reason fill() sets
  // its own each time.
  cairo_set_fill_rule(cr_, toCairo(rule));
  cairo_clip(cr_);
}

Rect GraphicsContext::clipBoundingBox() const {
  double x0, y0, x1, y1;
  cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
  return Rect::make(x0, y0, x1 - x0, y1 - y0);
}

// Replaces the current alpha instead of multiplying into it: calling this twice with 0.5 leaves
// 0.5.
void GraphicsContext::setAlpha(double alpha) {
  alpha_ = std::clamp(alpha, 0.0, 1.0);
}

// Only a plain colour takes the alpha here. A pattern is set at full strength, so callers must
// wrap such drawing in withAlpha().
void GraphicsContext::setSource(const Paint& paint) {
  if (const auto* color = std::get_if<Color>(&paint)) {
    cairo_set_source_rgba(cr_, color->red, color->green, color->blue, color->alpha * alpha_);
    return;
  }
  detail::PatternHandle pattern = detail::makePattern(paint);
  cairo_set_source(cr_, pattern.get());
}

// Draws into a temporary group and fades the finished result, so overlapping parts do not show
// through one another. Full opacity skips the group, and zero skips the drawing. `draw` must not
// apply alpha_ itself, or it would count twice.
template <typename Draw>
void GraphicsContext::withAlpha(Draw draw) {
  if (alpha_ >= 1) {
    draw();
    return;
  }
  if (alpha_ <= 0) return;
  cairo_push_group(cr_);
  draw();
  cairo_pop_group_to_source(cr_);
  cairo_paint_with_alpha(cr_, alpha_);
}

// A single fill in one colour looks the same whether the colour or the result is faded, so that
// case avoids the cost of a group.
void GraphicsContext::fill(const Path& path, const Paint& paint, FillRule rule) {
  auto draw = [&] {
    cairo_new_path(cr_);
    path.appendTo(cr_);
    cairo_set_fill_rule(cr_, toCairo(rule));
    setSource(paint);
    cairo_fill(cr_);
  };
  if (std::holds_alternative<Color>(paint)) {
    draw();  // the colour carries the alpha
  } else {
    withAlpha(draw);
  }
}

void GraphicsContext::fillRect(const Rect& rect, const Paint& paint) {
  fill(Path::rect(rect), paint);
}

// Sets every stroke parameter on each call, so nothing carries over from an earlier stroke. An
// empty dash list passes a count of 0, which turns dashing off and gives a solid line.
void GraphicsContext::setStroke(const Path& path, const StrokeStyle& style) {
  cairo_new_path(cr_);
  path.appendTo(cr_);
  cairo_set_line_width(cr_, style.lineWidth);
  cairo_set_line_cap(cr_, toCairo(style.lineCap));
  cairo_set_line_join(cr_, toCairo(style.lineJoin));
  cairo_set_miter_limit(cr_, style.miterLimit);
  cairo_set_dash(cr_, style.dashes.data(), static_cast<int>(style.dashes.size()), style.dashPhase);
}

void GraphicsContext::stroke(const Path& path, const Paint& paint, const StrokeStyle& style) {
  auto draw = [&] {
    setStroke(path, style);
    setSource(paint);
    cairo_stroke(cr_);
  };
  if (std::holds_alternative<Color>(paint)) {
    draw();
  } else {
    withAlpha(draw);
  }
}

void GraphicsContext::stroke(const Path& path, const RadialGradient& g, const StrokeStyle& style) {
  if (g.stops.colors.empty() || alpha_ <= 0) return;
  detail::PatternHandle pattern(cairo_pattern_create_radial(
      g.startCenter.x, g.startCenter.y, g.startRadius, g.endCenter.x, g.endCenter.y, g.endRadius));
  // The stops carry the alpha, so this stroke needs no group.
  addStops(pattern.get(), g.stops, alpha_);
  cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
  setStroke(path, style);
  cairo_set_source(cr_, pattern.get());
  cairo_stroke(cr_);
}

void GraphicsContext::strokeRect(const Rect& rect, const Paint& paint, const StrokeStyle& style) {
  stroke(Path::rect(rect), paint, style);
}

void GraphicsContext::drawShadow(const Path& shape, const Shadow& shadow) {
  detail::paintShadow(cr_, shadow, shape.boundingBox(), alpha_, [&] {
    cairo_new_path(cr_);
    shape.appendTo(cr_);
    cairo_fill(cr_);
  });
}

// The clear operator ignores source colour and alpha_, so the rect is emptied even at low opacity.
// Saving and restoring puts the previous operator back, though the current path is lost.
void GraphicsContext::clearRect(const Rect& rect) {
  cairo_save(cr_);
  Rect r = rect.standardized();
  cairo_new_path(cr_);
  cairo_rectangle(cr_, r.x(), r.y(), r.width(), r.height());
  cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
  cairo_fill(cr_);
  cairo_restore(cr_);
}

void GraphicsContext::drawLinearGradient(const LinearGradient& g) {
  if (g.stops.colors.empty() || alpha_ <= 0) return;
  detail::PatternHandle pattern(
      cairo_pattern_create_linear(g.start.x, g.start.y, g.end.x, g.end.y));
  addStops(pattern.get(), g.stops, alpha_);
  cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
  // The band clip below can only be undone by restoring the state.
  cairo_save(cr_);
  double dx = g.end.x - g.start.x, dy = g.end.y - g.start.y;
  double length = std::hypot(dx, dy);
  // With both sides extended there is nothing to cut off. A zero length has no axis direction, and
  // the divisions below would fail.
  if (length > 0 && !(g.extent.drawsBeforeStart && g.extent.drawsAfterEnd)) {
    // Clip to the band between the lines through start and end across the axis.
    double ux = dx / length, uy = dy / length;  // along the axis
    double nx = -uy, ny = ux;                   // across it
    double t0 = g.extent.drawsBeforeStart ? -kFar : 0;
    double t1 = g.extent.drawsAfterEnd ? kFar : length;
    // Maps a distance t along the axis and s across it to user space. From (0, 0) to (10, 0) with
    // no extension, t runs from 0 to 10, and the band covers x 0 to 10 and y from -kFar to kFar.
    auto corner = [&](double t, double s) {
      return Point{g.start.x + ux * t + nx * s, g.start.y + uy * t + ny * s};
    };
    Path band;
    band.moveTo(corner(t0, -kFar));
    band.lineTo(corner(t1, -kFar));
    band.lineTo(corner(t1, kFar));
    band.lineTo(corner(t0, kFar));
    band.close();
    clip(band);
  }
  cairo_set_source(cr_, pattern.get());
  cairo_paint(cr_);
  cairo_restore(cr_);
}

void GraphicsContext::drawRadialGradient(const RadialGradient& g) {
  if (g.stops.colors.empty() || alpha_ <= 0) return;
  detail::PatternHandle pattern(cairo_pattern_create_radial(
      g.startCenter.x, g.startCenter.y, g.startRadius, g.endCenter.x, g.endCenter.y, g.endRadius));
  addStops(pattern.get(), g.stops, alpha_);
  cairo_save(cr_);
  if (g.extent.drawsBeforeStart && g.extent.drawsAfterEnd) {
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
  } else if (!g.extent.drawsBeforeStart && !g.extent.drawsAfterEnd) {
    // Without extension, what lies beyond the two circles stays transparent.
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_NONE);
  } else {
    // One side only: pad both, then cut away the side that is not wanted.
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
    // Only the start side continues, so painting is limited to the inside of the end circle.
    if (!g.extent.drawsAfterEnd) {
      clip(Path::ellipse(Rect::make(g.endCenter.x - g.endRadius, g.endCenter.y - g.endRadius,
                                    2 * g.endRadius, 2 * g.endRadius)));
    } else if (g.startRadius > 0) {
      // Under the even-odd rule the circle inside the large rect becomes a hole, so the start
      // circle's inside stays unpainted. A start radius of 0 has no inside to cut.
      Path outside = Path::rect(Rect::make(-kFar, -kFar, 2 * kFar, 2 * kFar));
      outside.addEllipse(Rect::make(g.startCenter.x - g.startRadius,
                                    g.startCenter.y - g.startRadius, 2 * g.startRadius,
                                    2 * g.startRadius));
      clip(outside, FillRule::evenOdd);
    }
  }
  cairo_set_source(cr_, pattern.get());
  cairo_paint(cr_);
  cairo_restore(cr_);
}

void GraphicsContext::drawImagePart(const Image& image, const Rect& source, const Rect& destination,
                                    bool tile) {
  // Nine-part drawing passes empty cells here, for example the left column when the left cap is 0.
  // Leaving early also keeps the scale below from dividing by zero.
  if (source.width() <= 0 || source.height() <= 0 || destination.width() <= 0 ||
      destination.height() <= 0) {
    return;
  }
  // The part of the pixels as a surface of its own, so neither padding nor tiling reads
  // beyond it. The whole image is drawn from its own surface: recording a part copies its
  // pixels, and the frame renderer records every image it measures.
  const bool whole = source == Rect::make(0, 0, image.pixelWidth(), image.pixelHeight());
  // Both branches yield a reference owned here. The pattern takes its own, so this one is released
  // right after.
  cairo_surface_t* part =
      whole ? cairo_surface_reference(image.surface())
            : cairo_surface_create_for_rectangle(image.surface(), source.x(), source.y(),
                                                 source.width(), source.height());
  detail::PatternHandle pattern(cairo_pattern_create_for_surface(part));
  cairo_surface_destroy(part);
  cairo_matrix_t m;
  if (tile) {
    // A pattern matrix maps user space to pixels, so the scale is pixels per point. A 20-pixel
    // tile at image scale 2 repeats every 10 points, whatever the destination's size.
    cairo_matrix_init_scale(&m, image.scale(), image.scale());
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_REPEAT);
  } else {
    cairo_matrix_init_scale(&m, source.width() / destination.width(),
                            source.height() / destination.height());
    // Padding repeats the edge pixels, so filtering at the border does not blend in transparency.
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
  }
  // This shift applies before the scale, putting the destination's corner at pixel (0, 0) of the
  // part.
  cairo_matrix_translate(&m, -destination.x(), -destination.y());
  // Only a whole, stretched image can take the resampled route; when it declines, the pattern
  // drawing below takes over.
  if (whole && !tile && drawResampled(image, m, destination)) return;
  cairo_pattern_set_matrix(pattern.get(), &m);
  cairo_save(cr_);
  cairo_new_path(cr_);
  cairo_rectangle(cr_, destination.x(), destination.y(), destination.width(), destination.height());
  cairo_clip(cr_);
  cairo_set_source(cr_, pattern.get());
  cairo_paint_with_alpha(cr_, alpha_);
  cairo_restore(cr_);
}

bool GraphicsContext::drawResampled(const Image& image, const cairo_matrix_t& userToImage,
                                    const Rect& destination) {
  cairo_matrix_t toDevice = userToImage;
  if (cairo_matrix_invert(&toDevice) != CAIRO_STATUS_SUCCESS) return false;
  cairo_matrix_t userToDevice;
  cairo_get_matrix(cr_, &userToDevice);
  // Chains image to user space, then user to device space, giving the transform from image pixels
  // to device pixels. A matrix that cannot be inverted has already returned false.
  cairo_matrix_multiply(&toDevice, &toDevice, &userToDevice);
  // Drawn on whole pixels at its own size, an image is copied exactly as it is.
  if (toDevice.xx == 1 && toDevice.yx == 0 && toDevice.xy == 0 && toDevice.yy == 1 &&
      toDevice.x0 == std::floor(toDevice.x0) && toDevice.y0 == std::floor(toDevice.y0)) {
    return false;
  }
  if (!std::isfinite(toDevice.x0) || !std::isfinite(toDevice.y0)) return false;
  // Splits off the whole-pixel part of the position: 12.25 becomes a shift of 12 and an offset of
  // 0.25. The resampling sees only the fraction, and the shift is added back when the pixels are
  // placed.
  const double shiftX = std::floor(toDevice.x0);
  const double shiftY = std::floor(toDevice.y0);
  toDevice.x0 -= shiftX;
  toDevice.y0 -= shiftY;
  const auto pixels = image.resampled(toDevice);
  if (!pixels) return false;
  cairo_save(cr_);
  cairo_new_path(cr_);
  cairo_rectangle(cr_, destination.x(), destination.y(), destination.width(), destination.height());
  // The clip must be set while the user transform is in force, since `destination` is in user
  // space. The resampled pixels are already in device space, so the transform is reset only
  // afterwards.
  cairo_clip(cr_);
  cairo_identity_matrix(cr_);
  cairo_set_source_surface(cr_, pixels->surface.get(), pixels->x + shiftX, pixels->y + shiftY);
  cairo_paint_with_alpha(cr_, alpha_);
  cairo_restore(cr_);
  return true;
}

void GraphicsContext::drawImage(const Image& image, const Rect& rect) {
  Rect dest = rect.standardized();
  double pw = image.pixelWidth(), ph = image.pixelHeight();
  const EdgeInsets& caps = image.capInsets();
  bool tile = image.resizingMode() == ResizingMode::tile;
  if (caps.isZero()) {
    drawImagePart(image, Rect::make(0, 0, pw, ph), dest, tile);
    return;
  }
  // Nine parts: the caps keep their size (shrunk evenly when the rect is too small for them).
  double s = image.scale();
  // Caps of 10 and 10 in a width of 15 give 0.75, so each is drawn 7.5 wide and the middle
  // vanishes. The test for a positive sum avoids dividing by zero.
  double horizontal =
      std::min(1.0, caps.left + caps.right > 0 ? dest.width() / (caps.left + caps.right) : 1.0);
  double vertical =
      std::min(1.0, caps.top + caps.bottom > 0 ? dest.height() / (caps.top + caps.bottom) : 1.0);
  // Cap insets are in points and source edges in pixels, hence the factor s. A 40-pixel width at
  // scale 2 with caps of 5 is cut at 0, 10, 30 and 40; drawn 100 points wide from 0, it lands at
  // 0, 5, 95 and 100.
  double sx[4] = {0, caps.left * s, pw - caps.right * s, pw};
  double sy[4] = {0, caps.top * s, ph - caps.bottom * s, ph};
  double dx[4] = {dest.minX(), dest.minX() + caps.left * horizontal,
                  dest.maxX() - caps.right * horizontal, dest.maxX()};
  double dy[4] = {dest.minY(), dest.minY() + caps.top * vertical,
                  dest.maxY() - caps.bottom * vertical, dest.maxY()};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      // True for the four edges and the centre; corners are not tiled.
      bool middle = row == 1 || column == 1;
      drawImagePart(
          image,
          Rect::make(sx[column], sy[row], sx[column + 1] - sx[column], sy[row + 1] - sy[row]),
          Rect::make(dx[column], dy[row], dx[column + 1] - dx[column], dy[row + 1] - dy[row]),
          tile && middle);
    }
  }
}

// The layout draws straight onto the Cairo context without being given alpha_, so the text is
// faded as a whole.
void GraphicsContext::drawText(const TextLayout& layout, Point origin) {
  withAlpha([&] { layout.drawInto(cr_, origin); });
}

void GraphicsContext::drawText(const AttributedString& text, const Rect& rect) {
  TextLayout layout(text);
  layout.setContainerSize(rect.standardized().size);
  drawText(layout, rect.standardized().origin);
}

// Remembers the alpha for the end of the layer, then draws the contents at 1. Otherwise a fill in
// a layer begun at 0.5 would be faded twice, to 0.25. The group opens after the save, so the end
// must close them in reverse order.
void GraphicsContext::beginTransparencyLayer() {
  layerAlpha_.push_back(alpha_);
  saveGState();
  alpha_ = 1;
  cairo_push_group(cr_);
}

// Any saveGState() made inside the layer has to be restored before this call, because the group
// and the state are popped as a pair. An end without a beginning is ignored.
void GraphicsContext::endTransparencyLayer() {
  if (layerAlpha_.empty()) return;
  detail::PatternHandle layer(cairo_pop_group(cr_));
  double alpha = layerAlpha_.back();
  layerAlpha_.pop_back();
  // Restoring first brings back the clip and transform from before the layer, which then govern
  // how it is painted.
  restoreGState();
  cairo_set_source(cr_, layer.get());
  cairo_paint_with_alpha(cr_, alpha);
}

}  // namespace platform
