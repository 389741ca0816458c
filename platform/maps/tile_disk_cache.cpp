/*
 * Stores tiles as files and tracks their sizes and order of use in memory. read() loads and
 * decodes its file, and write() encodes and stores its own, before taking the mutex; both then
 * build the index if needed and update it. The methods ending in Locked expect the caller to hold
 * the mutex.
 */
#include "platform/maps/tile_disk_cache.hpp"

#include <algorithm>
#include <system_error>
#include <vector>

#include "platform/foundation/files.hpp"
#include "platform/foundation/json.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;

}  // namespace

std::optional<TileDiskCache::Entry> TileDiskCache::decodeEntry(std::string_view content) {
  // The first newline ends the header, because JSON escapes line breaks inside strings; the tile's
  // bytes after it may hold newlines of their own.
  const std::size_t newline = content.find('\n');
  if (newline == std::string::npos) return std::nullopt;
  try {
    const json::Json header = json::parse(content.substr(0, newline));
    Entry entry;
    entry.expires = Date{json::getDouble(header.at("expires"))};
    entry.etag = json::getString(header.at("etag"));
    entry.lastModified = json::getString(header.at("lastModified"));
    entry.bytes = content.substr(newline + 1);
    return entry;
  } catch (const std::exception&) {  // a bad header (DecodeError) or a missing field
    return std::nullopt;
  }
}

std::optional<std::string> TileDiskCache::encodeEntry(const Entry& entry) {
  const json::Json header = {{"expires", entry.expires.sinceReferenceDate},
                             {"etag", entry.etag},
                             {"lastModified", entry.lastModified}};
  try {
    return json::dump(header) + "\n" + entry.bytes;
  } catch (const json::EncodeError&) {  // validators that are not UTF-8 text
    return std::nullopt;
  }
}

TileDiskCache::TileDiskCache(fs::path folder, std::uint64_t limitBytes)
    : folder_(std::move(folder)), limitBytes_(limitBytes) {}

fs::path TileDiskCache::pathFor(const MapTileKey& key) const {
  return folder_ / std::to_string(key.zoom) / std::to_string(key.x) /
         (std::to_string(key.y) + ".tile");
}

std::optional<TileDiskCache::Entry> TileDiskCache::read(const MapTileKey& key) {
  const fs::path path = pathFor(key);
  const std::optional<std::string> content = files::read(path);
  if (!content) return std::nullopt;
  std::optional<Entry> entry = decodeEntry(*content);
  const std::lock_guard lock(mutex_);
  loadIndexLocked();
  if (!entry) {
    files::remove(path);
    if (const auto found = index_.find(path); found != index_.end()) {
      // The size has to be subtracted while the index still holds it, so this comes before the
      // erase.
      usedBytes_ -= found->second.bytes;
      index_.erase(found);
    }
    return std::nullopt;
  }
  index_[path] = Use{content->size(), nextOrder_++};
  return entry;
}

bool TileDiskCache::write(const MapTileKey& key, const Entry& entry) {
  const std::optional<std::string> encoded = encodeEntry(entry);
  if (!encoded) return false;
  const std::string& content = *encoded;
  const fs::path path = pathFor(key);
  if (!files::createDirectories(path.parent_path()) || !files::writeAtomically(path, content)) {
    return false;
  }
  const std::lock_guard lock(mutex_);
  loadIndexLocked();
  Use& use = index_[path];
  // A path new to the index starts with a size of 0, so one formula serves new and replaced tiles:
  // with 1000 bytes used, a 500-byte tile replacing a 300-byte one gives 1200. If this call has
  // just built the index, the scan already counted the new file, and the subtraction keeps it from
  // counting twice.
  usedBytes_ = usedBytes_ - use.bytes + content.size();
  use = Use{content.size(), nextOrder_++};
  // The entry just written has the highest order by now, so eviction reaches it last.
  if (usedBytes_ > limitBytes_) evictLocked();
  return true;
}

std::uint64_t TileDiskCache::usedBytes() {
  const std::lock_guard lock(mutex_);
  loadIndexLocked();
  return usedBytes_;
}

void TileDiskCache::loadIndexLocked() {
  if (indexLoaded_) return;
  indexLoaded_ = true;
  // Entries from earlier runs count as used in the order of their modification times.
  std::vector<std::pair<fs::file_time_type, fs::path>> found;
  std::error_code error;
  // A folder that does not exist sets the error, which skips the loop and leaves the index empty.
  for (auto it = fs::recursive_directory_iterator(folder_, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file(error) && it->path().extension() == ".tile") {
      found.emplace_back(it->last_write_time(error), it->path());
    }
  }
  // Sorts by time, then by path for equal times, so the oldest files get the lowest order numbers.
  std::sort(found.begin(), found.end());
  for (const auto& [time, path] : found) {
    const std::uint64_t bytes = files::size(path).value_or(0);
    index_[path] = Use{bytes, nextOrder_++};
    usedBytes_ += bytes;
  }
}

void TileDiskCache::evictLocked() {
  std::vector<std::pair<std::uint64_t, fs::path>> byAge;
  byAge.reserve(index_.size());
  for (const auto& [path, use] : index_) byAge.emplace_back(use.order, path);
  std::sort(byAge.begin(), byAge.end());
  // Stopping at 90 % leaves room for further writes before the next eviction: a limit of 1000
  // gives 900.
  const std::uint64_t target = limitBytes_ / 10 * 9;
  for (const auto& [order, path] : byAge) {
    if (usedBytes_ <= target) break;
    files::remove(path);
    usedBytes_ -= index_[path].bytes;
    index_.erase(path);
  }
}

}  // namespace platform
