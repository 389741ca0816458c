#pragma once

// Fixtures of the map tests: tile images of one colour as PNG or JPEG bytes, and small MBTiles
// files written the way map tools write them (rows counted from the south).

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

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
  ImageContext canvas(Size{256, 256}, 1, true);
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
