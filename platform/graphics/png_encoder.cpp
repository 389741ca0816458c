#include "platform/graphics/png_encoder.hpp"

#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace platform {

namespace {

constexpr unsigned char kPngEncoderUpFilter = 2;
// Chunks may hold up to 2^31 - 1 bytes; larger pixel data is split well below that.
constexpr std::size_t kPngEncoderMaxChunk = std::size_t{1} << 30;

void appendPngEncoderWord(std::string& png, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<char>(value >> shift));
}

// The chunk's CRC covers its type and data, which end the file so far from `typeStart` on.
void appendPngEncoderChecksum(std::string& png, std::size_t typeStart) {
  const auto* typeAndData = reinterpret_cast<const Bytef*>(png.data() + typeStart);
  appendPngEncoderWord(png, static_cast<std::uint32_t>(crc32_z(crc32(0, nullptr, 0), typeAndData,
                                                               png.size() - typeStart)));
}

void appendPngEncoderChunk(std::string& png, std::string_view type, std::string_view data) {
  appendPngEncoderWord(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeStart = png.size();
  png.append(type);
  png.append(data);
  appendPngEncoderChecksum(png, typeStart);
}

// The file up to its pixel data: the signature, the header chunk and the start of the chunk
// that holds the pixels, its length filled in by `closePngEncoderFile`.
std::string pngEncoderHead(int width, int height, bool withAlpha) {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  appendPngEncoderWord(header, static_cast<std::uint32_t>(width));
  appendPngEncoderWord(header, static_cast<std::uint32_t>(height));
  // Eight bits a channel, RGB or RGBA, deflate, adaptive filters, not interlaced.
  header += {'\x08', withAlpha ? '\x06' : '\x02', '\0', '\0', '\0'};
  appendPngEncoderChunk(png, "IHDR", header);
  appendPngEncoderWord(png, 0);
  png.append("IDAT");
  return png;
}

void closePngEncoderFile(std::string& png, std::size_t dataStart) {
  const std::size_t dataSize = png.size() - dataStart;
  if (dataSize <= kPngEncoderMaxChunk) {
    for (int byte = 0; byte < 4; ++byte) {
      png[dataStart - 8 + byte] = static_cast<char>(dataSize >> (24 - 8 * byte));
    }
    appendPngEncoderChecksum(png, dataStart - 4);
  } else {
    const std::string data = png.substr(dataStart);
    png.resize(dataStart - 8);
    for (std::size_t at = 0; at < data.size(); at += kPngEncoderMaxChunk) {
      appendPngEncoderChunk(png, "IDAT", std::string_view(data).substr(at, kPngEncoderMaxChunk));
    }
  }
  appendPngEncoderChunk(png, "IEND", {});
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

// `head` and then `rows` as one zlib stream.
std::string pngEncoderCompressed(std::string head, std::span<const unsigned char> rows) {
  const std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
      libdeflate_alloc_compressor(kPngCompressionLevel), &libdeflate_free_compressor);
  if (!compressor) throw std::bad_alloc();
  const std::size_t start = head.size();
  const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), rows.size());
  head.resize(start + bound);
  // The bound always suffices, so the size written is never 0.
  const std::size_t written = libdeflate_zlib_compress(compressor.get(), rows.data(), rows.size(),
                                                       head.data() + start, bound);
  head.resize(start + written);
  return head;
}

// `head` and the rows, each with the "up" filter (the difference from the row above), as one
// zlib stream. `filterRow(row, rowAbove, out)` writes a row's filtered bytes (the row above the
// first is all zeros); the stream is abandoned (nullopt) when it returns false.
template <typename FilterRow>
std::optional<std::string> pngEncoderPixelStream(std::string head, const unsigned char* data,
                                                 int width, int height, int stride,
                                                 std::size_t rowBytes, FilterRow filterRow) {
  const std::size_t sourceBytes = static_cast<std::size_t>(width) * 4;
  const std::vector<unsigned char> zeros(sourceBytes, 0);
  // libdeflate compresses one buffer whole: every filtered row, each after its filter byte.
  std::vector<unsigned char> rows((rowBytes + 1) * static_cast<std::size_t>(height));
  unsigned char* out = rows.data();
  const unsigned char* above = nullptr;
  for (int y = 0; y < height; ++y, above = data, data += stride, out += rowBytes + 1) {
    out[0] = kPngEncoderUpFilter;
    // A row that repeats the one above filters to zeros: nothing to convert or check.
    if (above != nullptr && std::memcmp(data, above, sourceBytes) == 0) {
      std::memset(out + 1, 0, rowBytes);
      continue;
    }
    if (!filterRow(data, above != nullptr ? above : zeros.data(), out + 1)) return std::nullopt;
  }
  return pngEncoderCompressed(std::move(head), rows);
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

  // Most screens are opaque: written without alpha, and begun again with it the moment a
  // translucent pixel shows up.
  const bool checkAlpha = format == CAIRO_FORMAT_ARGB32;
  const std::size_t pixelCount = static_cast<std::size_t>(width);
  std::string head = pngEncoderHead(width, height, false);
  const std::size_t dataStart = head.size();
  std::optional<std::string> png = pngEncoderPixelStream(
      std::move(head), data, width, height, stride, pixelCount * 3,
      [&](const unsigned char* row, const unsigned char* above, unsigned char* out) {
        return pngEncoderFilterOpaqueRow(row, above, width, checkAlpha, out);
      });
  if (!png) {
    std::vector<unsigned char> straightAbove(pixelCount * 4, 0);
    std::vector<unsigned char> straight(pixelCount * 4);
    png = pngEncoderPixelStream(
        pngEncoderHead(width, height, true), data, width, height, stride, pixelCount * 4,
        [&](const unsigned char* row, const unsigned char*, unsigned char* out) {
          pngEncoderStraightRow(row, width, straight.data());
          for (std::size_t i = 0; i < straight.size(); ++i) {
            out[i] = static_cast<unsigned char>(straight[i] - straightAbove[i]);
          }
          std::swap(straight, straightAbove);
          return true;
        });
  }
  closePngEncoderFile(*png, dataStart);
  return std::move(*png);
}

}  // namespace platform
