#pragma once

// PNG encoding made for speed: a screenshot of a phone screen is three million pixels, and the
// encoder runs whenever one is taken.
//
// Every row takes the "up" filter (rows of an interface repeat the row above: bars, backgrounds,
// list separators), which leaves mostly runs of zeros; libdeflate compresses them at
// `kPngCompressionLevel`. A row equal to the one above is neither converted nor filtered. An image
// whose pixels are all opaque is written without an alpha channel. Decoding gives back exactly the
// pixels encoded.
//
// Invariants:
//  1. An encoder's output depends on the image alone: what an earlier image left in its buffers
//     is never read, so a reused encoder writes the bytes a fresh one would.
//  2. Its buffers only grow, to the largest image it has encoded; they are never cleared, since
//     every byte an image reads has been written for that image first.

#include <cairo.h>

#include <cstddef>
#include <memory>
#include <span>
#include <string>

struct libdeflate_compressor;

namespace platform {

/// libdeflate's level for the pixels: on an up-filtered phone screen levels 3 to 5 take about the
/// same time and 1 and 2 longer; 4 writes a file a twentieth smaller than 3 does.
inline constexpr int kPngCompressionLevel = 4;

/// Writes PNG files, keeping its compressor and working memory from one image to the next: the
/// filtered rows of a phone screen and their compressed stream are 9 MB each, and pages touched
/// afresh for every screenshot cost as much as compressing them. One thread at a time.
class PngEncoder {
 public:
  PngEncoder();
  ~PngEncoder();
  PngEncoder(const PngEncoder&) = delete;
  PngEncoder& operator=(const PngEncoder&) = delete;

  /// The PNG bytes of an ARGB32 image surface (premultiplied alpha, as Cairo keeps it; the file
  /// holds straight alpha) or an RGB24 one. Empty for any other surface.
  std::string encode(cairo_surface_t* surface);

 private:
  // Bytes kept between images: at least the size asked for, whatever an earlier image left.
  class Scratch {
   public:
    unsigned char* atLeast(std::size_t size);

   private:
    std::unique_ptr<unsigned char[]> bytes_;
    std::size_t size_ = 0;
  };
  struct CompressorRelease {
    void operator()(libdeflate_compressor* compressor) const;
  };

  // `rows` as one zlib stream, in compressed_.
  std::span<const unsigned char> compress(std::span<const unsigned char> rows);

  std::unique_ptr<libdeflate_compressor, CompressorRelease> compressor_;
  Scratch rows_;        // every row filtered, each after its filter byte
  Scratch compressed_;  // the zlib stream of rows_, as long as libdeflate's bound
};

/// `encode` by the calling thread's own encoder, kept for the thread's next image.
std::string encodePNG(cairo_surface_t* surface);

}  // namespace platform
