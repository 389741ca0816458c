#pragma once

// The saved-routes service's observer interface, and a listener that hears only merges.

#include <functional>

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
  /// The stored previews were read (at launch, and when the trips are loaded again): listed
  /// trips shown before that may have one now.
  virtual void savedRoutesDidLoadPreviews() {}
  /// The list was read again from the store and may have changed under the observer: trips
  /// arrived, changed or went through the cloud mirror (another install), or points of a listed
  /// trip arrived.
  virtual void savedRoutesDidMerge() {}
};

/// For screens that only follow the list: calls `onMerge` after each merge and each removal.
class SavedRoutesMergeListener final : public SavedRoutesServiceObserver {
 public:
  explicit SavedRoutesMergeListener(std::function<void()> onMerge) : onMerge_(std::move(onMerge)) {}
  void savedRoutesDidAdd(const trellium::RoutePtr&) override {}
  void savedRoutesDidUpdate(const trellium::RoutePtr&) override {}
  void savedRoutesDidRemove() override { onMerge_(); }
  void savedRoutesDidRenderPreview(const trellium::RoutePtr&) override {}
  void savedRoutesDidMerge() override { onMerge_(); }

 private:
  std::function<void()> onMerge_;
};

}  // namespace korvane
