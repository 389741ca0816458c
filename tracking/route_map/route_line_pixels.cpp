#include "tracking/route_map/route_line_pixels.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <thread>

#include "platform/foundation/side_by_side.hpp"
#include "platform/graphics/graphics_context.hpp"

namespace trellium {
namespace {

// Cairo samples a pixel's coverage on 15 rows, each exact across (to 1/256 of a pixel).
constexpr int kCoverageSubRows = 15;
// The rows' heights within their pixel.
constexpr auto kSubRowCentres = [] {
  std::array<double, kCoverageSubRows> centres{};
  for (int k = 0; k < kCoverageSubRows; ++k) centres[k] = (k + 0.5) / kCoverageSubRows;
  return centres;
}();
// Larger layers are left to Cairo (a picture bigger than any screen).
constexpr double kLargestLayerPixels = 64.0 * 1024 * 1024;
// Fewer segments are painted in one band: a thread costs more than they do.
constexpr std::size_t kSegmentsPerExtraBand = 4096;
// The most bands a layer is cut into, and the fewest rows one holds.
constexpr unsigned kMostBands = 4;
constexpr int kFewestBandRows = 16;

// How many bands to paint `segments` on `rows` rows of pixels in.
int bandCount(std::size_t segments, int rows) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t bySegments = 1 + segments / kSegmentsPerExtraBand;
  const int byRows = std::max(1, rows / kFewestBandRows);
  return static_cast<int>(
      std::min<std::size_t>({static_cast<std::size_t>(std::min(cores, kMostBands)), bySegments,
                             static_cast<std::size_t>(byRows)}));
}

using PremultipliedPixel = RouteLinePixels::Pixel;

// Cairo's colour channels are 16 bits (the nearest to the double); 8-bit images keep the top 8.
std::uint16_t sixteenBitsOf(double channel) {
  return static_cast<std::uint16_t>(std::clamp(channel, 0.0, 1.0) * 65535.0 + 0.5);
}

PremultipliedPixel plainPixelOf(const platform::Color& c) {
  const auto eight = [&](double channel) {
    return static_cast<PremultipliedPixel>(sixteenBitsOf(channel * std::clamp(c.alpha, 0.0, 1.0)) >>
                                           8);
  };
  return eight(1) << 24 | eight(c.red) << 16 | eight(c.green) << 8 | eight(c.blue);
}

// a·b/255 rounded, as the compositor multiplies 8-bit values.
PremultipliedPixel multiplyEight(PremultipliedPixel a, PremultipliedPixel b) {
  const PremultipliedPixel t = a * b + 0x80;
  return ((t >> 8) + t) >> 8;
}

// `source` with `cover` (0-255) of it over `destination`, channel by channel.
PremultipliedPixel composited(PremultipliedPixel source, PremultipliedPixel cover,
                              PremultipliedPixel destination) {
  if (cover == 255 && source >> 24 == 255) return source;
  PremultipliedPixel result = 0;
  PremultipliedPixel masked[4];
  for (int shift = 0; shift < 32; shift += 8) {
    masked[shift / 8] = multiplyEight((source >> shift) & 0xff, cover);
  }
  const PremultipliedPixel keep = 255 - masked[3];
  for (int shift = 0; shift < 32; shift += 8) {
    const PremultipliedPixel channel = std::min<PremultipliedPixel>(
        255, masked[shift / 8] + multiplyEight((destination >> shift) & 0xff, keep));
    result |= channel << shift;
  }
  return result;
}

// The points within `radius` of the segment ab, read row by row: the shape is convex, so a row
// crosses it in one span, the union of the rows of its two end discs and of its body.
class Capsule {
 public:
  Capsule(platform::Point a, platform::Point b, double radius)
      : ends_{a, b}, radiusSquared_(radius * radius) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length = std::hypot(dx, dy);
    if (!(length > 0)) return;
    const platform::Point n{-dy / length * radius, dx / length * radius};
    const platform::Point body[] = {{a.x + n.x, a.y + n.y},
                                    {b.x + n.x, b.y + n.y},
                                    {b.x - n.x, b.y - n.y},
                                    {a.x - n.x, a.y - n.y}};
    for (std::size_t k = 0; k < 4; ++k) {
      platform::Point p = body[k];
      platform::Point q = body[(k + 1) % 4];
      if (p.y == q.y) continue;  // the discs hold a level edge's ends
      if (p.y > q.y) std::swap(p, q);
      edges_[edgeCount_++] = Edge{p.y, q.y, p.x, (q.x - p.x) / (q.y - p.y)};
    }
  }

