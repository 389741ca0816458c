#include "platform/maps/mbtiles_tile_source.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

#include "platform/foundation/files.hpp"
#include "platform/maps/map_zoom.hpp"
#include "platform/store/database.hpp"
#include "platform/store/read_budget.hpp"

namespace platform {
namespace {

// A tile's bytes are bounded as a tile server's answer is. The query gives a longer blob as no
// bytes, which do not decode, without loading it: length() reads the row's header only.
constexpr std::int64_t kMaxTileBlobBytes = std::int64_t{16} << 20;
constexpr const char* kTileQuery =
    "SELECT CASE WHEN length(tile_data) <= ? THEN tile_data END FROM tiles"
    " WHERE zoom_level = ? AND tile_column = ? AND tile_row = ?";

/// The file, opened read-only for tile reads. A `tiles` view that joins a table of images
/// without an index on the join's key would have SQLite build an automatic covering index for
/// the query, a copy of every blob, before the length check reads a row; without it the join
/// scans the images, a page at a time.
Result<std::unique_ptr<Database>, StoreError> openTiles(const std::filesystem::path& file) {
  auto opened = Database::open(file, Database::OpenMode::readOnly);
  if (opened && !opened.value()->execute("PRAGMA automatic_index = OFF")) {
    return opened.value()->lastError();
  }
  return opened;
}

std::optional<int> parseLevel(const std::string& text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < 0 || value > kMaximumZoomLevel) return std::nullopt;
  return value;
}

// Whether `tiles` is the deduplicated layout's view over `map` (the keys) and `images` (the
// blobs): there `map` alone holds every level.
bool levelsAreInMapTable(Database& db) {
  const std::optional<Value> tiles =
      db.queryValue("SELECT type FROM sqlite_master WHERE name = 'tiles'");
  return tiles && tiles->textValue() == "view" &&
         db.queryValue("SELECT 1 FROM pragma_table_info('map') WHERE name = 'zoom_level'");
}

std::optional<int> levelFrom(const Statement& row, int column) {
  if (row.columnIsNull(column)) return std::nullopt;
  return static_cast<int>(std::clamp<std::int64_t>(row.columnInt64(column), 0, kMaximumZoomLevel));
}

struct ZoomRange {
  int minimum = 0;
  int maximum = kMaximumZoomLevel;
  bool cutShort = false;  // the levels could not be read within the budget: every level
};

// The levels the file has tiles for (invariant 5); none when it has no tiles.
std::optional<ZoomRange> zoomRange(Database& db, std::uint64_t budgetPages) {
  std::optional<int> minimum;
  std::optional<int> maximum;
  {
    const ReadBudget budget(db, budgetPages);
    Statement metadata = db.prepare("SELECT name, value FROM metadata");
    while (metadata.step() == StepResult::row) {
      const std::string name = metadata.columnText(0);
      if (name == "minzoom") minimum = parseLevel(metadata.columnText(1));
      if (name == "maxzoom") maximum = parseLevel(metadata.columnText(1));
    }
  }
  if (!minimum || !maximum) {
    // Asked of the rows' keys only: the view of the deduplicated layout would step over an
    // image's blob to join each row.
    const ReadBudget budget(db, budgetPages);
    const std::string table = levelsAreInMapTable(db) ? "map" : "tiles";
    Statement levels = db.prepare("SELECT MIN(zoom_level), MAX(zoom_level) FROM " + table);
    const StepResult read = levels.step();
    if (budget.exhausted()) return ZoomRange{.cutShort = true};
    if (read != StepResult::row) return std::nullopt;
    minimum = levelFrom(levels, 0);
    maximum = levelFrom(levels, 1);
    if (!minimum || !maximum) return std::nullopt;
  }
  if (*minimum > *maximum) return std::nullopt;
  return ZoomRange{*minimum, *maximum};
}

}  // namespace

