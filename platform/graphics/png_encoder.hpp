#pragma once

// PNG encoding made for speed: a screenshot of a phone screen is three million pixels, and the
// encoder runs whenever one is taken.
//
// Every row takes the "up" filter (rows of an interface repeat the row above: bars, backgrounds,
// list separators), which leaves mostly runs of zeros; libdeflate compresses them at
// `kPngCompressionLevel`. A row equal to the one above is neither converted nor filtered. An image
// whose pixels are all opaque is written without an alpha channel. Decoding gives back exactly the
// pixels encoded.

#include <cairo.h>

#include <string>

namespace platform {

/// libdeflate's level for the pixels: on an up-filtered phone screen levels 3 to 5 take about the
/// same time and 1 and 2 longer; 4 writes a file a twentieth smaller than 3 does.
inline constexpr int kPngCompressionLevel = 4;

/// The PNG bytes of an ARGB32 image surface (premultiplied alpha, as Cairo keeps it; the file
/// holds straight alpha). Empty when the surface is not an ARGB32 or RGB24 image.
std::string encodePNG(cairo_surface_t* surface);

}  // namespace platform
