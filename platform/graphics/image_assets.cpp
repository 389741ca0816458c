#include "platform/graphics/image_assets.hpp"

#include <librsvg/rsvg.h>

#include <cmath>
#include <string>

#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/result.hpp"
#include "platform/graphics/cairo_handles.hpp"

namespace platform {

ImageAssets::ImageAssets(std::filesystem::path directory, double scale)
    : directory_(std::move(directory)), scale_(scale) {}

namespace {

// A parsed SVG file and the pixel size it is drawn at.
struct LoadedSVG {
  detail::GObjectHandle<RsvgHandle> handle;
  double width = 0;   // CSS pixels, taken as points
  double height = 0;  // CSS pixels
  int pixelWidth = 0;
  int pixelHeight = 0;
};

// The SVG file parsed, sized at `scale`: its intrinsic size (CSS pixels, taken as points) times
// the scale, rounded up to whole pixels.
Result<LoadedSVG, std::string> loadSVGAsset(const std::filesystem::path& file, double scale) {
  auto fail = [](std::string message) { return Failure{std::move(message)}; };
  GError* rawError = nullptr;
  LoadedSVG svg;
  svg.handle.reset(rsvg_handle_new_from_file(file.c_str(), &rawError));
  detail::ErrorHandle loadError(rawError);
  if (!svg.handle) return fail(loadError ? loadError->message : "cannot read the file");

  if (!rsvg_handle_get_intrinsic_size_in_pixels(svg.handle.get(), &svg.width, &svg.height)) {
    // No width and height attributes: fall back on the view box.
    gboolean hasViewBox = FALSE;
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(svg.handle.get(), nullptr, nullptr, nullptr, nullptr,
                                         &hasViewBox, &viewBox);
    if (!hasViewBox) return fail("no size and no view box");
    svg.width = viewBox.width;
    svg.height = viewBox.height;
  }
  if (!(svg.width > 0 && svg.height > 0 && scale > 0)) return fail("empty size");
  svg.pixelWidth = static_cast<int>(std::ceil(svg.width * scale - 1e-9));
  svg.pixelHeight = static_cast<int>(std::ceil(svg.height * scale - 1e-9));
  return svg;
}

// The SVG drawn at `scale` into a new surface of its pixel size, or why librsvg cannot draw it.
Result<detail::SurfaceHandle, std::string> renderSVGAsset(const LoadedSVG& svg, double scale) {
  detail::SurfaceHandle surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, svg.pixelWidth, svg.pixelHeight));
  detail::ContextHandle cr(cairo_create(surface.get()));
  cairo_scale(cr.get(), scale, scale);
  RsvgRectangle viewport{0, 0, svg.width, svg.height};
  GError* renderError = nullptr;
  const bool rendered =
      rsvg_handle_render_document(svg.handle.get(), cr.get(), &viewport, &renderError);
  detail::ErrorHandle renderErrorHandle(renderError);
  if (!rendered) return std::string(renderError ? renderError->message : "cannot render");
  return surface;
}

}  // namespace

std::shared_ptr<const Image> ImageAssets::imageIfPresent(std::string_view name) const {
  std::lock_guard lock(mutex_);
  if (auto found = cache_.find(name); found != cache_.end()) return found->second;
  std::filesystem::path file = directory_ / (std::string(name) + ".svg");
  if (!std::filesystem::exists(file)) return nullptr;
  Result<LoadedSVG, std::string> svg = loadSVGAsset(file, scale_);
  auto cannotDraw = [name = std::string(name)](const std::string& why) {
    fatalError("Image asset \"" + name + "\" cannot be drawn: " + why);
  };
  if (!svg) cannotDraw(svg.error());
  // Parsed now, drawn when first used: most assets a launch looks up are never drawn (screens
  // not shown, a headless run), and drawing them was most of their cost.
  const int width = svg->pixelWidth;
  const int height = svg->pixelHeight;
  auto image = Image::deferred(
      width, height, scale_,
      [svg = std::make_shared<LoadedSVG>(std::move(svg).value()), scale = scale_, cannotDraw] {
        Result<detail::SurfaceHandle, std::string> drawn = renderSVGAsset(*svg, scale);
        if (!drawn) cannotDraw(drawn.error());
        return drawn->release();
      });
  cache_.emplace(std::string(name), image);
  return image;
}

std::shared_ptr<const Image> ImageAssets::image(std::string_view name) const {
  auto image = imageIfPresent(name);
  if (!image) {
    fatalError("Missing image asset \"" + std::string(name) + "\" in " + directory_.string());
  }
  return image;
}

}  // namespace platform
