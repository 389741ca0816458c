#include "platform/graphics/png_encoder.hpp"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <vector>

namespace platform {

namespace {

struct Writer {
  std::string bytes;
};

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<Writer*>(png_get_io_ptr(png))
      ->bytes.append(reinterpret_cast<const char*>(data), length);
}

void flushNothing(png_structp) {}

// Cairo's pixels are native-endian 32-bit words, alpha in the top byte, colours premultiplied.
std::uint32_t pixelAt(const unsigned char* row, int x) {
  std::uint32_t argb;
  std::memcpy(&argb, row + static_cast<std::ptrdiff_t>(x) * 4, sizeof argb);
  return argb;
}

bool isOpaque(const unsigned char* data, int width, int height, int stride) {
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      if ((pixelAt(row, x) >> 24) != 0xff) return false;
    }
  }
  return true;
}

// Straight colour from premultiplied, rounded the way Cairo's own PNG writer rounds.
unsigned char unpremultiplied(std::uint32_t channel, std::uint32_t alpha) {
  return static_cast<unsigned char>((channel * 255 + alpha / 2) / alpha);
}

void convertRow(const unsigned char* row, int width, bool withAlpha, unsigned char* out) {
  for (int x = 0; x < width; ++x) {
    const std::uint32_t argb = pixelAt(row, x);
    const std::uint32_t alpha = argb >> 24;
    std::uint32_t red = (argb >> 16) & 0xff;
    std::uint32_t green = (argb >> 8) & 0xff;
    std::uint32_t blue = argb & 0xff;
    if (withAlpha && alpha != 0xff && alpha != 0) {
      red = unpremultiplied(red, alpha);
      green = unpremultiplied(green, alpha);
      blue = unpremultiplied(blue, alpha);
    }
    *out++ = static_cast<unsigned char>(red);
    *out++ = static_cast<unsigned char>(green);
    *out++ = static_cast<unsigned char>(blue);
    if (withAlpha) *out++ = static_cast<unsigned char>(alpha);
  }
}

// libpng reports errors by longjmp, so nothing with a destructor may live in this frame
// between setjmp and the end of the encoding: the row buffer belongs to the caller.
bool encodeRows(png_structp png, png_infop info, Writer& writer, const unsigned char* data,
                int width, int height, int stride, bool withAlpha, unsigned char* rowBuffer) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &writer, appendBytes, flushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 1);
  // Runs of the row above (what the up filter leaves of flat areas) are most of a screen: a
  // run-length search finds them faster than the full match search, and packs them as tightly.
  png_set_compression_strategy(png, Z_RLE);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    convertRow(data + static_cast<std::ptrdiff_t>(y) * stride, width, withAlpha, rowBuffer);
    png_write_row(png, rowBuffer);
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

std::string encodePNG(cairo_surface_t* surface) {
  if (surface == nullptr || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) {
    return {};
  }
  const cairo_format_t format = cairo_image_surface_get_format(surface);
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return {};
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  if (width <= 0 || height <= 0 || data == nullptr) return {};

  // RGB24 keeps garbage in the unused top byte: it is opaque by definition.
  const bool withAlpha = format == CAIRO_FORMAT_ARGB32 && !isOpaque(data, width, height, stride);
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * (withAlpha ? 4 : 3));
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return {};
  png_infop info = png_create_info_struct(png);
  Writer writer;
  const bool written = info != nullptr && encodeRows(png, info, writer, data, width, height, stride,
                                                     withAlpha, row.data());
  png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  return written ? std::move(writer.bytes) : std::string{};
}

}  // namespace platform
