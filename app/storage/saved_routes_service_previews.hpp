#pragma once

// What the saved-routes service needs from the keeper of preview images (the maps side's
// RoutePreviewsHelper implements it): the trip log's small map pictures, one PNG file per trip.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/result.hpp"
#include "platform/graphics/image.hpp"
#include "tracking/route.hpp"

namespace korvane {

using PreviewImage = std::shared_ptr<const platform::Image>;

/// Why a preview could not be made or kept.
struct RoutePreviewError {
  std::string description;  // for the log, in English
};

/// The rendered image, or why there is none.
using RoutePreviewResult = platform::Result<PreviewImage, RoutePreviewError>;

/// A preview as stored: the picture as rendered and the bytes of its PNG file.
struct StoredPreview {
  PreviewImage image;
  std::string png;
};

/// The stored preview, or why there is none.
using StoredPreviewResult = platform::Result<StoredPreview, RoutePreviewError>;

/// The PNG bytes of stored previews keyed by the route identifier written in decimal ("86400").
using RoutePreviews = std::map<std::string, std::string>;

class IRoutePreviewsHelper {
 public:
  virtual ~IRoutePreviewsHelper() = default;

  /// Makes the preview folders that do not exist yet; a failure is logged and otherwise ignored.
  virtual void createFoldersIfNeeded() = 0;
  /// Renders the route's picture and stores it; `completion` runs once, on the main thread.
  /// Main thread.
  virtual void renderAndSaveImage(const trellium::RoutePtr& route,
                                  std::function<void(StoredPreviewResult)> completion) = 0;
  /// Reads the bytes of every stored preview in the background, decoding none; `completion`
  /// runs on that background thread.
  virtual void loadAllPreviews(std::function<void(RoutePreviews)> completion) = 0;
  /// The stored preview's PNG bytes, by the identifier loadAllPreviews() keys it with; none when
  /// the file cannot be read. Any thread.
  virtual std::optional<std::string> readPreview(const std::string& identifier) const = 0;
  /// Decodes a stored preview's PNG bytes at the previews' scale; nullptr for bytes that are
  /// not a complete PNG. Any thread.
  virtual PreviewImage decodePreview(std::string_view png) const = 0;
  /// Removes the route's preview files; missing files are fine. Any thread.
  virtual void deletePreview(std::uint64_t routeID) = 0;
};

}  // namespace korvane
