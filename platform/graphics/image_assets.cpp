#include "platform/graphics/image_assets.hpp"

#include <librsvg/rsvg.h>

#include <cmath>
#include <optional>
#include <string>

#include "platform/foundation/fatal_error.hpp"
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

std::optional<LoadedSVG> loadSVGAsset(const std::filesystem::path& file, double scale,
                                      std::string* error) {
  auto fail = [&](std::string message) -> std::optional<LoadedSVG> {
    if (error) *error = std::move(message);
    return std::nullopt;
  };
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

// The SVG drawn at `scale` into a new surface of its pixel size; nullptr with `error` filled
// when librsvg cannot draw it.
cairo_surface_t* renderSVGAsset(const LoadedSVG& svg, double scale, std::string* error) {
  detail::SurfaceHandle surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, svg.pixelWidth, svg.pixelHeight));
  detail::ContextHandle cr(cairo_create(surface.get()));
  cairo_scale(cr.get(), scale, scale);
  RsvgRectangle viewport{0, 0, svg.width, svg.height};
  GError* renderError = nullptr;
  const bool rendered =
      rsvg_handle_render_document(svg.handle.get(), cr.get(), &viewport, &renderError);
  detail::ErrorHandle renderErrorHandle(renderError);
  if (!rendered) {
    if (error) *error = renderError ? renderError->message : "cannot render";
    return nullptr;
  }
  return surface.release();
}

}  // namespace

std::shared_ptr<const Image> ImageAssets::rasterizeSVG(const std::filesystem::path& file,
                                                       double scale, std::string* error) {
  const std::optional<LoadedSVG> svg = loadSVGAsset(file, scale, error);
  if (!svg) return nullptr;
  return Image::adopt(renderSVGAsset(*svg, scale, error), scale);
}

std::shared_ptr<const Image> ImageAssets::imageIfPresent(std::string_view name) const {
  std::lock_guard lock(mutex_);
  if (auto found = cache_.find(name); found != cache_.end()) return found->second;
  std::filesystem::path file = directory_ / (std::string(name) + ".svg");
  if (!std::filesystem::exists(file)) return nullptr;
  std::string error;
  auto svg = loadSVGAsset(file, scale_, &error);
  auto cannotDraw = [name = std::string(name)](const std::string& why) {
    fatalError("Image asset \"" + name + "\" cannot be drawn: " + why);
  };
  if (!svg) cannotDraw(error);
  // Parsed now, drawn when first used: most assets a launch looks up are never drawn (screens
  // not shown, a headless run), and drawing them was most of their cost.
  const int width = svg->pixelWidth;
  const int height = svg->pixelHeight;
  auto image = Image::deferred(
      width, height, scale_,
      [svg = std::make_shared<LoadedSVG>(std::move(*svg)), scale = scale_, cannotDraw] {
        std::string why;
        cairo_surface_t* drawn = renderSVGAsset(*svg, scale, &why);
        if (drawn == nullptr) cannotDraw(why);
        return drawn;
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
