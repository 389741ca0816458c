/*
 * Turns the last trip and its speed graph into JSON trees and back, each record handing its nested
 * records to their own toJson() and fromJson(). No trip is a null tree in both directions, while a
 * trip without an image just lacks that member.
 */
#include "app/bridge/shared/trip.hpp"

#include <algorithm>

#include "app/bridge/shared/payload_coding.hpp"
#include "platform/foundation/url_text.hpp"

namespace korvane {

namespace json = platform::json;

json::Json GraphData::toJson() const {
  json::Json array = json::Json::array();
  // Every point is written, without the cap fromJson() applies, so a graph of more than 50 points
  // would come back shortened.
  for (const GraphPoint& point : points)
    array.push_back(json::Json{{"x", point.x}, {"y", point.y}});
  return json::Json{{"speedUnits", speedUnits}, {"points", std::move(array)}};
}

GraphData GraphData::fromJson(const json::Json& json) {
  GraphData graph{json::getString(json, "speedUnits"), {}};
  const auto& points = json::getArray(json::member(json, "points"));
  // An array of 1,000 points gives 50 here, which bounds both the reserve and the loop; an empty
  // array gives an empty graph.
  const std::size_t taken = std::min(points.size(), kMaxPoints);
  graph.points.reserve(taken);
  for (std::size_t i = 0; i < taken; ++i) {
    graph.points.push_back(
        GraphPoint{json::getDouble(points[i], "x"), json::getDouble(points[i], "y")});
  }
  return graph;
}

bool GraphData::operator==(const GraphData& other) const {
  return sameText(speedUnits, other.speedUnits) && points == other.points;
}

json::Json Trip::toJson() const {
  json::Json json{{"name", name},
                  {"timeSummary", timeSummary},
                  {"distance", distance.toJson()},
                  {"graphData", graphData.toJson()}};
  if (imageURL) json["imageURL"] = *imageURL;
  return json;
}

Trip Trip::fromJson(const json::Json& json) {
  Trip trip{json::getString(json, "name"), json::getString(json, "timeSummary"),
            ValueWithUnits::fromJson(json::member(json, "distance")), std::nullopt,
            GraphData::fromJson(json::member(json, "graphData"))};
  if (const json::Json* url = json::optionalMember(json, "imageURL")) {
    std::string text = json::getString(*url);
    // One bad URL rejects the whole trip, not just its image, because the exception leaves before
    // anything is returned.
    if (!platform::isAbsoluteURL(text)) {
      throw json::DecodeError("imageURL " + json::quotedPrefix(text) + " is not a URL");
    }
    trip.imageURL = std::move(text);
  }
  return trip;
}

bool Trip::operator==(const Trip& other) const {
  // The image URL is compared byte for byte, unlike the texts, which go through sameText().
  return sameText(name, other.name) && sameText(timeSummary, other.timeSummary) &&
         distance == other.distance && imageURL == other.imageURL && graphData == other.graphData;
}

json::Json LastTripPayload::toJson() const {
  return trip ? trip->toJson() : json::Json(nullptr);
}

LastTripPayload LastTripPayload::fromJson(const json::Json& json) {
  // Null has to be caught first, since Trip::fromJson() needs an object with its members.
  if (json.is_null()) return LastTripPayload{};
  return LastTripPayload{Trip::fromJson(json)};
}

}  // namespace korvane
