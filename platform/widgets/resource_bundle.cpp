/*
 * Loads a program's text, colour and font tables into one shared, read-only bundle and answers
 * lookups by name. load() reads the tables before it constructs the bundle, so a bundle it returns
 * has them in place. Images differ: they are looked up on demand through one ImageAssets per
 * display scale.
 */
#include "platform/widgets/resource_bundle.hpp"

#include "platform/foundation/fatal_error.hpp"

namespace platform::widgets {

ResourceBundle::ResourceBundle(std::filesystem::path folder, LocalizationTable texts,
                               ColorAssetTable colors, FontCatalog fonts)
    : folder_(std::move(folder)),
      texts_(std::move(texts)),
      colors_(std::move(colors)),
      fonts_(std::move(fonts)) {}

std::shared_ptr<const ResourceBundle> ResourceBundle::load(const std::filesystem::path& folder,
                                                           const std::filesystem::path& fontsJson) {
  Result<LocalizationTable, std::string> texts =
      LocalizationTable::load(folder / "localizable.json");
  if (!texts) fatalError("The bundle's texts are missing or malformed: " + texts.error());
  Result<ColorAssetTable, std::string> colors = ColorAssetTable::load(folder / "colors.json");
  if (!colors) fatalError("The bundle's colour assets are missing or malformed: " + colors.error());
  return std::make_shared<const ResourceBundle>(
      folder, std::move(texts).value(), std::move(colors).value(), FontCatalog::load(fontsJson));
}

std::string ResourceBundle::localized(std::string_view key) const {
  return texts_.localized(key);
}

platform::Color ResourceBundle::color(std::string_view name, ColorScheme scheme) const {
  return colors_.require(name).resolved(scheme == ColorScheme::dark);
}

// The lock covers just finding or creating the slot for this scale; the image lookup runs after
// its release, so it does not hold up callers asking for other scales.
std::shared_ptr<const platform::Image> ResourceBundle::image(std::string_view name,
                                                             double scale) const {
  const ImageAssets* assets = nullptr;
  {
    std::lock_guard lock(mutex_);  // guards imagesByScale_
    auto& slot = imagesByScale_[scale];
    if (!slot) slot = std::make_unique<ImageAssets>(folder_ / "images", scale);
    // The plain pointer stays valid after the lock is released because slots are never erased or
    // replaced, and a later insertion does not move the heap object.
    assets = slot.get();
  }
  return assets->image(name);  // the catalogue guards its own cache
}

platform::Font ResourceBundle::font(std::string_view name, double pointSize) const {
  return fonts_.font(name, pointSize);
}

}  // namespace platform::widgets
