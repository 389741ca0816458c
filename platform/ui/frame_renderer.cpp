#include "platform/ui/frame_renderer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/graphics/graphics_context.hpp"
#include "platform/ui/layer_ink.hpp"
#include "platform/ui/layer_painter.hpp"
#include "platform/ui/pixel_rects.hpp"
#include "platform/ui/view.hpp"

namespace platform {

namespace {

using pixel_rects::intersection;
using pixel_rects::isEmpty;
using pixel_rects::unionOf;

bool operator==(const cairo_matrix_t& a, const cairo_matrix_t& b) {
  return a.xx == b.xx && a.yx == b.yx && a.xy == b.xy && a.yy == b.yy && a.x0 == b.x0 &&
         a.y0 == b.y0;
}

cairo_matrix_t toCairo(const AffineTransform& t) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
  return m;
}

// The map of a sublayer, composed the way cairo_transform() composes it when painting.
cairo_matrix_t sublayerToPixels(const Layer& sublayer, const cairo_matrix_t& toPixels) {
  const cairo_matrix_t local = toCairo(sublayer.transformToSuperlayer());
  cairo_matrix_t result;
  cairo_matrix_multiply(&result, &local, &toPixels);
  return result;
}

bool paintsAnything(const Layer& layer) {
  return !layer.isHidden() && layer.opacity() > 0;
}

// True when the sublayers present both before and now are no longer in the same order.
bool keptSublayersReordered(const std::vector<const Layer*>& before,
                            const std::vector<const Layer*>& now) {
  if (before == now) return false;
  auto kept = [](const std::vector<const Layer*>& list, const std::vector<const Layer*>& other) {
    std::vector<const Layer*> out;
    for (const Layer* layer : list) {
      if (std::find(other.begin(), other.end(), layer) != other.end()) out.push_back(layer);
    }
    return out;
  };
  return kept(before, now) != kept(now, before);
}

}  // namespace

// Damaged pixels as disjoint rects: a rect that meets others takes their place as one.
class FrameRenderer::Damage {
 public:
  void add(cairo_rectangle_int_t rect) {
    if (isEmpty(rect)) return;
    for (std::size_t i = 0; i < rects_.size();) {
      if (!isEmpty(intersection(rects_[i], rect))) {
        rect = unionOf(rects_[i], rect);
        rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(i));
        i = 0;  // the larger rect may now meet one already passed
      } else {
        ++i;
      }
    }
    rects_.push_back(rect);
  }
  void limitTo(const cairo_rectangle_int_t& frame) {
    std::vector<cairo_rectangle_int_t> limited;
    for (const auto& rect : rects_) {
      if (const auto inside = intersection(rect, frame); !isEmpty(inside))
        limited.push_back(inside);
    }
    rects_ = std::move(limited);
  }
  bool empty() const { return rects_.empty(); }
  bool touches(const cairo_rectangle_int_t& rect) const {
    return std::any_of(rects_.begin(), rects_.end(), [&](const cairo_rectangle_int_t& damaged) {
      return !isEmpty(intersection(damaged, rect));
    });
  }
  const std::vector<cairo_rectangle_int_t>& rects() const { return rects_; }

 private:
  std::vector<cairo_rectangle_int_t> rects_;
};

FrameRenderer::FrameRenderer() = default;
FrameRenderer::~FrameRenderer() = default;

FrameRenderer::Appearance FrameRenderer::appearanceOf(const Layer& layer) {
  Appearance a;
  a.bounds = layer.bounds();
  a.opacity = layer.opacity();
  a.background = layer.backgroundColor();
  a.cornerRadius = layer.cornerRadius();
  a.corners = layer.maskedCorners();
  a.borderWidth = layer.borderWidth();
  a.borderColor = layer.borderColor();
  a.shadowColor = layer.shadowColor();
  a.shadowOpacity = layer.shadowOpacity();
  a.shadowOffset = layer.shadowOffset();
  a.shadowRadius = layer.shadowRadius();
  a.masksToBounds = layer.masksToBounds();
  // A hidden mask cuts everything away: for the owner that is another mask.
  a.mask = layer.mask() && paintsAnything(*layer.mask()) ? layer.mask().get() : nullptr;
  a.hiddenMask = layer.mask() && !a.mask;
  a.contents = layer.contents();
  a.contentVersion = layer.contentVersion();
  return a;
}

