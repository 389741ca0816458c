#include "platform/graphics/png_encoder.hpp"

#include <libdeflate.h>
#include <sched.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/side_by_side.hpp"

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
// (the difference from the row above). `above` is the row above the first, none for an image's
// first row (the row above it is all zeros). `filterRow(row, rowAbove, out)` writes a row's
// filtered bytes; false, with `out` left half written, as soon as it returns false.
template <typename FilterRow>
bool pngEncoderFilterRows(const unsigned char* data, int width, int height, int stride,
                          std::size_t rowBytes, const unsigned char* above, unsigned char* out,
                          FilterRow filterRow) {
  const std::size_t sourceBytes = static_cast<std::size_t>(width) * 4;
  const std::vector<unsigned char> zeros(above != nullptr ? 0 : sourceBytes, 0);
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

// The zlib stream's header: deflate with a 32 KiB window, a fast level.
constexpr unsigned char kPngEncoderStreamHeader[] = {0x78, 0x5e};
// More than a sync flush adds to a piece beyond deflateBound(): an empty stored block.
constexpr std::size_t kPngEncoderFlushBytes = 16;
// The most strips compressed at once by default, each by a compressor of its own (about 270 KB).
constexpr unsigned kPngEncoderMostWorkers = 8;

}  // namespace

// The strips of one image: which rows each holds, and how many are worked on at once.
struct PngEncoder::Strips {
  const unsigned char* data;
  int width;
  int height;
  int stride;
  bool checkAlpha;  // ARGB32: an opaque attempt must look at each pixel's alpha
  int rowsPerStrip;
  int count;
  int workers;

  int firstRow(int strip) const { return strip * rowsPerStrip; }
  int rowCount(int strip) const { return std::min(height - firstRow(strip), rowsPerStrip); }

  // Writes the strip's rows filtered into `out`, `rowBytes` each after its filter byte, with
  // `alpha` or without; false as soon as a pixel turns out not to be opaque (without `alpha`).
  bool filter(int strip, bool alpha, std::size_t rowBytes, unsigned char* out) const {
    const unsigned char* first = data + static_cast<std::ptrdiff_t>(firstRow(strip)) * stride;
    const unsigned char* above = strip > 0 ? first - stride : nullptr;
    if (!alpha) {
      return pngEncoderFilterRows(
          first, width, rowCount(strip), stride, rowBytes, above, out,
          [&](const unsigned char* row, const unsigned char* rowAbove, unsigned char* written) {
            return pngEncoderFilterOpaqueRow(row, rowAbove, width, checkAlpha, written);
          });
    }
    std::vector<unsigned char> straightAbove(rowBytes, 0);
    std::vector<unsigned char> straight(rowBytes);
    if (above != nullptr) pngEncoderStraightRow(above, width, straightAbove.data());
    return pngEncoderFilterRows(
        first, width, rowCount(strip), stride, rowBytes, above, out,
        [&](const unsigned char* row, const unsigned char*, unsigned char* written) {
          pngEncoderStraightRow(row, width, straight.data());
          for (std::size_t i = 0; i < straight.size(); ++i) {
            written[i] = static_cast<unsigned char>(straight[i] - straightAbove[i]);
          }
          std::swap(straight, straightAbove);
          return true;
        });
  }
};

