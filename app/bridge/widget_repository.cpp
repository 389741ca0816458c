/*
 * Formats saved trips for the widgets. A payload takes its curve from the model when it has one;
 * otherwise a maker is built and run at once on the route, which then needs its points.
 */
#include "app/bridge/widget_repository.hpp"

#include "app/core/duration_text.hpp"

namespace korvane {

WidgetRepository::WidgetRepository(std::shared_ptr<const trellium::IUnitsProvider> unitsProvider,
                                   std::vector<std::shared_ptr<WidgetProvider>> widgetProviders)
    : unitsProvider_(std::move(unitsProvider)), widgetProviders_(std::move(widgetProviders)) {}

Trip WidgetRepository::trip(const LastTripModel& model) const {
  const trellium::Route& route = *model.route;
  return Trip{route.name(), hoursMinutesSeconds(route.timeInfo()->allTime, HourDigits::always),
              texts_.distance(*unitsProvider_, route.additionalInfo().distance), model.image,
              model.speedGraph ? *model.speedGraph : speedGraphMaker()(model.route)};
}

WidgetRepository::SpeedGraphMaker WidgetRepository::speedGraphMaker() const {
  // The closure holds the units pointer, the speed function and the title by value, so it can
  // outlive the repository and keeps the title read now.
  return
      [units = unitsProvider_, speed = RouteGraphDataGenerator::speedValueFunction(*unitsProvider_),
       title = unitsProvider_->speedUnitTitle()](const trellium::RoutePtr& route) {
        GraphData graph{title, {}};
        const RouteGraphDataGenerator generator(route, kGraphEntries, units);
        for (const auto& entry : generator.generate(speed)) {
          // Seconds to minutes: an x of 300 becomes 5.
          graph.points.push_back(GraphPoint{entry.x / 60, entry.y});
        }
        return graph;
      };
}

}  // namespace korvane
