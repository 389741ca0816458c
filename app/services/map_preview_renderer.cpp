/*
 * Renders route previews by having the map image generator draw the route coloured by speed, then
 * converting its outcome into the previews' own result type.
 */
#include "app/services/map_preview_renderer.hpp"

namespace korvane {

void MapPreviewRenderer::render(const trellium::RoutePtr& route, platform::Size size,
                                Completion completion) {
  generator_->generateImage(
      *route, size, trellium::RouteDisplayType::speed,
      [completion = std::move(completion)](MapImageGenerator::Outcome outcome) {
        if (outcome) {
          completion(RoutePreviewResult(outcome.value()));
        } else {
          // Only the description is carried over from the generator's error.
          completion(RoutePreviewError{outcome.error().description});
        }
      });
}

}  // namespace korvane
