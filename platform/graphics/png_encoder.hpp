#pragma once

// PNG encoding made for speed: a screenshot of a phone screen is three million pixels, and the
// encoder runs whenever one is taken.
//
// Every row takes the "up" filter (rows of an interface repeat the row above: bars, backgrounds,
// list separators), which leaves mostly runs of zeros; zlib at kPngZlibLevel compresses them,
// and its matches also find what repeats along a row (a map's streets, a dial's ticks). A row
// equal to the one above is neither converted nor filtered. An image whose pixels are all opaque
// is written without an alpha channel. Decoding gives back exactly the pixels encoded.
//
// The rows are cut into strips of about kPngStripPixels pixels, filtered and compressed side by
// side and joined into one zlib stream as pigz joins its blocks: every strip but the last ends on
// a byte with a sync flush, and the stream's Adler-32 is combined from the strips'. A strip starts
// without the one before it as a dictionary: at a quarter of a million pixels a strip, that makes
// no measurable difference to the file.
//
// Invariants:
//  1. An encoder's output depends on the image alone: the strips depend on its size, never on
//     the machine's cores or the order they end in, and what an earlier image left in the
//     buffers or compressors is never read, so a reused encoder writes the bytes a fresh one
//     would.
//  2. Its buffers only grow, to the largest image it has encoded; they are never cleared, since
//     every byte an image reads has been written for that image first.

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform {

/// zlib's level for each strip. On a phone screenshot it takes about level 1's time for a file 4%
/// smaller, and level 3 a sixth longer for 5% less; zlib's run-length strategy, as fast, writes a
/// trip's preview, whose streets repeat along a row, nearly twice as large.
inline constexpr int kPngZlibLevel = 2;

/// The pixels of a strip: a phone screenshot makes twelve, a map tile or a trip's preview one.
inline constexpr std::size_t kPngStripPixels = std::size_t{1} << 18;

/// Writes PNG files, keeping its compressors and working memory from one image to the next: the
/// filtered rows of a phone screen are 9 MB, and pages touched afresh for every screenshot cost
/// as much as compressing them. One thread at a time.
class PngEncoder {
 public:
  /// Compresses up to `mostAtOnce` strips at once (at least one): by default as many as the
  /// process may run on cores, up to eight.
  explicit PngEncoder(unsigned mostAtOnce = defaultStripsAtOnce());
  ~PngEncoder();
  PngEncoder(const PngEncoder&) = delete;
  PngEncoder& operator=(const PngEncoder&) = delete;

  /// The PNG bytes of an ARGB32 image surface (premultiplied alpha, as Cairo keeps it; the file
  /// holds straight alpha) or an RGB24 one. Empty for any other surface.
  std::string encode(cairo_surface_t* surface);

  static unsigned defaultStripsAtOnce();

 private:
  // Bytes kept between images: at least the size asked for, whatever an earlier image left.
  class Scratch {
   public:
    unsigned char* atLeast(std::size_t size);
    unsigned char* data() const { return bytes_.get(); }

   private:
    std::unique_ptr<unsigned char[]> bytes_;
    std::size_t size_ = 0;
  };
  class StripDeflater;
  struct Strips;

  // Filters and compresses every strip with `alpha` or without; false when a strip turns out to
  // hold a pixel that is not opaque (only possible without `alpha`).
  bool encodeStrips(const Strips& strips, bool alpha);
  // The strips' compressed pieces joined into one zlib stream, in compressed_.
  std::span<const unsigned char> joinStrips(const Strips& strips);

  const unsigned mostAtOnce_;
  std::vector<std::unique_ptr<StripDeflater>> deflaters_;  // one for each strip at work at once
  Scratch rows_;        // every row filtered, each after its filter byte
  Scratch compressed_;  // each strip's compressed piece in its own room, then the stream
  struct StripResult {
    std::size_t rowBytes = 0;    // its filtered rows, each with its filter byte
    std::size_t at = 0;          // where its room in compressed_ starts
    std::size_t room = 0;        // bytes of that room
    std::size_t length = 0;      // of its compressed piece
    std::uint32_t checksum = 1;  // Adler-32 of its filtered rows
  };
  std::vector<StripResult> stripResults_;
};

/// `encode` by the calling thread's own encoder, kept for the thread's next image.
std::string encodePNG(cairo_surface_t* surface);

}  // namespace platform
