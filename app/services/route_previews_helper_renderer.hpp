#pragma once

// The drawing half of a route preview: the map picture itself. The maps side provides the real
// renderer (a map snapshot with the route line and flags); until then tests and hosts pass their
// own.

#include <functional>

#include "app/storage/saved_routes_service_previews.hpp"
#include "platform/graphics/geometry.hpp"
#include "tracking/route.hpp"

namespace korvane {

class IRoutePreviewRenderer {
 public:
  using Completion = std::function<void(RoutePreviewResult)>;

  virtual ~IRoutePreviewRenderer() = default;
  /// Renders `route` (with its points) at `size` points. It may work off the main thread but
  /// answers exactly once, on the main thread.
  virtual void render(const trellium::RoutePtr& route, platform::Size size,
                      Completion completion) = 0;
};

}  // namespace korvane
