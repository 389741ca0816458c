/*
 * Converts points between their live form and their stored attributes. Going in, a PointRecord is
 * written by update(), and setRouteInfo() separately ties the point to its route. Coming out, a
 * bulk-read row and a single stored object both become StoredPointValues first, so location() is
 * the one place that decides defaults and the kind of point.
 */
#include "app/storage/persistent_route_point.hpp"

namespace korvane {

void copyStoredValue(const platform::ManagedObject& from, platform::ManagedObject& to,
                     const char* key) {
  platform::Value value = from.value(key);
  // For a null value the target entity must have the attribute, since its description is
  // dereferenced here.
  if (value.isNull() && !to.entity().attribute(key)->isOptional) return;  // keep the default
  to.setValue(key, value);
}

void PersistentRoutePoint::copyStoredValues(const platform::ManagedObject& from,
                                            platform::ManagedObject& to) {
  // routeInfo is in the list, so a copied point stays with the same route; update() leaves that
  // value alone.
  static const char* const kKeys[] = {"routeInfo", "timestamp",          "pointType",
                                      "speed",     "latitude",           "longitude",
                                      "altitude",  "horizontalAccuracy", "verticalAccuracy"};
  for (const char* key : kKeys) copyStoredValue(from, to, key);
}

PointRecord PointRecord::from(const trellium::LocationPoint& p) {
  PointRecord r;
  r.timestamp = p.timestamp();
  r.pointType = p.pointType();
  r.speed = p.speed();
  r.latitude = p.coordinate().latitude;
  r.longitude = p.coordinate().longitude;
  r.altitude = p.altitude();
  r.horizontalAccuracy = p.horizontalAccuracy();
  r.verticalAccuracy = p.verticalAccuracy();
  return r;
}

PersistentRoutePoint::PersistentRoutePoint(std::shared_ptr<platform::ManagedObject> object)
    : object_(std::move(object)) {}

void PersistentRoutePoint::update(const PointRecord& r) {
  auto& o = *object_;
  o.setDate("timestamp", platform::Date{r.timestamp});
  o.setOptionalDouble("speed", r.speed);
  o.setDouble("latitude", r.latitude);
  o.setDouble("longitude", r.longitude);
  o.setDouble("altitude", r.altitude);
  o.setOptionalDouble("horizontalAccuracy", r.horizontalAccuracy);
  o.setOptionalDouble("verticalAccuracy", r.verticalAccuracy);
  // Moving and stopping share one code, so the difference is not stored and location() works it
  // out from the speed. A point that was stopping at 0.5 m/s therefore reads back as moving.
  std::int64_t code = r.pointType.isStartPause() ? kStartPauseCode
                      : r.pointType.isEndPause() ? kEndPauseCode
                                                 : kPositionCode;
  o.setInteger("pointType", code);
}

void PersistentRoutePoint::setRouteInfo(std::uint64_t routeIdentifier) {
  object_->setUnsigned64("routeInfo", routeIdentifier);
}

const std::vector<std::string>& StoredPointValues::attributeNames() {
  // The order is a contract with read(), which fetches each value by its index in this list.
  static const std::vector<std::string> kNames = {
      "timestamp", "pointType",          "speed",           "latitude", "longitude",
      "altitude",  "horizontalAccuracy", "verticalAccuracy"};
  return kNames;
}

StoredPointValues StoredPointValues::read(const platform::RowValues& row) {
  // Index 0 is timestamp, 1 is pointType, and so on to 7, verticalAccuracy. The braces fill the
  // struct's fields by position, so a change of order must be made in the names, here, in the
  // struct and in PersistentRoutePoint::point() together.
  return {row.doubleValue(0), row.integer(1),     row.doubleValue(2), row.doubleValue(3),
          row.doubleValue(4), row.doubleValue(5), row.doubleValue(6), row.doubleValue(7)};
}

trellium::LocationPointPtr StoredPointValues::point() const {
  return std::make_shared<trellium::LocationPoint>(location());
}

trellium::LocationPoint StoredPointValues::location() const {
  using Kind = trellium::PointType;
  // A missing speed counts as 0, so a position stored without one reads as stopping.
  const double movingSpeed = speed.value_or(0.0);
  Kind kind = Kind::moving();
  // A missing code is treated as a position and judged by speed, while an unknown code such as 7
  // reads as moving even at speed 0.
  switch (pointType.value_or(PersistentRoutePoint::kPositionCode)) {
    case PersistentRoutePoint::kPositionCode:
      kind = movingSpeed > PersistentRoutePoint::kMovingSpeedThreshold ? Kind::moving()
                                                                       : Kind::stopping();
      break;
    case PersistentRoutePoint::kStartPauseCode:
      kind = Kind::startPause();
      break;
    case PersistentRoutePoint::kEndPauseCode:
      kind = Kind::endPause();
      break;
    default:
      break;  // an unknown code reads as moving
  }
  // Vertical accuracy comes before horizontal here, the reverse of the stored order; both are
  // doubles, so a swap would compile unnoticed.
  return trellium::LocationPoint(
      kind, timestamp.value_or(0.0), verticalAccuracy.value_or(0.0),
      horizontalAccuracy.value_or(0.0), movingSpeed, altitude.value_or(0.0),
      platform::Coordinate2D{latitude.value_or(0.0), longitude.value_or(0.0)}, 0.0);
}

trellium::LocationPointPtr PersistentRoutePoint::point() const {
  const auto& o = *object_;
  return StoredPointValues{timestamp(),
                           o.integer("pointType"),
                           o.doubleValue("speed"),
                           o.doubleValue("latitude"),
                           o.doubleValue("longitude"),
                           o.doubleValue("altitude"),
                           o.doubleValue("horizontalAccuracy"),
                           o.doubleValue("verticalAccuracy")}
      .point();
}

// Empty when no date is stored; point() passes that on, and location() then uses 0.
std::optional<double> PersistentRoutePoint::timestamp() const {
  auto d = object_->date("timestamp");
  if (!d) return std::nullopt;
  return d->sinceReferenceDate;
}

}  // namespace korvane
