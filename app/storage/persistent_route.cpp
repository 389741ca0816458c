/*
 * Carries a route's header values between a live route, a plain record and a stored object. On the
 * way in, from() copies the route, storedValues() turns the copy into attribute values and
 * update() sets them on the object. On the way out, route() builds a fresh route without points.
 * Stored headers keep stopped and travelled time, while a live route keeps all time and stopped
 * time, so one direction subtracts and the other adds.
 */
#include "app/storage/persistent_route.hpp"

#include "app/storage/persistent_route_point.hpp"
#include "tracking/location_point_calculator.hpp"

namespace korvane {

// Reads the live route, so call it where the route cannot change meanwhile; the result shares
// nothing with it. The route must have a time info, which is dereferenced here.
RouteRecord RouteRecord::from(const trellium::Route& route) {
  const auto& info = route.additionalInfo();
  RouteRecord r;
  r.identifier = route.routeID();
  r.creationTime = route.creationTime();
  r.name = route.name();
  r.stoppedTime = route.timeInfo()->stoppedTime;
  // With 3600 s in all and 600 s stopped this gives 3000 s; route() adds the 600 s again to get
  // back 3600 s.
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

std::vector<platform::ManagedObjectContext::Assignment> RouteRecord::storedValues(
    bool countsPoints) const {
  using platform::Value;
  // Built in place: a list would copy every value, the name among them, once more per fix.
  std::vector<platform::ManagedObjectContext::Assignment> values;
  // Room for the fifteen values that are always stored plus pointsCount, so the vector never grows
  // while it is filled.
  values.reserve(16);
  values.emplace_back("identifier", Value::unsigned64(identifier));
  values.emplace_back("name", Value::text(name));
  values.emplace_back("creationTime", Value::real(creationTime));
  values.emplace_back("stoppedTime", Value::real(stoppedTime));
  values.emplace_back("travelledTime", Value::real(travelledTime));
  values.emplace_back("distance", Value::real(distance));
  values.emplace_back("minX", Value::real(minX));
  values.emplace_back("maxX", Value::real(maxX));
  values.emplace_back("minY", Value::real(minY));
  values.emplace_back("maxY", Value::real(maxY));
  values.emplace_back("averageSpeedMoving", Value::real(averageSpeedMoving));
  values.emplace_back("minSpeed", Value::real(minSpeed));
  values.emplace_back("maxSpeed", Value::real(maxSpeed));
  values.emplace_back("minElevation", Value::real(minElevation));
  values.emplace_back("maxElevation", Value::real(maxElevation));
  // A header-only copy of a route must not wipe the count of the points already stored.
  if (pointsCount != 0 && countsPoints)
    values.emplace_back("pointsCount", Value::integer(pointsCount));
  return values;
}

void PersistentRoute::update(const RouteRecord& r) {
  auto& o = *object_;
  // The entity is asked first because not every header entity has pointsCount, and a key it lacks
  // must not be set.
  for (const auto& [key, value] : r.storedValues(o.entity().attribute("pointsCount") != nullptr)) {
    o.setValue(key, value);
  }
}

// The stored identifier and pointsCount are not read here; a caller that needs them asks
// identifier() and pointsCount().
std::shared_ptr<trellium::Route> PersistentRoute::route() const {
  const auto& o = *object_;
  auto number = [&](const char* key) { return o.doubleValue(key).value_or(0.0); };
  // These arguments are all plain numbers matched by position, so two swapped ones would still
  // compile. The speeds go in as minimum, maximum, average, unlike their order in the record.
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
  // pointsCount stays out of this list, so the target's own count is untouched. A null value meant
  // for a required attribute is skipped by copyStoredValue(), and the target keeps what it had.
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
  // A result of 0 can mean that the entity has no such attribute, that no count is stored, or that
  // the stored count is 0.
  if (!object_->entity().attribute("pointsCount")) return 0;
  return object_->integer("pointsCount").value_or(0);
}

}  // namespace korvane
