#pragma once

// ResourceBundle: a program's packaged resources, as its views look them up by name:
//
//   <folder>/localizable.json   texts by key ("Not__found" for a missing key)
//   <folder>/colors.json        colour assets, light and dark
//   <folder>/images/<name>.svg  image assets, rasterised at the scale they are drawn at
//   fonts.json                  font names onto installed faces (the project's shared map)
//
// Invariants:
//  1. The tables are read once, when the bundle is loaded; a missing or malformed table is a
//     packaging error and stops the program naming the file.
//  2. A colour, image or font name the bundle does not hold stops the program naming it.
//  3. Each image is rasterised once per scale; the caches are guarded by a mutex, so any thread
//     may look resources up.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/graphics/color_asset_table.hpp"
#include "platform/graphics/font_catalog.hpp"
#include "platform/graphics/image.hpp"
#include "platform/graphics/image_assets.hpp"
#include "platform/localization/localization.hpp"
#include "platform/widgets/environment_values.hpp"

namespace platform::widgets {

class ResourceBundle {
 public:
  ResourceBundle(std::filesystem::path folder, LocalizationTable texts, ColorAssetTable colors,
                 FontCatalog fonts);
  /// Reads the bundle in `folder` with the font map `fontsJson` (invariant 1).
  static std::shared_ptr<const ResourceBundle> load(const std::filesystem::path& folder,
                                                    const std::filesystem::path& fontsJson);

  const std::filesystem::path& folder() const { return folder_; }
  /// The text of `key`, or "Not__found".
  std::string localized(std::string_view key) const;
  platform::Color color(std::string_view name, ColorScheme scheme) const;
  std::shared_ptr<const platform::Image> image(std::string_view name, double scale) const;
  platform::Font font(std::string_view name, double pointSize) const;

 private:
  std::filesystem::path folder_;
  LocalizationTable texts_;
  ColorAssetTable colors_;
  FontCatalog fonts_;
  mutable std::mutex mutex_;  // guards imagesByScale_
  mutable std::map<double, std::unique_ptr<ImageAssets>> imagesByScale_;
};

}  // namespace platform::widgets
