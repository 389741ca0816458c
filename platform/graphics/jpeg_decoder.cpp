// Image::decodeJPEG: JPEG bytes into an ARGB32 image through libjpeg (libjpeg-turbo).
//
// libjpeg reports fatal errors through a callback that must not return; the decoder jumps back
// with longjmp. Only plain C data lives in the frame that calls setjmp, so the jump skips no
// destructor, and the surface is created only after the header has been read and its size
// found within the caller's bound.

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <bit>
#include <csetjmp>

#include "platform/graphics/cairo_handles.hpp"
#include "platform/graphics/image.hpp"

namespace platform {
namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

// A progressive JPEG may hold any number of scans, each a pass over every coefficient; real
// encoders write about ten, so a stream of thousands is refused rather than decoded for minutes.
constexpr int kMaxScans = 100;

void refuseEndlessScans(j_common_ptr info) {
  if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans) {
    info->err->error_exit(info);
  }
}

[[noreturn]] void jumpOut(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void ignoreMessage(j_common_ptr) {}

// Cairo's ARGB32 is one native-endian 32-bit word per pixel, alpha in the high byte.
constexpr J_COLOR_SPACE kCairoByteOrder =
    std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;

// Decodes into `surface` (made here once the size is known); false on any libjpeg error or
// warning (a truncated stream decodes with a warning and grey rows: that is no tile either). On
// failure the caller still owns whatever surface was made and destroys it.
bool decodeInto(const unsigned char* bytes, unsigned long size, int maxSide,
                cairo_surface_t** surface) {
  jpeg_decompress_struct info;
  ErrorManager errors;
  jpeg_progress_mgr progress{};
  progress.progress_monitor = refuseEndlessScans;
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = jumpOut;
  errors.base.output_message = ignoreMessage;
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  info.progress = &progress;
  jpeg_mem_src(&info, bytes, size);
  const auto bound = static_cast<JDIMENSION>(std::max(maxSide, 0));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width > bound ||
      info.image_height > bound) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = kCairoByteOrder;
  jpeg_start_decompress(&info);
  *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(info.output_width),
                                        static_cast<int>(info.output_height));
  if (cairo_surface_status(*surface) != CAIRO_STATUS_SUCCESS) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  cairo_surface_flush(*surface);
  unsigned char* pixels = cairo_image_surface_get_data(*surface);
  const int stride = cairo_image_surface_get_stride(*surface);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixels + static_cast<std::ptrdiff_t>(info.output_scanline) * stride;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  const bool clean = errors.base.num_warnings == 0;
  jpeg_destroy_decompress(&info);
  cairo_surface_mark_dirty(*surface);
  return clean;
}

}  // namespace

std::shared_ptr<const Image> Image::decodeJPEG(std::string_view bytes, double scale, int maxSide) {
  if (bytes.empty()) return nullptr;
  cairo_surface_t* surface = nullptr;
  const bool decoded = decodeInto(reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<unsigned long>(bytes.size()), maxSide, &surface);
  detail::SurfaceHandle owned(surface);
  if (!decoded) return nullptr;
  return adopt(owned.release(), scale);
}

}  // namespace platform
