#include "app/bridge/shared/widget_statistics_data.hpp"

#include "app/bridge/shared/widget_texts.hpp"

namespace korvane {

namespace json = platform::json;

WidgetStatisticsData WidgetStatisticsData::make(std::int64_t rides,
                                                const trellium::IUnitsProvider& units,
                                                double distance, double time) {
  return WidgetStatisticsData{rides, time, distanceWithUnits(units, distance)};
}

json::Json WidgetStatisticsData::toJson() const {
  return json::Json{
      {"rides", rides}, {"timeSummary", timeSummary}, {"distance", distance.toJson()}};
}

WidgetStatisticsData WidgetStatisticsData::fromJson(const json::Json& value) {
  return WidgetStatisticsData{json::getInt64(value, "rides"), json::getDouble(value, "timeSummary"),
                              ValueWithUnits::fromJson(json::member(value, "distance"))};
}

}  // namespace korvane
