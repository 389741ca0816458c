#pragma once

// WidgetRepository: the widget providers with the units they format in, and the one place a
// last-trip payload is built from a saved trip.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/bridge/shared/trip.hpp"
#include "app/bridge/shared/widget_provider.hpp"
#include "app/bridge/shared/widget_texts.hpp"
#include "app/services/graph_data/route_graph_data_generator.hpp"
#include "tracking/route.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {

/// The newest saved trip, with its points, and the file URL of its preview in the group's
/// container (whether or not the file is there yet).
struct LastTripModel {
  trellium::RoutePtr route;
  std::optional<std::string> image;
  /// The trip's speed curve made before, so its points need not be read; none: made from the
  /// route's points.
  std::optional<GraphData> speedGraph;
};

class IWidgetRepository {
 public:
  virtual ~IWidgetRepository() = default;
  /// Told in order: the Today widget's provider first.
  virtual const std::vector<std::shared_ptr<WidgetProvider>>& widgetProviders() const = 0;
  virtual const trellium::IUnitsProvider& unitsProvider() const = 0;
  virtual Trip trip(const LastTripModel& model) const = 0;
};

class WidgetRepository final : public IWidgetRepository {
 public:
  /// The largest number of points of the speed graph: as many as the widgets read.
  static constexpr std::size_t kGraphEntries = GraphData::kMaxPoints;

  /// `unitsProvider` must not be null.
  WidgetRepository(std::shared_ptr<const trellium::IUnitsProvider> unitsProvider,
                   std::vector<std::shared_ptr<WidgetProvider>> widgetProviders);

  const std::vector<std::shared_ptr<WidgetProvider>>& widgetProviders() const override {
    return widgetProviders_;
  }
  const trellium::IUnitsProvider& unitsProvider() const override { return *unitsProvider_; }

  /// The trip's name, all time ("00:05:07", hours always), distance in the selected unit, the
  /// image, and its speed curve (the model's, else speedGraphMaker()'s of its route).
  Trip trip(const LastTripModel& model) const override;

  /// A trip's speed curve: at most kGraphEntries points in ascending x (minutes without pauses),
  /// y in the speed unit selected when the maker was made.
  using SpeedGraphMaker = std::function<GraphData(const trellium::RoutePtr& route)>;
  /// Reads no settings when called, so it may run on any thread.
  SpeedGraphMaker speedGraphMaker() const;

 private:
  std::shared_ptr<const trellium::IUnitsProvider> unitsProvider_;
  std::vector<std::shared_ptr<WidgetProvider>> widgetProviders_;
  mutable CachedWidgetTexts texts_;  // the last trip's distance
};

}  // namespace korvane
