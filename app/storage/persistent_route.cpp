#include "app/storage/persistent_route.hpp"

#include "app/storage/persistent_route_point.hpp"
#include "tracking/location_point_calculator.hpp"

namespace korvane {

RouteRecord RouteRecord::from(const trellium::Route& route) {
  const auto& info = route.additionalInfo();
  RouteRecord r;
  r.identifier = route.routeID();
  r.creationTime = route.creationTime();
  r.name = route.name();
  r.stoppedTime = route.timeInfo()->stoppedTime;
  r.travelledTime = route.timeInfo()->allTime - route.timeInfo()->stoppedTime;
  r.distance = info.distance;
  r.minX = info.minX;
  r.maxX = info.maxX;
  r.minY = info.minY;
  r.maxY = info.maxY;
  r.averageSpeedMoving = info.averageSpeedMoving;
  r.minSpeed = info.minSpeed;
  r.maxSpeed = info.maxSpeed;
  r.minElevation = info.minElevation;
  r.maxElevation = info.maxElevation;
  r.pointsCount = static_cast<std::int64_t>(route.locationPointsArray().size());
  return r;
}

PersistentRoute::PersistentRoute(std::shared_ptr<platform::ManagedObject> object)
    : object_(std::move(object)) {}

void PersistentRoute::update(const RouteRecord& r) {
  auto& o = *object_;
  o.setUnsigned64("identifier", r.identifier);
  o.setString("name", r.name);
  o.setDate("creationTime", platform::Date{r.creationTime});
  o.setDouble("stoppedTime", r.stoppedTime);
  o.setDouble("travelledTime", r.travelledTime);
  o.setDouble("distance", r.distance);
  o.setDouble("minX", r.minX);
  o.setDouble("maxX", r.maxX);
  o.setDouble("minY", r.minY);
  o.setDouble("maxY", r.maxY);
  o.setOptionalDouble("averageSpeedMoving", r.averageSpeedMoving);
  o.setOptionalDouble("minSpeed", r.minSpeed);
  o.setOptionalDouble("maxSpeed", r.maxSpeed);
  o.setOptionalDouble("minElevation", r.minElevation);
  o.setOptionalDouble("maxElevation", r.maxElevation);
  // A header-only copy of a route must not wipe the count of the points already stored.
  if (r.pointsCount != 0 && o.entity().attribute("pointsCount")) {
    o.setInteger("pointsCount", r.pointsCount);
  }
}

std::shared_ptr<trellium::Route> PersistentRoute::route() const {
  const auto& o = *object_;
  auto number = [&](const char* key) { return o.doubleValue(key).value_or(0.0); };
  trellium::RouteAdditionalInfo info(number("distance"), number("minX"), number("maxX"),
                                     number("minY"), number("maxY"), number("minSpeed"),
                                     number("maxSpeed"), number("averageSpeedMoving"),
                                     number("minElevation"), number("maxElevation"), 0, 0);
  double stopped = number("stoppedTime");
  auto timeInfo =
      std::make_shared<trellium::RouteTimeInfo>(0, stopped + number("travelledTime"), stopped);
  double creationTime = o.date("creationTime").value_or(platform::Date{}).sinceReferenceDate;
  auto route = std::make_shared<trellium::Route>(
      std::make_shared<trellium::LocationPointCalculator>(), info, timeInfo,
      std::vector<trellium::LocationPointPtr>{}, creationTime);
  route->setName(o.string("name").value_or(""));
  return route;
}

void PersistentRoute::copyStoredValues(const platform::ManagedObject& from,
                                       platform::ManagedObject& to) {
  static const char* const kKeys[] = {
      "identifier",         "creationTime", "name",     "distance",     "stoppedTime",
      "travelledTime",      "maxX",         "minX",     "maxY",         "minY",
      "averageSpeedMoving", "maxSpeed",     "minSpeed", "maxElevation", "minElevation"};
  for (const char* key : kKeys) copyStoredValue(from, to, key);
}

std::optional<std::uint64_t> PersistentRoute::identifier() const {
  return object_->unsigned64("identifier");
}

std::optional<double> PersistentRoute::creationTime() const {
  const auto date = object_->date("creationTime");
  if (!date) return std::nullopt;
  return date->sinceReferenceDate;
}

std::int64_t PersistentRoute::pointsCount() const {
  if (!object_->entity().attribute("pointsCount")) return 0;
  return object_->integer("pointsCount").value_or(0);
}

}  // namespace korvane
