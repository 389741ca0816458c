#pragma once

// PNG encoding made for speed: a screenshot of a phone screen is three million pixels, and the
// encoder runs whenever one is taken.
//
// Every row takes the "up" filter (rows of an interface repeat the row above: bars, backgrounds,
// list separators), which leaves mostly runs of zeros; `PngDeflater` packs those runs about as
// tightly as zlib's fastest run-length mode, several times faster. A row equal to the one above is
// neither converted nor filtered. An image whose pixels are all opaque is written without an
// alpha channel. Decoding gives back exactly the pixels encoded.

#include <cairo.h>

#include <string>

namespace platform {

/// The PNG bytes of an ARGB32 image surface (premultiplied alpha, as Cairo keeps it; the file
/// holds straight alpha). Empty when the surface is not an ARGB32 or RGB24 image.
std::string encodePNG(cairo_surface_t* surface);

}  // namespace platform
