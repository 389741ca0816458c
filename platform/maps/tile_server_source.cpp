/*
 * Serves tiles from memory and fetches the others in the background. On a miss tile() queues the
 * key and returns at once; a limited number of workers drain the queue, and each fetch tries the
 * disk cache, then the server, and puts the decoded image into memory_ for a later tile() call.
 * mutex_ guards the queue, the pending keys, the worker count, the failure times and the report
 * flags. It is not held during a fetch or a report.
 */
#include "platform/maps/tile_server_source.hpp"

#include <cstdio>

#include "platform/foundation/dispatch_queue.hpp"
#include "platform/foundation/http_client.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/maps/tile_freshness.hpp"

namespace platform {
namespace {

void replaceAll(std::string& text, std::string_view placeholder, std::string_view value) {
  // The search resumes behind the inserted value, so text just put in is not itself replaced.
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

// A stable name for a template's folder (FNV-1a, 64 bits, in hex): the same server keeps its
// tiles across runs and builds.
std::string folderName(std::string_view urlTemplate) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : urlTemplate) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  // Holds 16 hex digits and the terminating zero.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

Date now() {
  return RunLoop::main().now();
}

}  // namespace

bool TileServerSource::isTemplate(std::string_view text) {
  // {s} is optional and so not required here; urlFor() fills it in where it occurs.
  const bool http = text.starts_with("http://") || text.starts_with("https://");
  return http && text.find("{z}") != std::string_view::npos &&
         text.find("{x}") != std::string_view::npos && text.find("{y}") != std::string_view::npos;
}

std::shared_ptr<TileServerSource> TileServerSource::create(Options options) {
  if (!isTemplate(options.urlTemplate)) {
    report(options.diagnostics, "Map tiles: \"" + options.urlTemplate +
                                    "\" is not an http(s) URL with {z}, {x} and {y}; drawing "
                                    "the plain map");
    return nullptr;
  }
  // tile() calls shared_from_this(), which needs a shared_ptr to own the object.
  return std::make_shared<TileServerSource>(Passkey{}, std::move(options));
}

TileServerSource::TileServerSource(Passkey, Options options)
    : options_(std::move(options)),
      cacheFolder_(options_.cachesFolder / "MapTiles" / folderName(options_.urlTemplate)),
      disk_(cacheFolder_, options_.cacheLimitBytes) {}

std::string TileServerSource::urlFor(const MapTileKey& key) const {
  static constexpr std::string_view kSubdomains[] = {"a", "b", "c"};
  std::string url = options_.urlTemplate;
  replaceAll(url, "{z}", std::to_string(key.zoom));
  replaceAll(url, "{x}", std::to_string(key.x));
  replaceAll(url, "{y}", std::to_string(key.y));
  // Neighbouring tiles spread over the subdomains, while a key keeps its URL: x = 5, y = 6 gives
  // 11 % 3 = 2, which is "c".
  replaceAll(url, "{s}", kSubdomains[static_cast<unsigned>(key.x + key.y) % 3]);
  return url;
}

MapTileSource::Lookup TileServerSource::tile(const MapTileKey& key) {
  if (auto image = memory_.find(key)) return Lookup{std::move(image), false};
  const std::lock_guard lock(mutex_);
  // A key is pending from queueing until its fetch ends, so repeated calls do not fetch it twice.
  if (pending_.contains(key)) return Lookup{nullptr, true};
  if (const auto failed = failedUntil_.find(key); failed != failedUntil_.end()) {
    if (now() < failed->second) return Lookup{};
    failedUntil_.erase(failed);
  }
  queue_.push_back(key);
  pending_.insert(key);
  // When the queue is too long the oldest request goes, with its pending mark; otherwise that key
  // could not be queued again.
  if (queue_.size() > kMaxQueuedTiles) {
    pending_.erase(queue_.front());
    queue_.pop_front();
  }
  if (runningWorkers_ < kMaxConcurrentFetches) {
    // Counted here under the lock, not in the worker, so that calls made before it starts cannot
    // exceed the limit. The captured pointer keeps the source alive while the worker runs.
    ++runningWorkers_;
    DispatchQueue::global(QualityOfService::utility)
        .async([self = std::static_pointer_cast<TileServerSource>(shared_from_this())] {
          self->runWorker();
        });
  }
  return Lookup{nullptr, true};
}

void TileServerSource::runWorker() {
  for (;;) {
    MapTileKey key;
    {
      const std::lock_guard lock(mutex_);
      // The empty check and the count change under one lock: a key queued later finds the lower
      // count and can start a new worker.
      if (queue_.empty()) {
        --runningWorkers_;
        return;
      }
      key = queue_.front();
      queue_.pop_front();
    }
    fetch(key);
    {
      const std::lock_guard lock(mutex_);
      // Cleared only after fetch() has recorded an image or a failure, so a tile() call in between
      // does not queue the key again.
      pending_.erase(key);
    }
    announceArrivals();
  }
}

void TileServerSource::fetch(const MapTileKey& key) {
  const Date start = now();
  const std::optional<TileDiskCache::Entry> cached = disk_.read(key);
  if (cached && start < cached->expires) {
    useBytes(key, cached->bytes);
    return;
  }
  HttpRequest request{urlFor(key), {}, options_.userAgent, options_.timeout};
  if (cached && !cached->etag.empty()) request.headers.emplace_back("If-None-Match", cached->etag);
  if (cached && !cached->lastModified.empty()) {
    request.headers.emplace_back("If-Modified-Since", cached->lastModified);
  }
  const HttpResponse response = httpGet(request);
  // No answer, a 5xx status or 429 counts as an outage; other statuses show that the server is
  // answering.
  if (!response.received() || response.status >= 500 || response.status == 429) {
    serverFailed(response);
    if (cached) {
      useBytes(key, cached->bytes);  // out of date, but better than nothing while it is down
    } else {
      markFailed(key);
    }
    return;
  }
  serverAnswered();
  const TileFreshness freshness = tileFreshness(response, now(), kDefaultFreshness);
  if (response.status == 304 && cached) {
    // A 304 brings no body, so the old bytes and validators stay and only the expiry changes.
    TileDiskCache::Entry renewed = *cached;
    renewed.expires = freshness.expires;
    if (freshness.store) disk_.write(key, renewed);
    useBytes(key, cached->bytes);
    return;
  }
  if (!response.succeeded()) {  // 404 and the like: the server has no such tile
    markFailed(key);
    return;
  }
  useBytes(key, response.body);
  if (freshness.store) {
    disk_.write(key, TileDiskCache::Entry{response.body, freshness.expires,
                                          response.header("etag").value_or(""),
                                          response.header("last-modified").value_or("")});
  }
}

void TileServerSource::useBytes(const MapTileKey& key, const std::string& bytes) {
  if (std::shared_ptr<const Image> image = decodeTileImage(bytes)) {
    memory_.insert(key, std::move(image));
    return;
  }
  bool firstTime = false;
  {
    const std::lock_guard lock(mutex_);
    // Testing and setting the flag under one lock lets a single worker report. The lock must be
    // released before markFailed(), which takes it itself.
    firstTime = !reportedUndecodable_;
    reportedUndecodable_ = true;
  }
  if (firstTime) {
    report(options_.diagnostics,
           "Map tiles: a tile from " + urlFor(key) + " does not decode; drawing the plain map");
  }
  markFailed(key);
}

void TileServerSource::serverAnswered() {
  {
    const std::lock_guard lock(mutex_);
    // Together with serverFailed() this reports only changes of state, not each response.
    if (!inOutage_) return;
    inOutage_ = false;
  }
  report(options_.diagnostics, "Map tiles: the tile server answers again");
}

void TileServerSource::serverFailed(const HttpResponse& response) {
  {
    const std::lock_guard lock(mutex_);
    if (inOutage_) return;
    inOutage_ = true;
  }
  const std::string why =
      response.received() ? "status " + std::to_string(response.status) : response.error;
  report(options_.diagnostics, "Map tiles: the tile server does not answer (" + why +
                                   "); drawing the plain map until it does");
}

void TileServerSource::markFailed(const MapTileKey& key) {
  const std::lock_guard lock(mutex_);
  // Until this time tile() returns without queueing the key; the first call after it removes the
  // mark and tries again.
  failedUntil_[key] = now().addingTimeInterval(kRetryAfterFailure);
}

}  // namespace platform
