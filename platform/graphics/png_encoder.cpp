#include "platform/graphics/png_encoder.hpp"

#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

namespace {

constexpr unsigned char kPngEncoderUpFilter = 2;
// Chunks may hold up to 2^31 - 1 bytes; larger pixel data is split well below that.
constexpr std::size_t kPngEncoderMaxChunk = std::size_t{1} << 30;

// The header's colour type: what each pixel holds.
enum class PngColorType : char { rgb = 2, rgba = 6 };

void appendPngEncoderWord(std::string& png, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<char>(value >> shift));
}

void appendPngEncoderChunk(std::string& png, std::string_view type, std::string_view data) {
  appendPngEncoderWord(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeStart = png.size();
  png.append(type);
  png.append(data);
  // The CRC covers the chunk's type and data.
  const auto* typeAndData = reinterpret_cast<const Bytef*>(png.data() + typeStart);
  appendPngEncoderWord(png, static_cast<std::uint32_t>(crc32_z(crc32(0, nullptr, 0), typeAndData,
                                                               png.size() - typeStart)));
}

// The whole file around the compressed pixels `stream`.
std::string pngEncoderFile(int width, int height, PngColorType colorType,
                           std::span<const unsigned char> stream) {
  std::string header;
  appendPngEncoderWord(header, static_cast<std::uint32_t>(width));
  appendPngEncoderWord(header, static_cast<std::uint32_t>(height));
  // Eight bits a channel, deflate, adaptive filters, not interlaced.
  header += {'\x08', static_cast<char>(colorType), '\0', '\0', '\0'};

  constexpr std::size_t kChunkFrame = 12;  // length, type and CRC
  std::string png;
  png.reserve(8 + kChunkFrame + header.size() + stream.size() +
              kChunkFrame * (stream.size() / kPngEncoderMaxChunk + 2));
  png.append("\x89PNG\r\n\x1a\n", 8);
  appendPngEncoderChunk(png, "IHDR", header);
  const std::string_view data(reinterpret_cast<const char*>(stream.data()), stream.size());
  for (std::size_t at = 0; at < data.size(); at += kPngEncoderMaxChunk) {
    appendPngEncoderChunk(png, "IDAT", data.substr(at, kPngEncoderMaxChunk));
  }
  appendPngEncoderChunk(png, "IEND", {});
  return png;
}

// Cairo's pixels are native-endian 32-bit words, alpha in the top byte, colours premultiplied.
std::uint32_t pngEncoderPixelAt(const unsigned char* row, int x) {
  std::uint32_t argb;
  std::memcpy(&argb, row + static_cast<std::ptrdiff_t>(x) * 4, sizeof argb);
  return argb;
}

// Straight colour from premultiplied, rounded the way Cairo's own PNG writer rounds.
unsigned char pngEncoderUnpremultiplied(std::uint32_t channel, std::uint32_t alpha) {
  return static_cast<unsigned char>((channel * 255 + alpha / 2) / alpha);
}

void pngEncoderStraightRow(const unsigned char* row, int width, unsigned char* out) {
  for (int x = 0; x < width; ++x, out += 4) {
    const std::uint32_t argb = pngEncoderPixelAt(row, x);
    const std::uint32_t alpha = argb >> 24;
    out[0] = static_cast<unsigned char>(argb >> 16);
    out[1] = static_cast<unsigned char>(argb >> 8);
    out[2] = static_cast<unsigned char>(argb);
    out[3] = static_cast<unsigned char>(alpha);
    if (alpha != 0xff && alpha != 0) {
      for (int channel = 0; channel < 3; ++channel) {
        out[channel] = pngEncoderUnpremultiplied(out[channel], alpha);
      }
    }
  }
}

// Opaque pixels need no conversion: the filtered RGB comes straight from two rows of words.
// False when a pixel turns out not to be opaque after all (`checkAlpha`: RGB24 keeps garbage in
// the top byte, and is opaque by definition).
bool pngEncoderFilterOpaqueRow(const unsigned char* row, const unsigned char* above, int width,
                               bool checkAlpha, unsigned char* out) {
  std::uint32_t alphas = 0xff000000;
  for (int x = 0; x < width; ++x, out += 3) {
    const std::uint32_t argb = pngEncoderPixelAt(row, x);
    const std::uint32_t up = pngEncoderPixelAt(above, x);
    alphas &= argb;
    out[0] = static_cast<unsigned char>((argb >> 16) - (up >> 16));
    out[1] = static_cast<unsigned char>((argb >> 8) - (up >> 8));
    out[2] = static_cast<unsigned char>(argb - up);
  }
  return !checkAlpha || (alphas >> 24) == 0xff;
}

// Writes into `out` the rows, each as its filter byte and then its bytes with the "up" filter
// (the difference from the row above). `filterRow(row, rowAbove, out)` writes a row's filtered
// bytes (the row above the first is all zeros); false, with `out` left half written, as soon as
// it returns false.
template <typename FilterRow>
bool pngEncoderFilterRows(const unsigned char* data, int width, int height, int stride,
                          std::size_t rowBytes, unsigned char* out, FilterRow filterRow) {
  const std::size_t sourceBytes = static_cast<std::size_t>(width) * 4;
  const std::vector<unsigned char> zeros(sourceBytes, 0);
  const unsigned char* above = nullptr;
  for (int y = 0; y < height; ++y, above = data, data += stride, out += rowBytes + 1) {
    out[0] = kPngEncoderUpFilter;
    // A row that repeats the one above filters to zeros: nothing to convert or check.
    if (above != nullptr && std::memcmp(data, above, sourceBytes) == 0) {
      std::memset(out + 1, 0, rowBytes);
      continue;
    }
    if (!filterRow(data, above != nullptr ? above : zeros.data(), out + 1)) return false;
  }
  return true;
}

}  // namespace