  /// The span of the row at height y; false when the row misses the shape.
  bool row(double y, double& low, double& high) const {
    low = INFINITY;
    high = -INFINITY;
    for (const platform::Point& end : ends_) {
      const double dy = y - end.y;
      const double squared = radiusSquared_ - dy * dy;
      if (squared < 0) continue;
      // Single precision is ample for a few pixels' radius, and much quicker.
      const double dx = std::sqrt(static_cast<float>(squared));
      low = std::min(low, end.x - dx);
      high = std::max(high, end.x + dx);
    }
    for (std::size_t k = 0; k < edgeCount_; ++k) {
      const Edge& e = edges_[k];
      if (y < e.top || y > e.bottom) continue;
      const double x = e.xAtTop + (y - e.top) * e.slope;
      low = std::min(low, x);
      high = std::max(high, x);
    }
    return low <= high;
  }

 private:
  struct Edge {
    double top, bottom;  // y
    double xAtTop;
    double slope;  // dx/dy
  };
  platform::Point ends_[2];
  double radiusSquared_;
  Edge edges_[4] = {};
  std::size_t edgeCount_ = 0;
};

}  // namespace

// How a segment's pixels are coloured: one colour, or the radial gradient between circles of
// equal radius around its two ends (its lower value's end first), padded past both.
struct RouteLinePixels::Shade {
  // One end colour of a gradient as the compositor interpolates it: alpha on 0-255, the colour
  // channels on 0-1, from Cairo's 16-bit values. (A member type: a field of a type with internal
  // linkage would give Shade, a member of an exported class, a type of this file alone.)
  struct StopColor {
    float alpha, red, green, blue;

    static StopColor of(const platform::Color& c) {
      return {sixteenBitsOf(c.alpha) / 257.0f, sixteenBitsOf(c.red) / 65535.0f,
              sixteenBitsOf(c.green) / 65535.0f, sixteenBitsOf(c.blue) / 65535.0f};
    }
  };

  PremultipliedPixel plain = 0;
  bool radial = false;
  platform::Point start;  // device pixels
  platform::Point toEnd;
  double lengthSquared = 0;
  double radiusSquared = 0;
  StopColor low{}, high{};

  // Cairo's radial gradient at the pixel centre p: the last circle through it gives t.
  bool pixelAt(platform::Point p, PremultipliedPixel& pixel) const {
    if (!radial) {
      pixel = plain;
      return true;
    }
    const double px = p.x - start.x;
    const double py = p.y - start.y;
    const double b = px * toEnd.x + py * toEnd.y;
    const double c = px * px + py * py - radiusSquared;
    const double discriminant = b * b - lengthSquared * c;
    if (discriminant < 0) return false;
    const float t =
        static_cast<float>(std::clamp((b + std::sqrt(discriminant)) / lengthSquared, 0.0, 1.0));
    const float alpha = low.alpha + (high.alpha - low.alpha) * t;
    const auto channel = [&](float from, float to) {
      return static_cast<PremultipliedPixel>(alpha * (from + (to - from) * t) + 0.5f);
    };
    pixel = static_cast<PremultipliedPixel>(alpha + 0.5f) << 24 | channel(low.red, high.red) << 16 |
            channel(low.green, high.green) << 8 | channel(low.blue, high.blue);
    return true;
  }
};

