#pragma once

// Fixtures of the map tests: tile images of one colour as PNG or JPEG bytes (also of any size
// in a few bytes, for the size bounds), and small MBTiles files written the way map tools write
// them (rows counted from the south).

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <png.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/graphics_context.hpp"
#include "platform/graphics/image_context.hpp"
#include "platform/maps/map_tile_key.hpp"
#include "platform/store/database.hpp"

namespace platform::map_tests {

inline std::shared_ptr<const Image> solidTile(const Color& color) {
  ImageContext canvas(Size{256, 256}, 1, ImageContext::Opacity::opaque);
  canvas.context().fillRect(Rect::make(0, 0, 256, 256), color);
  return canvas.makeImage();
}

inline std::string solidTilePNG(const Color& color) {
  return solidTile(color)->encodePNG();
}

inline std::string solidTileJPEG(const Color& color) {
  std::vector<unsigned char> row(256 * 3);
  for (std::size_t i = 0; i < 256; ++i) {
    row[i * 3] = static_cast<unsigned char>(color.red * 255 + 0.5);
    row[i * 3 + 1] = static_cast<unsigned char>(color.green * 255 + 0.5);
    row[i * 3 + 2] = static_cast<unsigned char>(color.blue * 255 + 0.5);
  }
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = 256;
  info.image_height = 256;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return bytes;
}

/// A black square PNG of `side` pixels, one bit a pixel: tiny once compressed, whatever its side.
inline std::string blackSquarePNG(int side) {
  std::string bytes;
  png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(writer);
  png_set_write_fn(
      writer, &bytes,
      [](png_structp png, png_bytep data, png_size_t length) {
        static_cast<std::string*>(png_get_io_ptr(png))
            ->append(reinterpret_cast<char*>(data), length);
      },
      nullptr);
  png_set_IHDR(writer, info, static_cast<png_uint_32>(side), static_cast<png_uint_32>(side), 1,
               PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(writer, info);
  std::vector<png_byte> row((static_cast<std::size_t>(side) + 7) / 8, 0);
  for (int y = 0; y < side; ++y) png_write_row(writer, row.data());
  png_write_end(writer, info);
  png_destroy_write_struct(&writer, &info);
  return bytes;
}

/// A grey square baseline JPEG of `side` pixels (a multiple of 16) built by hand: one component,
/// Huffman tables of one one-bit code each, so every 8x8 block is two zero bits (DC unchanged,
/// end of block) and 16000 pixels a side take 1 MB.
inline std::string greySquareJPEG(int side) {
  const auto high = static_cast<char>(side >> 8);
  const auto low = static_cast<char>(side & 0xFF);
  std::string bytes("\xFF\xD8", 2);                                           // SOI
  bytes += std::string("\xFF\xDB\x00\x43\x00", 5) + std::string(64, '\x01');  // DQT
  bytes += std::string("\xFF\xC0\x00\x0B\x08", 5) + high + low + high + low +
           std::string("\x01\x01\x11\x00", 4);  // SOF0, one component
  const std::string oneCode = std::string("\x01") + std::string(15, '\0') + '\0';
  bytes += std::string("\xFF\xC4\x00\x14\x00", 5) + oneCode;             // DC: difference 0
  bytes += std::string("\xFF\xC4\x00\x14\x10", 5) + oneCode;             // AC: end of block
  bytes += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);  // SOS
  const std::size_t blocks =
      static_cast<std::size_t>(side / 8) * static_cast<std::size_t>(side / 8);
  bytes += std::string((blocks * 2 + 7) / 8, '\0');
  return bytes + std::string("\xFF\xD9", 2);  // EOI
}

/// An MBTiles file holding `tiles` (keys in the XYZ scheme) with the given metadata.
inline void writeMBTiles(const std::filesystem::path& file, const std::string& format, int minZoom,
                         int maxZoom,
                         const std::vector<std::pair<MapTileKey, std::string>>& tiles) {
  auto opened = Database::open(file, Database::OpenMode::readWriteCreate);
  ASSERT_TRUE(opened) << file;
  Database& db = *opened.value();
  ASSERT_TRUE(
      db.execute("CREATE TABLE metadata (name TEXT, value TEXT);"
                 "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER,"
                 " tile_data BLOB);"));
  for (const auto& [name, value] :
       std::vector<std::pair<std::string, std::string>>{{"format", format},
                                                        {"minzoom", std::to_string(minZoom)},
                                                        {"maxzoom", std::to_string(maxZoom)}}) {
    Statement insert = db.prepare("INSERT INTO metadata VALUES (?, ?)");
    insert.bindText(0, name);
    insert.bindText(1, value);
    ASSERT_TRUE(insert.run());
  }
  for (const auto& [key, bytes] : tiles) {
    Statement insert = db.prepare("INSERT INTO tiles VALUES (?, ?, ?, CAST(? AS BLOB))");
    insert.bindInt64(0, std::int64_t{key.zoom});
    insert.bindInt64(1, std::int64_t{key.x});
    insert.bindInt64(2, (std::int64_t{1} << key.zoom) - 1 - key.y);
    insert.bindText(3, std::string_view(bytes));
    ASSERT_TRUE(insert.run());
  }
}

}  // namespace platform::map_tests
