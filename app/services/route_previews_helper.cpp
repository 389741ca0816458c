/*
 * Saves a trip's map picture as two PNG files and reads the private copies back for the previews
 * cache. A save starts on the main thread in renderAndSaveImage(), waits for the renderer's
 * answer, then passes through store() to writeFiles(); the completion gets the picture with its
 * bytes, or an error. Loading gathers raw bytes on the background executor and leaves decoding to
 * decodePreview(). Saving, loading, copying and deleting all derive their paths from the same two
 * folders. Neither the constructor nor a save calls createFoldersIfNeeded(), so the owner has to
 * do that beforehand.
 */
#include "app/services/route_previews_helper.hpp"

#include <algorithm>
#include <source_location>

#include "platform/foundation/dispatch_queue.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/main_thread.hpp"

namespace korvane {

namespace files = platform::files;

namespace {

// A log line naming the helper's operation as the log shows it; file and line are the caller's.
void writeLog(const std::shared_ptr<ILogWriter>& logger, std::string_view message,
              std::string_view function,
              std::source_location where = std::source_location::current()) {
  // The default argument is evaluated where writeLog() is called, which is how the log gets that
  // line and not this one. A null logger drops the message.
  if (logger) logger->write(LogPriority::error, message, where.file_name(), function, where.line());
}

}  // namespace

RoutePreviewsHelper::Folders RoutePreviewsHelper::folders(const platform::Sandbox& sandbox,
                                                          const std::string& appGroupIdentifier) {
  return Folders{sandbox.documents() / kFolderName,
                 sandbox.groupContainer(appGroupIdentifier) / kFolderName};
}

// Using the shorter and longer sides makes the result independent of the screen's orientation. A
// phone of 390 by 844 gives 358 by 120 either way round; another device of 1260 by 900 gives (1260
// - 60) / 2 = 600 wide and 600 * 314 / 600 + 20 = 334 high.
platform::Size RoutePreviewsHelper::previewSize(bool isPhone, platform::Size screenBounds) {
  const double shorter = std::min(screenBounds.width, screenBounds.height);
  const double longer = std::max(screenBounds.width, screenBounds.height);
  if (isPhone) return {shorter - 32, 120};
  const double width = (longer - 60) / 2;
  return {width, width * 314 / 600 + 20};
}

std::string RoutePreviewsHelper::fileName(std::uint64_t routeID) {
  return std::to_string(routeID) + ".png";
}

RoutePreviewsHelper::RoutePreviewsHelper(std::shared_ptr<ILogWriter> logger,
                                         std::shared_ptr<IRoutePreviewRenderer> renderer,
                                         Folders folders, platform::Size size, double scale,
                                         platform::AsyncExecutor background)
    : logger_(std::move(logger)),
      renderer_(std::move(renderer)),
      folders_(std::move(folders)),
      size_(size),
      scale_(scale),
      background_(std::move(background)) {
  // An executor passed in is kept, so a caller can decide where loadAllPreviews() runs; only an
  // empty one is replaced.
  if (!background_) {
    background_ = [](std::function<void()> work) {
      platform::DispatchQueue::global(platform::QualityOfService::defaultQoS)
          .async(std::move(work));
    };
  }
}

void RoutePreviewsHelper::createDirectoryIfNeeded(const std::filesystem::path& path) const {
  // Whatever exists at the path counts, even a plain file; nothing is then created or logged.
  if (files::exists(path)) return;
  if (!files::createDirectories(path)) {
    writeLog(logger_, "Failed to create directory at " + path.string(),
             "createDirectoryIfNeeded(path:)");
  }
}

void RoutePreviewsHelper::createFoldersIfNeeded() {
  createDirectoryIfNeeded(folders_.privateFolder);
  createDirectoryIfNeeded(folders_.sharedFolder);
}

void RoutePreviewsHelper::renderAndSaveImage(const trellium::RoutePtr& route,
                                             std::function<void(StoredPreviewResult)> completion) {
  platform::assertMainThread();
  // Read now so that the answer needs only the number and not the route.
  const std::uint64_t routeID = route->routeID();
  // The answer may come after the helper is gone: it captures copies, never the helper.
  renderer_->render(route, size_,
                    [logger = logger_, folders = folders_, routeID,
                     completion = std::move(completion)](RoutePreviewResult result) {
                      if (!result.ok()) {
                        // A failed rendering ends here: no file is touched, and pictures from an
                        // earlier rendering stay as they were.
                        writeLog(logger,
                                 "Failed to render map preview " + result.error().description,
                                 "renderAndSaveImage(for:completion:)");
                        completion(result.error());
                        return;
                      }
                      store(logger, folders, result.value(), routeID, completion);
                    });
}

// Static, like writeFiles(), because it runs from the renderer's answer, when the helper may no
// longer exist; all it needs comes in as arguments.
void RoutePreviewsHelper::store(const std::shared_ptr<ILogWriter>& logger, const Folders& folders,
                                const PreviewImage& image, std::uint64_t routeID,
                                const std::function<void(StoredPreviewResult)>& completion) {
  StoredPreviewResult stored = writeFiles(folders, image, routeID);
  if (!stored.ok()) {
    // Logged before the completion call, which moves the result away.
    writeLog(logger, "Failed to save map preview " + stored.error().description,
             "renderAndSaveImage(for:completion:)");
  }
  completion(std::move(stored));
}

StoredPreviewResult RoutePreviewsHelper::writeFiles(const Folders& folders,
                                                    const PreviewImage& image,
                                                    std::uint64_t routeID) {
  if (!image) return RoutePreviewError{"the renderer gave no image"};
  // Encoded once for both files and the cache. An image without PNG data is a failed save,
  // never a silent success with no file.
  std::string png = image->encodePNG();
  if (png.empty()) return RoutePreviewError{"the image has no PNG data"};
  // The order matters: returning at the first failure means that a failed private write leaves the
  // shared file untouched. If only the shared write fails, the new private file stays on disk and
  // the caller still gets an error.
  for (const auto& folder : {folders.privateFolder, folders.sharedFolder}) {
    const std::filesystem::path path = folder / fileName(routeID);
    if (!files::writeAtomically(path, png)) {
      return RoutePreviewError{"could not write " + path.string()};
    }
  }
  // The bytes are moved out only now, after both writes have used them.
  return StoredPreview{image, std::move(png)};
}

void RoutePreviewsHelper::copyPreviewToGroupIfNeeded(std::uint64_t routeID) const {
  const auto privateFile = folders_.privateFolder / fileName(routeID);
  const auto sharedFile = folders_.sharedFolder / fileName(routeID);
  // With no private file there is nothing to copy, and an existing shared file is left alone
  // whatever its contents, so repeated calls cost two existence checks.
  if (!files::exists(privateFile) || files::exists(sharedFile)) return;
  if (auto bytes = files::read(privateFile)) files::writeAtomically(sharedFile, *bytes);
}

void RoutePreviewsHelper::loadAllPreviews(std::function<void(RoutePreviews)> completion) {
  // Captures the folder by value and not the helper, so the work can outlive it.
  background_([folder = folders_.privateFolder, completion = std::move(completion)] {
    // The eight bytes every PNG file starts with: other files never reach the cache.
    static constexpr std::string_view kPNGSignature{"\x89PNG\r\n\x1a\n", 8};
    RoutePreviews previews;
    for (const auto& entry : files::list(folder)) {
      if (entry.extension() != ".png") continue;
      auto bytes = files::read(entry);
      // A file that could not be read or has another signature is skipped, and the rest still
      // load. Only the first eight bytes are checked, so a damaged picture can pass here.
      if (bytes && bytes->starts_with(kPNGSignature)) {
        // "86400.png" is stored under "86400", the same identifier from which readPreview() builds
        // the file name.
        previews[entry.filename().replace_extension().string()] = std::move(*bytes);
      }
    }
    completion(std::move(previews));
  });
}

std::optional<std::string> RoutePreviewsHelper::readPreview(const std::string& identifier) const {
  return files::read(folders_.privateFolder / (identifier + ".png"));
}

PreviewImage RoutePreviewsHelper::decodePreview(std::string_view png) const {
  return platform::Image::decodePNG(png, scale_);
}

void RoutePreviewsHelper::deletePreview(std::uint64_t routeID) {
  // The shared file goes first, so that a deletion cut short between the two lines leaves a
  // private picture without a shared one, not the reverse.
  files::remove(folders_.sharedFolder / fileName(routeID));
  files::remove(folders_.privateFolder / fileName(routeID));
}

}  // namespace korvane
