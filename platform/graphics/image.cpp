#include "platform/graphics/image.hpp"

#include <cstdint>
#include <cstring>
#include <fstream>

#include "platform/graphics/cairo_handles.hpp"
#include "platform/graphics/png_encoder.hpp"

namespace platform {

namespace {

std::shared_ptr<cairo_surface_t> shareSurface(cairo_surface_t* surface) {
  return std::shared_ptr<cairo_surface_t>(surface, detail::CairoSurfaceRelease{});
}

struct ReadCursor {
  std::string_view bytes;
  std::size_t offset = 0;
};

cairo_status_t readFromCursor(void* closure, unsigned char* data, unsigned int length) {
  auto* cursor = static_cast<ReadCursor*>(closure);
  if (cursor->bytes.size() - cursor->offset < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, cursor->bytes.data() + cursor->offset, length);
  cursor->offset += length;
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

Image::Image(Passkey, std::shared_ptr<cairo_surface_t> pixels, double scale, EdgeInsets capInsets,
             ResizingMode mode)
    : pixels_(std::move(pixels)), scale_(scale), capInsets_(capInsets), resizingMode_(mode) {}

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
  cairo_surface_flush(surface.get());
  return std::make_shared<const Image>(Passkey{}, shareSurface(surface.release()), scale,
                                       EdgeInsets{}, ResizingMode::stretch);
}

std::shared_ptr<const Image> Image::blank(int pixelWidth, int pixelHeight, double scale) {
  return adopt(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight), scale);
}

std::shared_ptr<const Image> Image::readPNG(const std::filesystem::path& path, double scale) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return decodePNG(bytes, scale);
}

std::shared_ptr<const Image> Image::decodePNG(std::string_view bytes, double scale) {
  ReadCursor cursor{bytes};
  return adopt(cairo_image_surface_create_from_png_stream(readFromCursor, &cursor), scale);
}

std::string Image::encodePNG() const {
  return platform::encodePNG(pixels_.get());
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
  return cairo_image_surface_get_width(pixels_.get());
}
int Image::pixelHeight() const {
  return cairo_image_surface_get_height(pixels_.get());
}

Size Image::size() const {
  return Size{pixelWidth() / scale_, pixelHeight() / scale_};
}

std::shared_ptr<const Image> Image::resizable(const EdgeInsets& capInsets,
                                              ResizingMode mode) const {
  return std::make_shared<const Image>(Passkey{}, pixels_, scale_, capInsets, mode);
}

std::shared_ptr<const Image> Image::tinted(const Color& tint) const {
  cairo_surface_t* out =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth(), pixelHeight());
  {
    detail::ContextHandle cr(cairo_create(out));
    cairo_set_source_rgba(cr.get(), tint.red, tint.green, tint.blue, tint.alpha);
    cairo_mask_surface(cr.get(), pixels_.get(), 0, 0);
  }
  cairo_surface_flush(out);
  return std::make_shared<const Image>(Passkey{}, shareSurface(out), scale_, capInsets_,
                                       resizingMode_);
}

Color Image::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) return Color::clear();
  const unsigned char* data = cairo_image_surface_get_data(pixels_.get());
  int stride = cairo_image_surface_get_stride(pixels_.get());
  std::uint32_t argb;
  std::memcpy(&argb, data + static_cast<std::ptrdiff_t>(y) * stride + x * 4, sizeof argb);
  double a = ((argb >> 24) & 0xff) / 255.0;
  if (a == 0) return Color::clear();
  auto channel = [&](int shift) { return ((argb >> shift) & 0xff) / 255.0 / a; };
  return Color{channel(16), channel(8), channel(0), a};
}

}  // namespace platform
