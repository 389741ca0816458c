#pragma once

// PNG encoding made for speed: a screenshot of a phone screen is three million pixels, and the
// encoder runs whenever one is taken.
//
// zlib's fastest level with the "up" filter (rows of an interface repeat the row above: bars,
// backgrounds, list separators) and run-length matching compresses such an image to about the
// size libpng's defaults give, in a fraction of the time. An image whose pixels are all opaque is
// written without an alpha channel. Decoding gives back exactly the pixels encoded.

#include <cairo.h>

#include <string>

namespace platform {

/// The PNG bytes of an ARGB32 image surface (premultiplied alpha, as Cairo keeps it; the file
/// holds straight alpha). Empty when the surface is not an ARGB32 or RGB24 image or libpng fails.
std::string encodePNG(cairo_surface_t* surface);

}  // namespace platform