cairo_rectangle_int_t FrameRenderer::visit(Layer& layer, const cairo_matrix_t& toPixels,
                                           const cairo_rectangle_int_t& clip, Change change,
                                           Damage& damage) {
  const bool forced = change == Change::forced;
  if (View* view = layer.delegateView()) view->willDisplay();
  Appearance appearance = appearanceOf(layer);
  std::vector<const Layer*> sublayers;
  sublayers.reserve(layer.sublayers().size());
  for (const auto& sub : layer.sublayers()) sublayers.push_back(sub.get());

  // The record of the last frame, read before the sublayers add records of their own.
  const auto found = records_.find(&layer);
  const Record* old =
      found != records_.end() && found->second.frame + 1 == frame_ ? &found->second : nullptr;
  bool changed =
      forced || old == nullptr || !(old->toPixels == toPixels) || !(old->appearance == appearance);
  bool reachesSublayers = false;
  if (old != nullptr) {
    const Appearance& before = old->appearance;
    const bool clipChanged =
        before.masksToBounds != appearance.masksToBounds ||
        (appearance.masksToBounds &&
         (before.bounds != appearance.bounds || before.cornerRadius != appearance.cornerRadius ||
          before.corners != appearance.corners));
    reachesSublayers = before.opacity != appearance.opacity || clipChanged ||
                       before.mask != appearance.mask ||
                       before.hiddenMask != appearance.hiddenMask ||
                       keptSublayersReordered(old->sublayers, sublayers);
  }
  if (appearance.mask != nullptr && maskChanged(*layer.mask(), toPixels)) {
    changed = true;
    reachesSublayers = old != nullptr;
  }

  cairo_rectangle_int_t ownArea = old != nullptr ? old->ownArea : cairo_rectangle_int_t{};
  LayerInk ink = old != nullptr ? old->ink : LayerInk{};
  if (changed) {
    damage.add(ownArea);
    // A layer that only moved or turned draws what it drew: its ink is mapped, not measured.
    if (old == nullptr || !(old->appearance == appearance) || !ink.fits(toPixels))
      ink = LayerInk::measure(layer, toPixels);
    ownArea = intersection(ink.pixels(toPixels), clip);
    damage.add(ownArea);
  }
  old = nullptr;  // the sublayers' records may move it

  const cairo_rectangle_int_t sublayerClip =
      appearance.masksToBounds
          ? intersection(clip, pixel_rects::mapped(toPixels, appearance.bounds))
          : clip;
  cairo_rectangle_int_t subtreeArea = ownArea;
  for (const auto& sub : std::vector(layer.sublayers())) {
    if (!paintsAnything(*sub)) continue;
    subtreeArea =
        unionOf(subtreeArea,
                visit(*sub, sublayerToPixels(*sub, toPixels), sublayerClip,
                      forced || reachesSublayers ? Change::forced : Change::asRecorded, damage));
  }
  records_[&layer] = Record{
      frame_, toPixels, std::move(appearance), std::move(sublayers), ownArea, subtreeArea, ink};
  return subtreeArea;
}

bool FrameRenderer::maskChanged(Layer& mask, const cairo_matrix_t& ownerToPixels) {
  Damage changes;
  constexpr cairo_rectangle_int_t unlimited{-(1 << 28), -(1 << 28), 1 << 29, 1 << 29};
  visit(mask, sublayerToPixels(mask, ownerToPixels), unlimited, Change::asRecorded, changes);
  return !changes.empty();
}

void FrameRenderer::sweepUnvisited(Damage& damage) {
  for (auto it = records_.begin(); it != records_.end();) {
    if (it->second.frame == frame_) {
      ++it;
      continue;
    }
    if (it->second.frame + 1 == frame_) damage.add(it->second.ownArea);  // gone or hidden
    it = records_.erase(it);
  }
}

bool FrameRenderer::paintsOutside(const Layer& layer, const cairo_rectangle_int_t& area) const {
  const auto found = records_.find(&layer);
  return found != records_.end() && isEmpty(intersection(found->second.subtreeArea, area));
}

void FrameRenderer::makePixelsWritable() {
  if (cairo_surface_get_reference_count(pixels_.get()) == 1) return;
  // An image of an earlier frame still holds these pixels (invariant 4).
  detail::SurfaceHandle copy(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_));
  cairo_surface_flush(pixels_.get());
  const int stride = cairo_image_surface_get_stride(pixels_.get());
  std::memcpy(cairo_image_surface_get_data(copy.get()), cairo_image_surface_get_data(pixels_.get()),
              static_cast<std::size_t>(stride) * static_cast<std::size_t>(height_));
  cairo_surface_mark_dirty(copy.get());
  pixels_ = std::move(copy);
}

