#pragma once

// MapPreviewRenderer: the route previews' renderer over the map image generator: speed pictures
// in the size the previews helper asks for. Main thread, like the generator.

#include <memory>

#include "app/services/map_image_generator.hpp"
#include "app/services/route_previews_helper_renderer.hpp"

namespace korvane {

class MapPreviewRenderer final : public IRoutePreviewRenderer {
 public:
  explicit MapPreviewRenderer(std::shared_ptr<const MapImageGenerator> generator)
      : generator_(std::move(generator)) {}

  void render(const trellium::RoutePtr& route, platform::Size size, Completion completion) override;

 private:
  std::shared_ptr<const MapImageGenerator> generator_;
};

}  // namespace korvane