unsigned char* PngEncoder::Scratch::atLeast(std::size_t size) {
  if (size > size_) {
    bytes_.reset();  // before the larger one is made, so both are never held at once
    bytes_ = std::make_unique_for_overwrite<unsigned char[]>(size);
    size_ = size;
  }
  return bytes_.get();
}

void PngEncoder::CompressorRelease::operator()(libdeflate_compressor* compressor) const {
  libdeflate_free_compressor(compressor);
}

PngEncoder::PngEncoder() : compressor_(libdeflate_alloc_compressor(kPngCompressionLevel)) {
  if (!compressor_) throw std::bad_alloc();
}

PngEncoder::~PngEncoder() = default;

std::span<const unsigned char> PngEncoder::compress(std::span<const unsigned char> rows) {
  const std::size_t bound = libdeflate_zlib_compress_bound(compressor_.get(), rows.size());
  unsigned char* out = compressed_.atLeast(bound);
  // The bound always suffices, so the size written is never 0.
  const std::size_t written =
      libdeflate_zlib_compress(compressor_.get(), rows.data(), rows.size(), out, bound);
  return {out, written};
}

std::string PngEncoder::encode(cairo_surface_t* surface) {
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

  // Room for the rows with alpha, which an opaque image leaves partly untouched.
  const std::size_t pixelCount = static_cast<std::size_t>(width);
  unsigned char* rows = rows_.atLeast((pixelCount * 4 + 1) * static_cast<std::size_t>(height));
  // Most screens are opaque: written without alpha, and begun again with it the moment a
  // translucent pixel shows up.
  const bool checkAlpha = format == CAIRO_FORMAT_ARGB32;
  PngColorType colorType = PngColorType::rgb;
  std::size_t rowBytes = pixelCount * 3;
  const bool opaque = pngEncoderFilterRows(
      data, width, height, stride, rowBytes, rows,
      [&](const unsigned char* row, const unsigned char* above, unsigned char* out) {
        return pngEncoderFilterOpaqueRow(row, above, width, checkAlpha, out);
      });
  if (!opaque) {
    colorType = PngColorType::rgba;
    rowBytes = pixelCount * 4;
    std::vector<unsigned char> straightAbove(rowBytes, 0);
    std::vector<unsigned char> straight(rowBytes);
    pngEncoderFilterRows(data, width, height, stride, rowBytes, rows,
                         [&](const unsigned char* row, const unsigned char*, unsigned char* out) {
                           pngEncoderStraightRow(row, width, straight.data());
                           for (std::size_t i = 0; i < straight.size(); ++i) {
                             out[i] = static_cast<unsigned char>(straight[i] - straightAbove[i]);
                           }
                           std::swap(straight, straightAbove);
                           return true;
                         });
  }
  const std::size_t rowsSize = (rowBytes + 1) * static_cast<std::size_t>(height);
  return pngEncoderFile(width, height, colorType, compress({rows, rowsSize}));
}

std::string encodePNG(cairo_surface_t* surface) {
  // Screenshots come one after another on one thread, so each reuses the last one's memory; a
  // thread keeps its encoder until it ends, with no lock and nothing shared.
  thread_local PngEncoder encoder;
  return encoder.encode(surface);
}

}  // namespace platform
