#pragma once

// RoutePreviewsHelper: the saved trips' map pictures as PNG files.
//
// Files: one per trip, named "<routeID in decimal>.png" ("86400.png"), in two folders both named
// "Route_Map_Previews": a private one in the documents folder (the copy loaded into memory) and a
// shared one in the app group's container (the copy the widget extension reads). Both copies hold
// the same picture.
//
// Invariants:
//  1. Every file is written atomically (temporary file, fsync, rename): a reader -- the widget
//     extension in another process -- sees the old picture or the new one, never part of one.
//  2. The private copy is written first; a failed private write skips the shared one, so a shared
//     picture never exists without its private one from the same rendering.
//  3. Deleting and copying are best effort and silent: a missing file is not an error.
// The helper holds no mutable state: the folder locations are fixed at creation.
//
// Threads: renderAndSaveImage() and copyPreviewToGroupIfNeeded() on the main thread (the renderer
// answers there, and the encoding and writes run there); loadAllPreviews() works and answers on
// the background executor; deletePreview() and createDirectoryIfNeeded() on any thread.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "app/core/log_writer.hpp"
#include "app/services/route_previews_helper_renderer.hpp"
#include "app/storage/saved_routes_service_previews.hpp"
#include "platform/foundation/sandbox.hpp"
#include "platform/graphics/geometry.hpp"
#include "platform/store/persistent_container.hpp"

namespace korvane {

class RoutePreviewsHelper final : public IRoutePreviewsHelper {
 public:
  static constexpr std::string_view kFolderName = "Route_Map_Previews";

  struct Folders {
    std::filesystem::path privateFolder;  // <documents>/Route_Map_Previews
    std::filesystem::path sharedFolder;   // <app group container>/Route_Map_Previews
  };

  /// The two folders of a sandbox and app group.
  static Folders folders(const platform::Sandbox& sandbox, const std::string& appGroupIdentifier);

  /// The preview size in points for a main screen of `screenBounds` points: on a phone
  /// min(w, h) - 32 by 120; otherwise (max(w, h) - 60) / 2 wide and width * 314 / 600 + 20 high.
  static platform::Size previewSize(bool isPhone, platform::Size screenBounds);

  /// "<routeID>.png".
  static std::string fileName(std::uint64_t routeID);

  /// `size` (points) and `scale` (pixels per point) are the previews' geometry, from the main
  /// screen; `background` runs loadAllPreviews (a global queue of default quality of service
  /// when empty). Creates no folder: see createFoldersIfNeeded().
  RoutePreviewsHelper(std::shared_ptr<ILogWriter> logger,
                      std::shared_ptr<IRoutePreviewRenderer> renderer, Folders folders,
                      platform::Size size, double scale, platform::AsyncExecutor background = {});

  const Folders& previewFolders() const { return folders_; }
  platform::Size size() const { return size_; }

  /// Creates the folder (with missing parents) when nothing exists at `path`; a failure logs
  /// "Failed to create directory at <path>".
  void createDirectoryIfNeeded(const std::filesystem::path& path) const;
  /// The private folder, then the shared one.
  void createFoldersIfNeeded() override;

  /// Renders the route and writes the PNG to the private file, then the shared one; the
  /// completion gets the image with its PNG bytes, or the error after "Failed to render map
  /// preview " or "Failed to save map preview " was logged.
  void renderAndSaveImage(const trellium::RoutePtr& route,
                          std::function<void(StoredPreviewResult)> completion) override;

  /// Copies the private file to the shared folder when the shared one is missing; an existing
  /// shared file is never replaced. Failures are ignored.
  void copyPreviewToGroupIfNeeded(std::uint64_t routeID) const;

  /// The bytes of every ".png" file of the private folder that starts as a PNG does, keyed by
  /// file name without extension; an unreadable folder gives an empty map. Nothing is decoded
  /// here: the cache decodes the few pictures on screen.
  void loadAllPreviews(std::function<void(RoutePreviews)> completion) override;
  /// The private file's bytes.
  std::optional<std::string> readPreview(const std::string& identifier) const override;
  /// At the previews' scale.
  PreviewImage decodePreview(std::string_view png) const override;

  /// Removes the shared file, then the private one; missing files are fine.
  void deletePreview(std::uint64_t routeID) override;

 private:
  // Encodes the image and writes both files atomically.
  static StoredPreviewResult writeFiles(const Folders& folders, const PreviewImage& image,
                                        std::uint64_t routeID);
  static void store(const std::shared_ptr<ILogWriter>& logger, const Folders& folders,
                    const PreviewImage& image, std::uint64_t routeID,
                    const std::function<void(StoredPreviewResult)>& completion);

  std::shared_ptr<ILogWriter> logger_;
  std::shared_ptr<IRoutePreviewRenderer> renderer_;
  Folders folders_;
  platform::Size size_;  // points
  double scale_;         // pixels per point
  platform::AsyncExecutor background_;
};

}  // namespace korvane
