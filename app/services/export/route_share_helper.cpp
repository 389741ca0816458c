/*
 * Composes the subject and text for sharing a trip from its name, date, distance and time, with
 * all units and date forms left to the provider and formatters.
 */
#include "app/services/export/route_share_helper.hpp"

#include "platform/foundation/fatal_error.hpp"
#include "tracking/formatter.hpp"

namespace korvane {

RouteShareHelper::RouteShareHelper(std::shared_ptr<const trellium::IUnitsProvider> unitsProvider,
                                   platform::DateFormatter dateFormatter)
    : unitsProvider_(std::move(unitsProvider)), dateFormatter_(std::move(dateFormatter)) {
  if (!unitsProvider_) platform::fatalError("RouteShareHelper needs a units provider");
}

RouteShareHelper::ShareContent RouteShareHelper::shareContent(const trellium::Route& route) const {
  const std::string date = dateFormatter_.string(platform::Date{route.creationTime()});
  // The empty last argument closes the gap before the unit, giving 12.3km where the report's " "
  // gives 12.3 km.
  const std::string distance = unitsProvider_->distanceText(route.additionalInfo().distance, 1, "");
  const std::string time = trellium::Formatter::timeSummary(trellium::Formatter::Hours::always, "",
                                                            route.timeInfo()->allTime);
  // The link is a string_view, which must become a string before it can be joined.
  std::string text = "On " + date + " I rode " + distance + " in " + time +
                     " using Korvane #korvane\n" + std::string(kStorePageLink);
  return {"Korvane - " + route.name(), std::move(text)};
}

}  // namespace korvane
