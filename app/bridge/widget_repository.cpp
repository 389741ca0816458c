#include "app/bridge/widget_repository.hpp"

#include "app/core/duration_text.hpp"

namespace korvane {

WidgetRepository::WidgetRepository(std::shared_ptr<const trellium::IUnitsProvider> unitsProvider,
                                   std::vector<std::shared_ptr<WidgetProvider>> widgetProviders)
    : unitsProvider_(std::move(unitsProvider)), widgetProviders_(std::move(widgetProviders)) {}

Trip WidgetRepository::trip(const LastTripModel& model) const {
  const trellium::Route& route = *model.route;
  Trip trip{route.name(), hoursMinutesSeconds(route.timeInfo()->allTime, HourDigits::always),
            texts_.distance(*unitsProvider_, route.additionalInfo().distance), model.image,
            GraphData{unitsProvider_->speedUnitTitle(), {}}};
  const RouteGraphDataGenerator generator(model.route, kGraphEntries, unitsProvider_);
  for (const auto& entry : generator.generate(generator.speedValueFunction())) {
    trip.graphData.points.push_back(GraphPoint{entry.x / 60, entry.y});
  }
  return trip;
}

}  // namespace korvane
