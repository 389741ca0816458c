/*
 * Builds the descriptions of the route map's markers and the markers that carry them. Each factory
 * starts from a default type and fills in just what its case uses, so unused fields keep their
 * defaults and equality compares them harmlessly. A marker announces a change only through its
 * coordinate; heading, type and image change silently.
 */
#include "tracking/route_map/route_map_annotation.hpp"

#include <charconv>

namespace trellium {

RouteMapAnnotationType RouteMapAnnotationType::location(bool shouldRotate) {
  RouteMapAnnotationType type;
  type.kind = Case::location;
  type.shouldRotate = shouldRotate;
  return type;
}

RouteMapAnnotationType RouteMapAnnotationType::start(platform::Point anchorPoint) {
  RouteMapAnnotationType type;
  type.kind = Case::start;
  type.anchorPoint = anchorPoint;
  return type;
}

RouteMapAnnotationType RouteMapAnnotationType::finish(platform::Point anchorPoint) {
  // Starting from start() carries the anchor over; only the case then differs.
  RouteMapAnnotationType type = start(anchorPoint);
  type.kind = Case::finish;
  return type;
}

RouteMapAnnotationType RouteMapAnnotationType::point(platform::AttributedString description) {
  RouteMapAnnotationType type;
  type.kind = Case::point;
  type.description = std::move(description);
  return type;
}

RouteMapAnnotationType RouteMapAnnotationType::maxPoint(platform::AttributedString title,
                                                        platform::AttributedString description) {
  RouteMapAnnotationType type;
  type.kind = Case::maxPoint;
  type.title = std::move(title);
  type.description = std::move(description);
  return type;
}

// An anchor of (0.5, 1) on a start flag gives "start(anchorPoint: (0.5, 1))", so flags with
// different anchors get different texts.
std::string RouteMapAnnotationType::textualDescription() const {
  // Shortest round-trip numbers, the same in every locale.
  const auto number = [](double value) {
    char text[32];
    // to_chars writes no terminating null, hence the string built up to `end`; 32 characters hold
    // any double in shortest form.
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("?");
  };
  const auto flag = [&](const char* name) {
    return std::string(name) + "(anchorPoint: (" + number(anchorPoint.x) + ", " +
           number(anchorPoint.y) + "))";
  };
  switch (kind) {
    case Case::location:
      return "location";
    case Case::start:
      return flag("start");
    case Case::finish:
      return flag("finish");
    case Case::point:
      return "point";
    case Case::maxPoint:
      return "maxPoint";
  }
  return "location";
}

RouteMapAnnotation::RouteMapAnnotation(platform::Coordinate2D coordinate, double heading,
                                       RouteMapAnnotationType type,
                                       std::shared_ptr<const platform::Image> image)
    : coordinate_(coordinate),
      heading_(heading),
      type_(std::move(type)),
      image_(std::move(image)) {}

void RouteMapAnnotation::setCoordinate(platform::Coordinate2D coordinate) {
  coordinate_ = coordinate;
  // Comes after the store, so observers that read coordinate() see the new value; assigning an
  // equal coordinate announces too.
  coordinateDidChange();
}

}  // namespace trellium
