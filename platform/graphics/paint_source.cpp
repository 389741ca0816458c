/*
 * Turns paints into Cairo patterns and draws blurred shadows. An image paint goes through
 * makeImagePattern and is then set to tile; a plain colour becomes a solid pattern. paintShadow
 * has the caller draw its shape into an alpha-only group, passes that group's pixels to blurAlpha,
 * and fills the resulting mask with the shadow's colour. blurAlpha runs boxPass along the rows and
 * then the columns, three times over, with one scratch buffer shared by all passes.
 */
#include "platform/graphics/paint_source.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform::detail {

PatternHandle makeImagePattern(const Image& image) {
  PatternHandle pattern(cairo_pattern_create_for_surface(image.surface()));
  cairo_matrix_t matrix;
  // A pattern matrix maps user space to pattern space, so the factor is the scale and not its
  // inverse: at scale 2, user x = 10 samples pixel 20.
  cairo_matrix_init_scale(&matrix, image.scale(), image.scale());
  cairo_pattern_set_matrix(pattern.get(), &matrix);
  return pattern;
}

PatternHandle makePattern(const Paint& paint) {
  if (const auto* pattern = std::get_if<PatternColor>(&paint); pattern && pattern->image) {
    PatternHandle tiled = makeImagePattern(*pattern->image);
    cairo_pattern_set_extend(tiled.get(), CAIRO_EXTEND_REPEAT);
    return tiled;
  }
  // A PatternColor without an image also lands here and paints as Color::clear().
  Color c = std::holds_alternative<Color>(paint) ? std::get<Color>(paint) : Color::clear();
  return PatternHandle(cairo_pattern_create_rgba(c.red, c.green, c.blue, c.alpha));
}

namespace {

/// One box pass of radius r over `count` samples spaced `step` bytes apart.
void boxPass(unsigned char* data, int count, std::ptrdiff_t step, int r,
             std::vector<int>& scratch) {
  // The results overwrite the samples in place, while the sliding sum must still subtract original
  // values, hence the copy.
  scratch.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) scratch[static_cast<std::size_t>(i)] = data[i * step];
  int window = 2 * r + 1;
  int sum = 0;
  // Samples beyond either end count as zero but the divisor stays the full window, so edges fade.
  // With r = 1, the samples 0, 90, 0 become 30, 30, 30.
  for (int i = -r; i <= r; ++i) {
    if (i >= 0 && i < count) sum += scratch[static_cast<std::size_t>(i)];
  }
  for (int i = 0; i < count; ++i) {
    data[i * step] = static_cast<unsigned char>(sum / window);
    int leaving = i - r;
    int entering = i + r + 1;
    if (leaving >= 0) sum -= scratch[static_cast<std::size_t>(leaving)];
    if (entering < count) sum += scratch[static_cast<std::size_t>(entering)];
  }
}

}  // namespace

void blurAlpha(cairo_surface_t* surface, double sigma) {
  // Written as a negated comparison so that a NaN sigma returns here too.
  if (!(sigma > 0) || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return;
  cairo_format_t format = cairo_image_surface_get_format(surface);
  int bytesPerPixel = format == CAIRO_FORMAT_A8 ? 1 : format == CAIRO_FORMAT_ARGB32 ? 4 : 0;
  if (bytesPerPixel == 0) return;
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  int width = cairo_image_surface_get_width(surface);
  int height = cairo_image_surface_get_height(surface);
  int stride = cairo_image_surface_get_stride(surface);
  // The alpha byte of a native-endian ARGB32 pixel.
  int alphaOffset = 0;
  if (bytesPerPixel == 4) {
    const std::uint32_t probe = 0xff000000u;
    alphaOffset = reinterpret_cast<const unsigned char*>(&probe)[3] == 0xff ? 3 : 0;
  }
  // Three passes of radius r have a combined variance of r(r + 1), so the deviation lies near r:
  // about 4.47 for r = 4. A sigma that rounds to 0 still blurs with radius 1.
  int r = std::max(1, static_cast<int>(std::lround(sigma)));
  std::vector<int> scratch;
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < height; ++y) {
      boxPass(data + static_cast<std::ptrdiff_t>(y) * stride + alphaOffset, width, bytesPerPixel, r,
              scratch);
    }
    for (int x = 0; x < width; ++x) {
      boxPass(data + static_cast<std::ptrdiff_t>(x) * bytesPerPixel + alphaOffset, height, stride,
              r, scratch);
    }
  }
  if (bytesPerPixel == 4) {
    // Keep the colour channels premultiplied: a shadow mask only needs its alpha, so the
    // colour channels become that alpha (black text blurred stays a valid grey mask).
    for (int y = 0; y < height; ++y) {
      unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
      for (int x = 0; x < width; ++x) {
        unsigned char a = row[x * 4 + alphaOffset];
        for (int k = 0; k < 4; ++k) {
          if (k != alphaOffset) row[x * 4 + k] = std::min(row[x * 4 + k], a);
        }
      }
    }
  }
  cairo_surface_mark_dirty(surface);
}

void paintShadow(cairo_t* cr, const Shadow& shadow, const Rect& bounds, double alpha,
                 const std::function<void()>& drawShape) {
  double blur = std::max(0.0, shadow.blurRadius);
  if (alpha <= 0 || shadow.color.alpha <= 0) return;
  cairo_save(cr);
  // Three standard deviations each side hold all of the blur that shows.
  Rect area = bounds.offsetBy(shadow.offset.width, shadow.offset.height)
                  .insetBy(-1.5 * blur - 1, -1.5 * blur - 1);
  // The path is not part of what cairo_save keeps. Points left over from the caller would
  // otherwise join the clip, and the caller's path is gone afterwards.
  cairo_new_path(cr);
  cairo_rectangle(cr, area.x(), area.y(), area.width(), area.height());
  // Clipping comes before the group because Cairo sizes the group's surface to the clip, which
  // bounds the pixels to blur.
  cairo_clip(cr);
  cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
  // Popping the group restores the earlier state, so this shift moves the shape but not the later
  // mask.
  cairo_translate(cr, shadow.offset.width, shadow.offset.height);
  cairo_set_source_rgb(cr, 0, 0, 0);
  drawShape();
  PatternHandle mask(cairo_pop_group(cr));
  cairo_surface_t* surface = nullptr;
  if (blur > 0 && cairo_pattern_get_surface(mask.get(), &surface) == CAIRO_STATUS_SUCCESS) {
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    // The root of the determinant is the matrix's mean scale. It turns the blur into pixels: a
    // blur of 10 at scale 2 gives a sigma of 10 * 2 / 2 = 10.
    double deviceScale = std::sqrt(std::abs(ctm.xx * ctm.yy - ctm.xy * ctm.yx));
    cairo_surface_t* image = cairo_surface_map_to_image(surface, nullptr);
    blurAlpha(image, blur * deviceScale / 2);
    cairo_surface_unmap_image(surface, image);
  }
  const Color& c = shadow.color;
  cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha * alpha);
  cairo_mask(cr, mask.get());
  cairo_restore(cr);
}

}  // namespace platform::detail
