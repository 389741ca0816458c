/*
 * Builds, decodes, copies and saves immutable pictures. PNG input first passes a header check that
 * bounds its size, then Cairo decodes it through a read callback, and adopt turns the resulting
 * surface into an image. Copies made by resizable and redrawnAtOtherScales point at the same
 * pixels, while tinted makes new ones on first use. Drawings for other scales sit in a
 * mutex-guarded map that atScale fills on demand; a resizable or tinted copy gets its own map, fed
 * from the original's.
 */
#include "platform/graphics/image.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/graphics/cairo_handles.hpp"
#include "platform/graphics/png_encoder.hpp"

namespace platform {

namespace {

// Takes over the caller's reference, which the last holder of these pixels releases. ImagePixels
// reads its sizes from the surface, so it must be a valid image surface.
std::shared_ptr<const ImagePixels> sharePixels(cairo_surface_t* surface) {
  return std::make_shared<const ImagePixels>(
      std::shared_ptr<cairo_surface_t>(surface, detail::CairoSurfaceRelease{}));
}

// What Cairo's PNG reader reads: `head` first (bytes in memory, or those read from a file to
// check its header), then `rest` when there is one.
struct PngSource {
  std::string_view head;
  std::istream* rest = nullptr;
};

// Cairo calls this repeatedly, so the bytes taken are cut off the front of `head` to remember the
// position. When 13 bytes are wanted and `head` has 8 left, 8 come from `head` and 5 from the
// file.
cairo_status_t readPngSource(void* closure, unsigned char* data, unsigned int length) {
  auto* source = static_cast<PngSource*>(closure);
  const std::size_t fromHead = std::min<std::size_t>(length, source->head.size());
  std::memcpy(data, source->head.data(), fromHead);
  source->head.remove_prefix(fromHead);
  if (fromHead == length) return CAIRO_STATUS_SUCCESS;
  if (!source->rest) return CAIRO_STATUS_READ_ERROR;
  const auto wanted = static_cast<std::streamsize>(length - fromHead);
  if (!source->rest->read(reinterpret_cast<char*>(data + fromHead), wanted)) {
    return CAIRO_STATUS_READ_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

// The signature, then the IHDR chunk (PNG requires it first): length 13, "IHDR", the width and
// the height as big-endian 32-bit numbers.
constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";
constexpr std::size_t kPngHeaderBytes = 8 + 8 + 8;

std::uint32_t bigEndian32(std::string_view bytes) {
  std::uint32_t value = 0;
  for (const char byte : bytes.substr(0, 4)) {
    // Bytes 00 00 01 90 give 256 + 144 = 400. Without the cast, 0x90 in a signed char would extend
    // to 0xffffff90 and overwrite the higher bytes.
    value = (value << 8) | static_cast<unsigned char>(byte);
  }
  return value;
}

// True when `head` starts a PNG whose IHDR claims at most `maxSide` pixels a side.
bool pngHeaderWithin(std::string_view head, int maxSide) {
  // The length test comes first: it keeps the substr offsets below inside `head`.
  if (head.size() < kPngHeaderBytes || !head.starts_with(kPngSignature)) return false;
  if (bigEndian32(head.substr(8)) != 13 || head.substr(12, 4) != "IHDR") return false;
  const std::uint32_t width = bigEndian32(head.substr(16));
  const std::uint32_t height = bigEndian32(head.substr(20));
  // A negative bound becomes 0 instead of wrapping to a huge unsigned one, which would let nearly
  // any size through.
  const auto bound = static_cast<std::uint32_t>(std::max(maxSide, 0));
  return width <= bound && height <= bound;
}

std::shared_ptr<const Image> decodePngSource(PngSource source, double scale, int maxSide) {
  if (!pngHeaderWithin(source.head, maxSide)) return nullptr;
  // Checking the header took nothing from `head`, so Cairo still starts at the signature. A failed
  // decode comes back as a surface in an error state, which adopt turns into nullptr.
  return Image::adopt(cairo_image_surface_create_from_png_stream(readPngSource, &source), scale);
}

}  // namespace

// An image's drawings at other scales, each made once, on first use, from any thread.
class ImageRenditions {
 public:
  explicit ImageRenditions(Image::Redraw redraw) : redraw_(std::move(redraw)) {}

  /// The drawing at `scale`; nullptr when it cannot be made.
  const Image* at(double scale) const {
    std::lock_guard lock(mutex_);  // guards made_
    auto& slot = made_[scale];
    // Runs under the lock, so threads asking for the same scale share one drawing, and redraw_
    // must not call back into this object. A null result leaves the slot empty and is tried again
    // next time.
    if (!slot) slot = redraw_(scale);
    // Entries are not erased, or replaced once filled, so the pointer stays good for this object's
    // lifetime.
    return slot.get();
  }

  /// The renditions of a copy made from `source`'s by `change` (resizing, tinting).
  static std::shared_ptr<const ImageRenditions> derived(
      std::shared_ptr<const ImageRenditions> source,
      std::function<std::shared_ptr<const Image>(const Image&)> change) {
    if (!source) return nullptr;
    // The copy keeps the source's renditions alive and asks them first, so tinted and resizable
    // copies of one image share its drawing at each scale.
    return std::make_shared<const ImageRenditions>(
        [source = std::move(source), change = std::move(change)](double scale) {
          const Image* drawn = source->at(scale);
          return drawn ? change(*drawn) : nullptr;
        });
  }

 private:
  Image::Redraw redraw_;
  mutable std::mutex mutex_;
  mutable std::map<double, std::shared_ptr<const Image>> made_;
};

Image::Image(Passkey, std::shared_ptr<const ImagePixels> pixels, double scale, EdgeInsets capInsets,
             ResizingMode mode, std::shared_ptr<const ImageRenditions> renditions)
    : pixels_(std::move(pixels)),
      scale_(scale),
      capInsets_(capInsets),
      resizingMode_(mode),
      renditions_(std::move(renditions)) {}

std::shared_ptr<const Image> Image::adopt(cairo_surface_t* raw, double scale) {
  detail::SurfaceHandle surface(raw);
  if (!surface || cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS || !(scale > 0)) {
    return nullptr;
  }
  if (cairo_surface_get_type(surface.get()) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(surface.get()) != CAIRO_FORMAT_ARGB32) {
    int w = 0, h = 0;
    if (cairo_surface_get_type(surface.get()) == CAIRO_SURFACE_TYPE_IMAGE) {
      w = cairo_image_surface_get_width(surface.get());
      h = cairo_image_surface_get_height(surface.get());
    } else {
      double x0, y0, x1, y1;
      detail::ContextHandle probe(cairo_create(surface.get()));
      // A surface that is not an image has no pixel width to query, so the clip of a fresh context
      // supplies its extent.
      cairo_clip_extents(probe.get(), &x0, &y0, &x1, &y1);
      w = static_cast<int>(x1 - x0);
      h = static_cast<int>(y1 - y0);
    }
    detail::SurfaceHandle converted(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    detail::ContextHandle cr(cairo_create(converted.get()));
    cairo_set_source_surface(cr.get(), surface.get(), 0, 0);
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr.get());
    surface = std::move(converted);
  }
  // Finishes pending drawing before pixel() reads the memory directly.
  cairo_surface_flush(surface.get());
  return std::make_shared<const Image>(Passkey{}, sharePixels(surface.release()), scale,
                                       EdgeInsets{}, ResizingMode::stretch);
}

std::shared_ptr<const Image> Image::deferred(int pixelWidth, int pixelHeight, double scale,
                                             ImagePixels::Maker make) {
  if (!(scale > 0)) return nullptr;
  return std::make_shared<const Image>(
      Passkey{}, std::make_shared<const ImagePixels>(pixelWidth, pixelHeight, std::move(make)),
      scale, EdgeInsets{}, ResizingMode::stretch);
}

std::shared_ptr<const Image> Image::blank(int pixelWidth, int pixelHeight, double scale) {
  return adopt(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight), scale);
}

std::shared_ptr<const Image> Image::readPNG(const std::filesystem::path& path, double scale,
                                            int maxSide) {
  std::ifstream in(path, std::ios::binary);
  std::string head(kPngHeaderBytes, '\0');
  // A missing file and one shorter than 24 bytes both fail here.
  if (!in.read(head.data(), static_cast<std::streamsize>(head.size()))) return nullptr;
  return decodePngSource(PngSource{head, &in}, scale, maxSide);
}

std::shared_ptr<const Image> Image::decodePNG(std::string_view bytes, double scale, int maxSide) {
  return decodePngSource(PngSource{bytes}, scale, maxSide);
}

std::string Image::encodePNG() const {
  return platform::encodePNG(surface());
}

bool Image::writePNG(const std::filesystem::path& path) const {
  std::string bytes = encodePNG();
  if (bytes.empty()) return false;
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) std::filesystem::remove(temporary, error);
  return !error;
}

int Image::pixelWidth() const {
  return pixels_->width();
}
int Image::pixelHeight() const {
  return pixels_->height();
}
std::size_t Image::pixelBytes() const {
  // Widening before multiplying avoids int overflow. A 4096 x 4096 image with 16384 bytes a row
  // takes 64 MiB, and no deferred pixels are made to find out.
  return static_cast<std::size_t>(pixels_->stride()) * static_cast<std::size_t>(pixelHeight());
}

Size Image::size() const {
  return Size{pixelWidth() / scale_, pixelHeight() / scale_};
}

std::shared_ptr<const Image> Image::resizable(const EdgeInsets& capInsets,
                                              ResizingMode mode) const {
  return std::make_shared<const Image>(
      Passkey{}, pixels_, scale_, capInsets, mode,
      ImageRenditions::derived(renditions_, [capInsets, mode](const Image& drawn) {
        return drawn.resizable(capInsets, mode);
      }));
}

std::shared_ptr<const Image> Image::redrawnAtOtherScales(Redraw redraw) const {
  // Replaces earlier renditions. atScale hands out the images `redraw` returns as they are, so
  // caps or a tint set before this call reach them only if `redraw` applies them; those set
  // afterwards are carried over.
  return std::make_shared<const Image>(Passkey{}, pixels_, scale_, capInsets_, resizingMode_,
                                       std::make_shared<const ImageRenditions>(std::move(redraw)));
}

const Image& Image::atScale(double scale) const {
  // Its own scale needs no lookup, and turning NaN away keeps the map's key order valid.
  if (!renditions_ || scale == scale_ || !(scale > 0)) return *this;
  const Image* drawn = renditions_->at(scale);
  return drawn ? *drawn : *this;
}

std::shared_ptr<const Image> Image::tinted(const Color& tint) const {
  // Made when first drawn, like the image it tints: a template asset that is tinted but never
  // shown is never rasterised.
  auto tintedPixels = [source = pixels_, tint] {
    // The closure holds the source pixels, not the image, so the original image may be gone by the
    // time this runs.
    cairo_surface_t* out =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, source->width(), source->height());
    detail::ContextHandle cr(cairo_create(out));
    cairo_set_source_rgba(cr.get(), tint.red, tint.green, tint.blue, tint.alpha);
    // Paints the tint through the source's alpha: coverage 0.5 with tint alpha 0.5 gives 0.25.
    // Asking for the surface makes a deferred source now.
    cairo_mask_surface(cr.get(), source->surface(), 0, 0);
    return out;
  };
  return std::make_shared<const Image>(
      Passkey{},
      std::make_shared<const ImagePixels>(pixelWidth(), pixelHeight(), std::move(tintedPixels)),
      scale_, capInsets_, resizingMode_,
      ImageRenditions::derived(renditions_,
                               [tint](const Image& drawn) { return drawn.tinted(tint); }));
}

Color Image::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) return Color::clear();
  const unsigned char* data = cairo_image_surface_get_data(surface());
  const int stride = pixels_->stride();
  std::uint32_t argb;
  // Cairo stores ARGB32 as native-endian words, so copying into an integer makes the shifts below
  // right on either byte order.
  std::memcpy(&argb, data + static_cast<std::ptrdiff_t>(y) * stride + x * 4, sizeof argb);
  double a = ((argb >> 24) & 0xff) / 255.0;
  if (a == 0) return Color::clear();
  // Undoes premultiplication: for 0x80400000, red is 64/255 divided by 128/255, which is 0.5.
  auto channel = [&](int shift) { return ((argb >> shift) & 0xff) / 255.0 / a; };
  return Color{channel(16), channel(8), channel(0), a};
}

}  // namespace platform