std::unique_ptr<RouteLinePixels> RouteLinePixels::over(platform::GraphicsContext& context,
                                                       const platform::Rect& bounds) {
  cairo_t* cr = context.cairo();
  cairo_surface_t* target = cairo_get_group_target(cr);
  if (context.alpha() < 1 || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_get_operator(cr) != CAIRO_OPERATOR_OVER ||
      cairo_get_antialias(cr) != CAIRO_ANTIALIAS_DEFAULT) {
    return nullptr;
  }
  double scaleX = 0, scaleY = 0, offsetX = 0, offsetY = 0;
  cairo_surface_get_device_scale(target, &scaleX, &scaleY);
  cairo_surface_get_device_offset(target, &offsetX, &offsetY);
  if (scaleX != 1 || scaleY != 1 || offsetX != std::floor(offsetX) ||
      offsetY != std::floor(offsetY)) {
    return nullptr;
  }
  // A clip of whole pixels only: the layer is drawn once, and a pixel the clip covers in part
  // would take the part once instead of once per stroke.
  cairo_rectangle_list_t* wholePixels = cairo_copy_clip_rectangle_list(cr);
  const bool clipsWholePixels = wholePixels->status == CAIRO_STATUS_SUCCESS;
  cairo_rectangle_list_destroy(wholePixels);
  if (!clipsWholePixels) return nullptr;
  const platform::AffineTransform t = context.currentTransform();
  const double scale = std::sqrt(std::abs(t.a * t.d - t.b * t.c));
  const double slack = 1e-9 * scale;
  const bool turn = std::abs(t.a - t.d) <= slack && std::abs(t.b + t.c) <= slack;
  const bool mirror = std::abs(t.a + t.d) <= slack && std::abs(t.b - t.c) <= slack;
  if (!(scale > 0) || !std::isfinite(scale) || !(turn || mirror)) return nullptr;
  // The pixels both the clip and the lines reach, whole.
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
  const platform::Rect image =
      platform::Rect::make(-offsetX, -offsetY, cairo_image_surface_get_width(target),
                           cairo_image_surface_get_height(target));
  std::optional<platform::Rect> reached =
      t.apply(platform::Rect::make(x0, y0, x1 - x0, y1 - y0)).intersection(t.apply(bounds));
  if (reached) reached = reached->intersection(image);
  if (!reached) return std::unique_ptr<RouteLinePixels>(new RouteLinePixels(t, scale, 0, 0, 0, 0));
  const double left = std::floor(reached->minX());
  const double top = std::floor(reached->minY());
  const double width = std::ceil(reached->maxX()) - left;
  const double height = std::ceil(reached->maxY()) - top;
  if (width * height > kLargestLayerPixels) return nullptr;
  return std::unique_ptr<RouteLinePixels>(
      new RouteLinePixels(t, scale, static_cast<int>(left), static_cast<int>(top),
                          static_cast<int>(width), static_cast<int>(height)));
}

RouteLinePixels::RouteLinePixels(const platform::AffineTransform& toDevice, double scale, int left,
                                 int top, int width, int height)
    : layer_(width > 0 && height > 0
                 ? cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)
                 : nullptr),
      data_(layer_ ? cairo_image_surface_get_data(layer_) : nullptr),
      stride_(layer_ ? cairo_image_surface_get_stride(layer_) : 0),
      toLayer_(toDevice.concatenating(platform::AffineTransform::translation(-left, -top))),
      scale_(scale),
      left_(left),
      top_(top),
      clip_(platform::Rect::make(0, 0, layer_ ? width : 0, layer_ ? height : 0)) {}

RouteLinePixels::~RouteLinePixels() {
  if (layer_) cairo_surface_destroy(layer_);
}

void RouteLinePixels::composite(platform::GraphicsContext& context) {
  if (!layer_) return;
  cairo_surface_mark_dirty(layer_);
  cairo_t* cr = context.cairo();
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_set_source_surface(cr, layer_, left_, top_);
  cairo_paint(cr);
  cairo_restore(cr);
}