void FrameRenderer::paint(Layer& root, double scale, cairo_surface_t* target,
                          const cairo_rectangle_int_t& area) const {
  // The steps of a full paint (see Renderer) on a canvas that starts transparent.
  detail::ContextHandle cr(cairo_create(target));
  cairo_scale(cr.get(), scale, scale);
  GraphicsContext context(cr.get());
  const Rect b = root.bounds();
  context.fillRect(Rect{Point{}, b.size}, Color::black());
  context.translate(-b.x(), -b.y());
  LayerPainter([this, &area](const Layer& layer) {
    return paintsOutside(layer, area);
  }).paint(root, context);
}

void FrameRenderer::repaint(Layer& root, double scale, const Damage& damage) {
  // The damaged rows, in bands of whole frame width. Each band is painted on a canvas of its
  // own rather than through a clip: Cairo shades antialiased edges a little differently where a
  // clip or a canvas cuts a shape short at the left or right, and the frame must not change,
  // so a band's canvas spans the frame's full width, where a full paint's canvas ends too. Its
  // top and bottom reach a margin past the damage, and only the damaged rows are copied.
  constexpr int kMargin = 2;               // pixels
  std::vector<std::pair<int, int>> bands;  // damaged rows [first, last)
  for (const auto& rect : damage.rects()) bands.emplace_back(rect.y, rect.y + rect.height);
  std::sort(bands.begin(), bands.end());
  std::vector<std::pair<int, int>> merged;
  for (const auto& band : bands) {
    if (!merged.empty() && band.first <= merged.back().second + 2 * kMargin) {
      merged.back().second = std::max(merged.back().second, band.second);
    } else {
      merged.push_back(band);
    }
  }

  cairo_surface_flush(pixels_.get());
  unsigned char* frame = cairo_image_surface_get_data(pixels_.get());
  const int stride = cairo_image_surface_get_stride(pixels_.get());
  for (const auto& [first, last] : merged) {
    if (first == 0 && last == height_) {  // everything: the frame's own pixels are the canvas
      std::memset(frame, 0, static_cast<std::size_t>(stride) * static_cast<std::size_t>(height_));
      cairo_surface_mark_dirty(pixels_.get());
      paint(root, scale, pixels_.get(), {0, 0, width_, height_});
      cairo_surface_flush(pixels_.get());
      continue;
    }
    const int top = std::max(0, first - kMargin);
    const int bottom = std::min(height_, last + kMargin);
    detail::SurfaceHandle canvas(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, bottom - top));
    cairo_surface_set_device_offset(canvas.get(), 0, -top);
    paint(root, scale, canvas.get(), {0, top, width_, bottom - top});
    cairo_surface_flush(canvas.get());
    const unsigned char* source = cairo_image_surface_get_data(canvas.get());
    // Same format and width, so the same stride.
    std::memcpy(frame + static_cast<std::ptrdiff_t>(first) * stride,
                source + static_cast<std::ptrdiff_t>(first - top) * stride,
                static_cast<std::size_t>(last - first) * static_cast<std::size_t>(stride));
  }
  cairo_surface_mark_dirty(pixels_.get());
}

std::shared_ptr<const Image> FrameRenderer::render(Layer& root, double scale) {
  const Rect b = root.bounds();
  if (b.width() <= 0 || b.height() <= 0 || !(scale > 0)) return nullptr;
  // The pixel size of an image context of the same size and scale.
  const int width = static_cast<int>(std::ceil(b.width() * scale - 1e-9));
  const int height = static_cast<int>(std::ceil(b.height() * scale - 1e-9));
  if (width <= 0 || height <= 0) return nullptr;

  ++frame_;
  const bool full = !pixels_ || width != width_ || height != height_ || scale != scale_;
  if (full) {
    pixels_.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    width_ = width;
    height_ = height;
    scale_ = scale;
  }
  const cairo_rectangle_int_t frameRect{0, 0, width, height};
  cairo_matrix_t rootToPixels;
  cairo_matrix_init_scale(&rootToPixels, scale, scale);
  cairo_matrix_translate(&rootToPixels, -b.x(), -b.y());

  Damage damage;
  if (paintsAnything(root)) visit(root, rootToPixels, frameRect, Change::asRecorded, damage);
  sweepUnvisited(damage);
  if (full) damage.add(frameRect);
  damage.limitTo(frameRect);
  lastDamage_ = damage.rects();
  if (!lastDamage_.empty()) {
    makePixelsWritable();
    repaint(root, scale, damage);
  }
  return Image::adopt(cairo_surface_reference(pixels_.get()), scale);
}

}  // namespace platform
