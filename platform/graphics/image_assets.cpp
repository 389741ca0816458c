#include "platform/graphics/image_assets.hpp"

#include <librsvg/rsvg.h>

#include <cmath>

#include "platform/foundation/fatal_error.hpp"
#include "platform/graphics/cairo_handles.hpp"

namespace platform {

ImageAssets::ImageAssets(std::filesystem::path directory, double scale)
    : directory_(std::move(directory)), scale_(scale) {}

std::shared_ptr<const Image> ImageAssets::rasterizeSVG(const std::filesystem::path& file,
                                                       double scale, std::string* error) {
  auto fail = [&](std::string message) -> std::shared_ptr<const Image> {
    if (error) *error = std::move(message);
    return nullptr;
  };
  GError* rawError = nullptr;
  detail::GObjectHandle<RsvgHandle> handle(rsvg_handle_new_from_file(file.c_str(), &rawError));
  detail::ErrorHandle loadError(rawError);
  if (!handle) return fail(loadError ? loadError->message : "cannot read the file");

  double width = 0, height = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &width, &height)) {
    // No width and height attributes: fall back on the view box.
    gboolean hasViewBox = FALSE;
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle.get(), nullptr, nullptr, nullptr, nullptr,
                                         &hasViewBox, &viewBox);
    if (!hasViewBox) return fail("no size and no view box");
    width = viewBox.width;
    height = viewBox.height;
  }
  if (!(width > 0 && height > 0 && scale > 0)) return fail("empty size");

  int pixelWidth = static_cast<int>(std::ceil(width * scale - 1e-9));
  int pixelHeight = static_cast<int>(std::ceil(height * scale - 1e-9));
  detail::SurfaceHandle surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight));
  {
    detail::ContextHandle cr(cairo_create(surface.get()));
    cairo_scale(cr.get(), scale, scale);
    RsvgRectangle viewport{0, 0, width, height};
    GError* renderError = nullptr;
    bool rendered = rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &renderError);
    detail::ErrorHandle renderErrorHandle(renderError);
    if (!rendered) return fail(renderError ? renderError->message : "cannot render");
  }
  return Image::adopt(surface.release(), scale);
}

std::shared_ptr<const Image> ImageAssets::imageIfPresent(std::string_view name) const {
  std::lock_guard lock(mutex_);
  if (auto found = cache_.find(name); found != cache_.end()) return found->second;
  std::filesystem::path file = directory_ / (std::string(name) + ".svg");
  if (!std::filesystem::exists(file)) return nullptr;
  std::string error;
  auto image = rasterizeSVG(file, scale_, &error);
  if (!image) {
    fatalError("Image asset \"" + std::string(name) + "\" cannot be drawn: " + error);
  }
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
