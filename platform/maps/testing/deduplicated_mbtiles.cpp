/*
 * Builds an MBTiles database in which all keys show one image: the schema, the metadata rows, the
 * single blob, then one map row per key. Everything runs in one transaction, and a failing step
 * returns its error at once, without reaching COMMIT.
 */
#include "platform/maps/testing/deduplicated_mbtiles.hpp"

#include "platform/store/database.hpp"

namespace platform::testing {
namespace {

// Takes the error from the connection straight after the failure, before another call on it can
// replace it.
Result<void, StoreError> run(Statement& statement, Database& db) {
  if (!statement.run()) return db.lastError();
  return {};
}

}  // namespace

Result<void, StoreError> writeDeduplicatedMBTiles(const std::filesystem::path& file,
                                                  const DeduplicatedMBTiles& tiles) {
  auto opened = Database::open(file, Database::OpenMode::readWriteCreate);
  if (!opened) return opened.error();
  Database& db = *opened.value();
  // BEGIN has no COMMIT in this batch: the transaction stays open over the inserts below.
  if (!db.execute("BEGIN;"
                  "CREATE TABLE metadata (name TEXT, value TEXT);"
                  "CREATE TABLE map (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER,"
                  " tile_id TEXT);"
                  "CREATE TABLE images (tile_data BLOB, tile_id TEXT);"
                  "CREATE VIEW tiles AS SELECT map.zoom_level AS zoom_level,"
                  " map.tile_column AS tile_column, map.tile_row AS tile_row,"
                  " images.tile_data AS tile_data"
                  " FROM map JOIN images ON images.tile_id = map.tile_id;")) {
    return db.lastError();
  }
  std::vector<std::pair<std::string, std::string>> metadata{{"format", tiles.format}};
  if (tiles.zoomMetadata) {
    metadata.emplace_back("minzoom", std::to_string(tiles.zoomMetadata->first));
    metadata.emplace_back("maxzoom", std::to_string(tiles.zoomMetadata->second));
  }
  for (const auto& [name, value] : metadata) {
    Statement insert = db.prepare("INSERT INTO metadata VALUES (?, ?)");
    insert.bindText(0, name);
    insert.bindText(1, value);
    if (auto inserted = run(insert, db); !inserted.ok()) return inserted;
  }
  // The value is bound as text, so the CAST is what makes it a BLOB. The identifier must equal the
  // one in the map rows, or the view's join yields no tiles.
  Statement image = db.prepare("INSERT INTO images VALUES (CAST(? AS BLOB), 'the one image')");
  image.bindText(0, tiles.image);
  if (auto inserted = run(image, db); !inserted.ok()) return inserted;
  for (const MapTileKey& key : tiles.keys) {
    Statement insert = db.prepare("INSERT INTO map VALUES (?, ?, ?, 'the one image')");
    insert.bindInt64(0, std::int64_t{key.zoom});
    insert.bindInt64(1, std::int64_t{key.x});
    // Flips the row to count from the south: zoom 3 has 8 rows, so y = 1 is stored as 8 - 1 - 1 =
    // 6.
    insert.bindInt64(2, (std::int64_t{1} << key.zoom) - 1 - key.y);
    if (auto inserted = run(insert, db); !inserted.ok()) return inserted;
  }
  if (!db.execute("COMMIT")) return db.lastError();
  return {};
}

}  // namespace platform::testing
