#pragma once

// ImageAssets: the image catalogue, SVG files in one folder (resources/images/<name>.svg),
// rasterised with librsvg at the catalogue's scale when first drawn, and drawn anew from the same
// parse where they are shown at another scale (Image::atScale).
//
// Invariants:
//  1. Each name is parsed at most once and rasterised at most once, when its pixels are first
//     used (drawn, read or tinted); later lookups return the same image.
//  2. The cache is guarded by a mutex, so background renderers may look images up too.
//  3. A missing or unreadable asset is a packaging error: image() stops the program with a
//     message naming the asset.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/graphics/image.hpp"

namespace platform {

class ImageAssets {
 public:
  /// `directory` holds <name>.svg files; images come out at `scale` pixels per point.
  ImageAssets(std::filesystem::path directory, double scale);

  /// The image named `name`; stops the program when there is none.
  std::shared_ptr<const Image> image(std::string_view name) const;
  /// The image named `name`, or nullptr when the folder has no such asset.
  std::shared_ptr<const Image> imageIfPresent(std::string_view name) const;

  double scale() const { return scale_; }
  const std::filesystem::path& directory() const { return directory_; }

 private:
  std::filesystem::path directory_;
  double scale_;              // pixels per point
  mutable std::mutex mutex_;  // guards cache_
  mutable std::map<std::string, std::shared_ptr<const Image>, std::less<>> cache_;
};

}  // namespace platform