std::shared_ptr<MBTilesTileSource> MBTilesTileSource::open(const std::filesystem::path& file,
                                                           MapDiagnostics diagnostics,
                                                           std::uint64_t queryBudgetPages) {
  const std::string prefix = "Map tiles " + file.string() + ": ";
  // SQLite would open a FIFO and wait for its writer for ever.
  if (auto checked = files::checkRegularFile(file); !checked.ok()) {
    report(diagnostics, prefix + checked.error().description + "; drawing the plain map");
    return nullptr;
  }
  auto opened = openTiles(file);
  if (!opened) {
    report(diagnostics, prefix + opened.error().description + "; drawing the plain map");
    return nullptr;
  }
  Database& db = *opened.value();
  Statement probe = db.prepare(kTileQuery);
  if (!probe.isValid()) {
    report(diagnostics,
           prefix + "not an MBTiles file (" + probe.errorMessage() + "); drawing the plain map");
    return nullptr;
  }
  const auto range = zoomRange(db, queryBudgetPages);
  if (!range) {
    report(diagnostics, prefix + "holds no tiles; drawing the plain map");
    return nullptr;
  }
  if (range->cutShort) {
    report(diagnostics, prefix +
                            "its zoom levels cannot be read without stepping over its tiles' "
                            "bytes; asking for tiles at every level");
  }
  return std::make_shared<MBTilesTileSource>(Passkey{}, file, std::move(diagnostics),
                                             queryBudgetPages, range->minimum, range->maximum);
}

MBTilesTileSource::MBTilesTileSource(Passkey, std::filesystem::path file,
                                     MapDiagnostics diagnostics, std::uint64_t queryBudgetPages,
                                     int minimumZoom, int maximumZoom)
    : file_(std::move(file)),
      diagnostics_(std::move(diagnostics)),
      queryBudgetPages_(queryBudgetPages),
      minimumZoom_(minimumZoom),
      maximumZoom_(maximumZoom) {}

MBTilesTileSource::~MBTilesTileSource() = default;

MapTileSource::Lookup MBTilesTileSource::tile(const MapTileKey& key) {
  if (auto image = cache_.find(key)) return Lookup{std::move(image), false};
  {
    const std::lock_guard lock(mutex_);
    if (absent_.contains(key)) return Lookup{};
  }
  const std::optional<std::string> blob = readBlob(key);
  if (!blob) {
    rememberAbsent(key);
    return Lookup{};
  }
  std::shared_ptr<const Image> image = decodeTileImage(*blob);
  if (!image) {
    {
      const std::lock_guard lock(mutex_);
      reportOnce(reportedUndecodable_, "a tile does not decode (z " + std::to_string(key.zoom) +
                                           ", x " + std::to_string(key.x) + ", y " +
                                           std::to_string(key.y) + "); drawing the plain map");
    }
    rememberAbsent(key);
    return Lookup{};
  }
  cache_.insert(key, image);
  return Lookup{std::move(image), false};
}

Database* MBTilesTileSource::connectionForThisThread() {
  const std::lock_guard lock(mutex_);
  auto& connection = connections_[std::this_thread::get_id()];
  if (!connection) {
    auto opened = openTiles(file_);
    if (!opened) {
      reportOnce(reportedReadFailure_, opened.error().description + "; drawing the plain map");
      return nullptr;
    }
    connection = std::move(opened.value());
  }
  return connection.get();
}

std::optional<std::string> MBTilesTileSource::readBlob(const MapTileKey& key) {
  Database* db = connectionForThisThread();
  if (db == nullptr) return std::nullopt;
  // Only this thread uses its connection, so the read needs no lock.
  Statement query = db->cachedStatement(kTileQuery);
  const std::int64_t rowFromSouth = (std::int64_t{1} << key.zoom) - 1 - key.y;  // TMS rows
  query.bindInt64(0, kMaxTileBlobBytes);
  query.bindInt64(1, std::int64_t{key.zoom});
  query.bindInt64(2, std::int64_t{key.x});
  query.bindInt64(3, rowFromSouth);
  const ReadBudget budget(*db, queryBudgetPages_);
  const StepResult read = query.step();
  if (budget.exhausted()) {
    const std::lock_guard lock(mutex_);
    reportOnce(reportedReadFailure_,
               "a tile cannot be read without stepping over other tiles' bytes; drawing the "
               "plain map");
    return std::nullopt;
  }
  switch (read) {
    case StepResult::row:
      return query.columnBlob(0);
    case StepResult::done:
      return std::nullopt;
    case StepResult::error: {
      const std::lock_guard lock(mutex_);
      reportOnce(reportedReadFailure_,
                 "cannot read tiles (" + query.errorMessage() + "); drawing the plain map");
      return std::nullopt;
    }
  }
  return std::nullopt;
}

void MBTilesTileSource::reportOnce(bool& reported, std::string_view message) {
  if (reported) return;
  reported = true;
  report(diagnostics_, "Map tiles " + file_.string() + ": " + std::string(message));
}

void MBTilesTileSource::rememberAbsent(const MapTileKey& key) {
  const std::lock_guard lock(mutex_);
  if (absent_.size() >= kRememberedAbsentTiles) absent_.clear();
  absent_.insert(key);
}

}  // namespace platform
