/*
 * Both fakes record the calls they get in public members that a test reads back. Renders and loads
 * do not finish by themselves: their completions are stored, and the test calls them when the
 * result should arrive. Reading and decoding answer at once, from an in-memory map and the real
 * PNG decoder.
 */
#pragma once

// Stand-ins for what the saved-routes service hands on: the preview helper and the analytics.

#include <functional>
#include <mutex>
#include <vector>

#include "app/storage/saved_routes_service.hpp"
#include "platform/foundation/main_thread.hpp"

namespace korvane {

using trellium::RoutePtr;

/// Records what the service asks of the previews; renders are answered by the test.
class FakePreviews final : public IRoutePreviewsHelper {
 public:
  void createFoldersIfNeeded() override { ++folderCalls; }
  void renderAndSaveImage(const RoutePtr& route,
                          std::function<void(StoredPreviewResult)> completion) override {
    renders.push_back({route, std::move(completion)});
  }
  void loadAllPreviews(std::function<void(RoutePreviews)> completion) override {
    // Only one completion is held: a second load replaces the first one's, which can then no
    // longer be answered.
    loadCompletion = std::move(completion);
  }
  std::optional<std::string> readPreview(const std::string& identifier) const override {
    std::lock_guard lock(mutex);  // guards files
    const auto file = files.find(identifier);
    if (file == files.end()) return std::nullopt;
    return file->second;
  }
  PreviewImage decodePreview(std::string_view png) const override {
    ++decodes;
    return platform::Image::decodePNG(png);
  }
  void deletePreview(std::uint64_t routeID) override {
    std::lock_guard lock(mutex);  // guards deleted
    deleted.push_back(routeID);
  }
  // Returns a copy made under the lock, so later deletions on another thread cannot change it.
  std::vector<std::uint64_t> deletedIDs() {
    std::lock_guard lock(mutex);  // guards deleted
    return deleted;
  }

  struct Render {
    RoutePtr route;
    std::function<void(StoredPreviewResult)> completion;
  };
  int folderCalls = 0;
  mutable int decodes = 0;
  std::vector<Render> renders;
  std::function<void(RoutePreviews)> loadCompletion;
  RoutePreviews files;  // what readPreview() finds
  // A test that changes files while a read may be running must hold this too.
  mutable std::mutex mutex;
  std::vector<std::uint64_t> deleted;
};

class FakeAnalytics final : public ISavedRoutesAnalytics {
 public:
  void logRouteDeleted(const trellium::Route& route) override {
    deletedOnMainThread.push_back(platform::isMainThread());
    deleted.push_back(route.routeID());
  }
  void setStatistics(const trellium::RoutesStatistics& s) override { statistics.push_back(s); }

  std::vector<std::uint64_t> deleted;
  // Entry i tells whether the call that added deleted[i] ran on the main thread.
  std::vector<bool> deletedOnMainThread;
  std::vector<trellium::RoutesStatistics> statistics;
};

}  // namespace korvane
