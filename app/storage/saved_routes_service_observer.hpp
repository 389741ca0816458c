#pragma once

// The saved-routes service's observer interface.

#include "tracking/route.hpp"

namespace korvane {

/// Told about changes of the saved trips, always on the main thread.
class SavedRoutesServiceObserver {
 public:
  virtual ~SavedRoutesServiceObserver() = default;
  /// A finished route was added; `route` is the route as handed in, with its points.
  virtual void savedRoutesDidAdd(const trellium::RoutePtr& route) = 0;
  /// A stored route was stored again (a new name).
  virtual void savedRoutesDidUpdate(const trellium::RoutePtr& route) = 0;
  /// The user removed one or several routes.
  virtual void savedRoutesDidRemove() = 0;
  /// A preview image was rendered and cached for `route`.
  virtual void savedRoutesDidRenderPreview(const trellium::RoutePtr& route) = 0;
};

}  // namespace korvane