// Compresses strips into raw deflate pieces that join into one stream.
class PngEncoder::StripDeflater {
 public:
  StripDeflater() {
    if (deflateInit2(&stream_, kPngZlibLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      throw std::bad_alloc();
    }
  }
  ~StripDeflater() { deflateEnd(&stream_); }
  StripDeflater(const StripDeflater&) = delete;
  StripDeflater& operator=(const StripDeflater&) = delete;

  /// Room enough for the piece of `size` bytes of rows.
  std::size_t room(std::size_t size) {
    return deflateBound(&stream_, static_cast<uLong>(size)) + kPngEncoderFlushBytes;
  }

  /// `rows` compressed into `out`, which has `room(rows.size())` bytes: a piece ending with the
  /// stream's last block when `last`, else with a sync flush, on a byte. Its length.
  std::size_t compress(std::span<const unsigned char> rows, bool last, unsigned char* out,
                       std::size_t room) {
    deflateReset(&stream_);  // nothing of the strip before
    stream_.next_in = const_cast<unsigned char*>(rows.data());
    stream_.avail_in = static_cast<uInt>(rows.size());
    stream_.next_out = out;
    stream_.avail_out = static_cast<uInt>(room);
    const int result = deflate(&stream_, last ? Z_FINISH : Z_SYNC_FLUSH);
    // The room always suffices: the whole strip goes in one call.
    const bool whole = last ? result == Z_STREAM_END
                            : result == Z_OK && stream_.avail_in == 0 && stream_.avail_out > 0;
    if (!whole) fatalError("A PNG strip did not fit the room zlib promised for it");
    return room - stream_.avail_out;
  }

 private:
  z_stream stream_{};
};

unsigned char* PngEncoder::Scratch::atLeast(std::size_t size) {
  if (size > size_) {
    bytes_.reset();  // before the larger one is made, so both are never held at once
    bytes_ = std::make_unique_for_overwrite<unsigned char[]>(size);
    size_ = size;
  }
  return bytes_.get();
}

PngEncoder::PngEncoder(unsigned mostAtOnce) : mostAtOnce_(std::max(1u, mostAtOnce)) {}

unsigned PngEncoder::defaultStripsAtOnce() {
  // The cores this process may run on: fewer than the machine's when it is pinned to some.
  cpu_set_t allowed;
  const int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                        ? CPU_COUNT(&allowed)
                        : static_cast<int>(std::thread::hardware_concurrency());
  return std::min(static_cast<unsigned>(std::max(cores, 1)), kPngEncoderMostWorkers);
}

PngEncoder::~PngEncoder() = default;

bool PngEncoder::encodeStrips(const Strips& strips, bool alpha) {
  const auto width = static_cast<std::size_t>(strips.width);
  const std::size_t rowBytes = width * (alpha ? 4 : 3);
  unsigned char* rows = rows_.atLeast((rowBytes + 1) * static_cast<std::size_t>(strips.height));
  std::size_t at = sizeof kPngEncoderStreamHeader;
  for (int k = 0; k < strips.count; ++k) {
    StripResult& result = stripResults_[static_cast<std::size_t>(k)];
    result.at = at;
    result.rowBytes = (rowBytes + 1) * static_cast<std::size_t>(strips.rowCount(k));
    result.room = deflaters_.front()->room(result.rowBytes);
    at += result.room;
  }
  unsigned char* pieces = compressed_.atLeast(at + 4);  // and the stream's checksum

  std::atomic<int> next{0};
  std::atomic<bool> translucent{false};
  runSideBySide(strips.workers, [&](int worker) {
    StripDeflater& deflater = *deflaters_[static_cast<std::size_t>(worker)];
    for (int k = next++; k < strips.count && !translucent; k = next++) {
      StripResult& result = stripResults_[static_cast<std::size_t>(k)];
      unsigned char* out = rows + (rowBytes + 1) * static_cast<std::size_t>(strips.firstRow(k));
      if (!strips.filter(k, alpha, rowBytes, out)) {
        translucent = true;
        return;
      }
      const std::span<const unsigned char> stripRows(out, result.rowBytes);
      result.length =
          deflater.compress(stripRows, k + 1 == strips.count, pieces + result.at, result.room);
      // libdeflate's Adler-32 takes a fraction of zlib's time.
      result.checksum = libdeflate_adler32(1, stripRows.data(), stripRows.size());
    }
  });
  return !translucent;
}

std::span<const unsigned char> PngEncoder::joinStrips(const Strips& strips) {
  unsigned char* stream = compressed_.data();  // as encodeStrips() left it
  std::memcpy(stream, kPngEncoderStreamHeader, sizeof kPngEncoderStreamHeader);
  std::size_t end = sizeof kPngEncoderStreamHeader;
  uLong checksum = adler32(0, nullptr, 0);
  for (int k = 0; k < strips.count; ++k) {
    const StripResult& result = stripResults_[static_cast<std::size_t>(k)];
    std::memmove(stream + end, stream + result.at, result.length);
    end += result.length;
    checksum = adler32_combine(checksum, result.checksum, static_cast<z_off_t>(result.rowBytes));
  }
  for (int shift = 24; shift >= 0; shift -= 8) {
    stream[end++] = static_cast<unsigned char>(checksum >> shift);
  }
  return {stream, end};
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

  const int rowsPerStrip =
      static_cast<int>(std::max<std::size_t>(1, kPngStripPixels / static_cast<std::size_t>(width)));
  const int count = (height + rowsPerStrip - 1) / rowsPerStrip;
  const int workers = static_cast<int>(std::min(static_cast<unsigned>(count), mostAtOnce_));
  const Strips strips{data,         width, height, stride, format == CAIRO_FORMAT_ARGB32,
                      rowsPerStrip, count, workers};
  while (deflaters_.size() < static_cast<std::size_t>(workers)) {
    deflaters_.push_back(std::make_unique<StripDeflater>());
  }
  stripResults_.resize(static_cast<std::size_t>(count));
  // Most screens are opaque: written without alpha, and begun again with it the moment a
  // translucent pixel shows up.
  PngColorType colorType = PngColorType::rgb;
  if (!encodeStrips(strips, false)) {
    colorType = PngColorType::rgba;
    encodeStrips(strips, true);
  }
  return pngEncoderFile(width, height, colorType, joinStrips(strips));
}

std::string encodePNG(cairo_surface_t* surface) {
  // Screenshots come one after another on one thread, so each reuses the last one's memory; a
  // thread keeps its encoder until it ends, with no lock and nothing shared.
  thread_local PngEncoder encoder;
  return encoder.encode(surface);
}

}  // namespace platform