void RouteLinePixels::paint(std::span<const GradientSegment> segments, const SegmentPaint& paint,
                            std::optional<int> bands) {
  if (!layer_ || segments.empty()) return;
  const int rows = static_cast<int>(clip_.height());
  const int count = std::clamp(bands.value_or(bandCount(segments.size(), rows)), 1, rows);
  std::vector<Band> parts = bandsOfEqualWork(segments, paint.width * scale_ / 2, count);
  // Each band writes its own rows only: the bands share nothing they change.
  platform::runSideBySide(count, [&](int k) {
    Band& band = parts[static_cast<std::size_t>(k)];
    for (const GradientSegment& segment : segments) paintInBand(segment, paint, band);
  });
}

std::vector<RouteLinePixels::Band> RouteLinePixels::bandsOfEqualWork(
    std::span<const GradientSegment> segments, double radius, int count) const {
  // Per row, the strokes that reach it (as differences from the row above).
  const int rows = static_cast<int>(clip_.height());
  std::vector<double> reaching(static_cast<std::size_t>(rows) + 1, 0.0);
  for (const GradientSegment& segment : segments) {
    const double a = toLayer_.apply(segment.a).y;
    const double b = toLayer_.apply(segment.b).y;
    const double top = std::max(0.0, std::floor(std::min(a, b) - radius));
    const double bottom = std::min<double>(rows, std::ceil(std::max(a, b) + radius));
    if (!(top < bottom)) continue;  // off the layer, or not a number
    reaching[static_cast<std::size_t>(top)] += 1;
    reaching[static_cast<std::size_t>(bottom)] -= 1;
  }
  // A row's work: the strokes reaching it, and one for the row itself.
  std::vector<double> before(static_cast<std::size_t>(rows) + 1, 0.0);
  double strokes = 0;
  for (int j = 0; j < rows; ++j) {
    strokes += reaching[static_cast<std::size_t>(j)];
    before[static_cast<std::size_t>(j) + 1] = before[static_cast<std::size_t>(j)] + strokes + 1;
  }
  std::vector<Band> bands(static_cast<std::size_t>(count));
  for (int k = 1; k < count; ++k) {
    const double share = before.back() * k / count;
    const auto cut =
        static_cast<int>(std::lower_bound(before.begin(), before.end(), share) - before.begin());
    // Every band keeps at least one row.
    const int edge =
        std::clamp(cut, bands[static_cast<std::size_t>(k) - 1].top + 1, rows - (count - k));
    bands[static_cast<std::size_t>(k) - 1].bottom = edge;
    bands[static_cast<std::size_t>(k)].top = edge;
  }
  bands.back().bottom = rows;
  return bands;
}

void RouteLinePixels::paintInBand(const GradientSegment& segment, const SegmentPaint& paint,
                                  Band& band) const {
  const platform::Point a = toLayer_.apply(segment.a);
  const platform::Point b = toLayer_.apply(segment.b);
  const double radius = paint.width * scale_ / 2;
  if (std::max(a.y, b.y) + radius < band.top || std::min(a.y, b.y) - radius > band.bottom) return;
  const double span = paint.maxValue - paint.minValue;
  const double fractionA = (segment.valueA - paint.minValue) / span;
  const double fractionB = (segment.valueB - paint.minValue) / span;
  const std::optional<platform::GradientStops> stops =
      makeSegmentGradient(paint.colors, fractionA, fractionB);
  if (!stops) return;
  const platform::Color& lowColor = stops->colors.front();
  const platform::Color& highColor = stops->colors.back();
  Shade shade;
  if (lowColor == highColor || std::hypot(segment.b.x - segment.a.x, segment.b.y - segment.a.y) <=
                                   paint.width * kPlainSegmentWidths) {
    shade.plain = plainPixelOf(highColor);
  } else {
    const bool fromA = fractionA < fractionB;
    shade.radial = true;
    shade.start = fromA ? a : b;
    const platform::Point end = fromA ? b : a;
    shade.toEnd = {end.x - shade.start.x, end.y - shade.start.y};
    shade.lengthSquared = shade.toEnd.x * shade.toEnd.x + shade.toEnd.y * shade.toEnd.y;
    const double radius = paint.width * scale_;
    shade.radiusSquared = radius * radius;
    shade.low = Shade::StopColor::of(lowColor);
    shade.high = Shade::StopColor::of(highColor);
  }
  fill(a, b, radius, shade, band);
}

