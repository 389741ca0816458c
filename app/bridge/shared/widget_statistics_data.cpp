/*
 * Builds the all-time totals and carries them to and from JSON. Only the distance is formatted,
 * through the caller's text cache; the ride count and the seconds stay plain numbers.
 */
#include "app/bridge/shared/widget_statistics_data.hpp"

namespace korvane {

namespace json = platform::json;

WidgetStatisticsData WidgetStatisticsData::make(std::int64_t rides, CachedWidgetTexts& texts,
                                                const trellium::IUnitsProvider& units,
                                                double distance, double time) {
  return WidgetStatisticsData{rides, time, texts.distance(units, distance)};
}

json::Json WidgetStatisticsData::toJson() const {
  return json::Json{
      {"rides", rides}, {"timeSummary", timeSummary}, {"distance", distance.toJson()}};
}

void WidgetStatisticsData::writeJson(json::Writer& writer) const {
  // The members must stay in alphabetical order to match the text of toJson(), whose tree sorts
  // the keys whatever order they are listed in.
  writer.beginObject();
  writer.key("distance");
  distance.writeJson(writer);
  writer.key("rides");
  writer.value(rides);
  writer.key("timeSummary");
  writer.value(timeSummary);
  writer.endObject();
}

WidgetStatisticsData WidgetStatisticsData::fromJson(const json::Json& value) {
  // The values are matched to the struct's fields by position, so reordering the fields means
  // reordering them here and in make().
  return WidgetStatisticsData{json::getInt64(value, "rides"), json::getDouble(value, "timeSummary"),
                              ValueWithUnits::fromJson(json::member(value, "distance"))};
}

}  // namespace korvane
