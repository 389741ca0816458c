#include "app/kit/kit_assets.hpp"

#include <map>
#include <mutex>

#include "platform/foundation/resources.hpp"
#include "platform/graphics/font_catalog.hpp"
#include "platform/graphics/image_assets.hpp"
#include "platform/ui/application.hpp"

namespace korvane {

namespace {

constexpr double kScaleWithoutScreen = 2;  // pixels per point when no application is installed

const platform::ImageAssets& assets() {
  const double scale = platform::Application::isInstalled()
                           ? platform::Application::shared().screen().scale()
                           : kScaleWithoutScreen;
  // One catalogue per scale: tests build phones and tablets in turn within one process.
  static std::mutex mutex;
  static std::map<double, std::unique_ptr<platform::ImageAssets>> byScale;
  std::lock_guard lock(mutex);  // guards byScale
  auto& slot = byScale[scale];
  if (!slot) {
    slot = std::make_unique<platform::ImageAssets>(platform::resourcePath("images"), scale);
  }
  return *slot;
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