void RouteLinePixels::fill(platform::Point a, platform::Point b, double radius, const Shade& shade,
                           Band& band) const {
  if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y) ||
      !(radius > 0) || clip_.isEmpty()) {
    return;
  }
  const Capsule capsule(a, b, radius);
  const double left = std::max(clip_.minX(), std::min(a.x, b.x) - radius);
  const double right = std::min(clip_.maxX(), std::max(a.x, b.x) + radius);
  // The band's rows are whole pixels of the layer: the sub-rows it holds are the ones a pass
  // over the whole layer takes for them.
  const double top = std::max<double>(band.top, std::min(a.y, b.y) - radius);
  const double bottom = std::min<double>(band.bottom, std::max(a.y, b.y) + radius);
  if (!(left < right && top < bottom)) return;
  const int firstColumn = static_cast<int>(std::floor(left));
  const int lastColumn = static_cast<int>(std::ceil(right)) - 1;
  const int firstRow = static_cast<int>(std::floor(top));
  const int lastRow = static_cast<int>(std::ceil(bottom)) - 1;
  const auto columns = static_cast<std::size_t>(lastColumn - firstColumn + 1);
  // Per column of a row: the partial shares of the spans' ends, and (as differences from the
  // column before) the count of spans crossing it whole.
  // Kept zero between rows: each row clears the columns it touched.
  band.coverage.assign(2 * (columns + 1), 0.0f);
  float* const partial = band.coverage.data();
  float* const whole = band.coverage.data() + columns + 1;
  for (int j = firstRow; j <= lastRow; ++j) {
    // The columns this row's spans reach, first to last.
    std::size_t first = columns;
    std::size_t last = 0;
    for (int k = 0; k < kCoverageSubRows; ++k) {
      const double y = j + kSubRowCentres[k];
      double low = 0;
      double high = 0;
      if (y < top || y >= bottom || !capsule.row(y, low, high)) continue;
      low = std::max(low, left) - firstColumn;
      high = std::min(high, right) - firstColumn;
      if (!(low < high)) continue;
      const auto from = static_cast<std::size_t>(low);
      const auto to = std::min(columns - 1, static_cast<std::size_t>(high));
      first = std::min(first, from);
      last = std::max(last, to);
      if (from == to) {
        partial[from] += static_cast<float>(high - low);
        continue;
      }
      partial[from] += static_cast<float>(from + 1 - low);
      partial[to] += static_cast<float>(high - to);
      whole[from + 1] += 1;
      whole[to] -= 1;
    }
    if (first > last) continue;
    auto* row =
        reinterpret_cast<PremultipliedPixel*>(data_ + static_cast<std::ptrdiff_t>(j) * stride_);
    float crossing = 0;
    for (std::size_t c = first; c <= last; ++c) {
      crossing += whole[c];
      const float covered = partial[c] + crossing;
      partial[c] = 0;
      whole[c] = 0;
      const auto cover = static_cast<PremultipliedPixel>(
          std::min(255.0f, covered * (255.0f / kCoverageSubRows) + 0.5f));
      if (cover == 0) continue;
      const int i = firstColumn + static_cast<int>(c);
      PremultipliedPixel source = 0;
      if (!shade.pixelAt({i + 0.5, j + 0.5}, source)) continue;
      row[i] = composited(source, cover, row[i]);
    }
  }
}

}  // namespace trellium
