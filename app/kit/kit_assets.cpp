#include "app/kit/kit_assets.hpp"

#include "platform/foundation/resources.hpp"
#include "platform/graphics/font_catalog.hpp"
#include "platform/graphics/image_assets.hpp"

namespace korvane {

namespace {

// The scale the catalogue's images are parsed at; each is drawn anew at the scale of the window
// that shows it (View::atDisplayScale), so one catalogue serves phones and tablets alike.
constexpr double kCatalogueScale = 2;  // pixels per point

const platform::ImageAssets& assets() {
  static const platform::ImageAssets catalogue(platform::resourcePath("images"), kCatalogueScale);
  return catalogue;
}

}  // namespace

std::shared_ptr<const platform::Image> image(ImageKeys key) {
  return imageNamed(rawValue(key));
}

std::shared_ptr<const platform::Image> imageNamed(std::string_view name) {
  return assets().image(name);
}

std::shared_ptr<const platform::Image> imageNamedIfPresent(std::string_view name) {
  return assets().imageIfPresent(name);
}

namespace {
const platform::FontCatalog& fonts() {
  static const platform::FontCatalog catalog =
      platform::FontCatalog::load(platform::resourcePath("fonts.json"));
  return catalog;
}
}  // namespace

platform::Font appFont(std::string_view name, double pointSize) {
  return fonts().font(name, pointSize);
}

std::optional<platform::Font> appFontIfPresent(std::string_view name, double pointSize) {
  return fonts().fontIfPresent(name, pointSize);
}

}  // namespace korvane
