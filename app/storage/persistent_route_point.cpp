#include "app/storage/persistent_route_point.hpp"

namespace korvane {

void copyStoredValue(const platform::ManagedObject& from, platform::ManagedObject& to,
                     const char* key) {
  platform::Value value = from.value(key);
  if (value.isNull() && !to.entity().attribute(key)->isOptional) return;  // keep the default
  to.setValue(key, value);
}

void PersistentRoutePoint::copyStoredValues(const platform::ManagedObject& from,
                                            platform::ManagedObject& to) {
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
  std::int64_t code = r.pointType.isStartPause() ? kStartPauseCode
                      : r.pointType.isEndPause() ? kEndPauseCode
                                                 : kPositionCode;
  o.setInteger("pointType", code);
}

void PersistentRoutePoint::setRouteInfo(std::uint64_t routeIdentifier) {
  object_->setUnsigned64("routeInfo", routeIdentifier);
}

trellium::LocationPointPtr PersistentRoutePoint::point() const {
  const auto& o = *object_;
  double speed = o.doubleValue("speed").value_or(0.0);
  trellium::PointType kind = trellium::PointType::moving();
  switch (o.integer("pointType").value_or(kPositionCode)) {
    case kPositionCode:
      kind = speed > kMovingSpeedThreshold ? trellium::PointType::moving()
                                           : trellium::PointType::stopping();
      break;
    case kStartPauseCode:
      kind = trellium::PointType::startPause();
      break;
    case kEndPauseCode:
      kind = trellium::PointType::endPause();
      break;
    default:
      break;  // an unknown code reads as moving
  }
  return std::make_shared<trellium::LocationPoint>(
      kind, o.date("timestamp").value_or(platform::Date{}).sinceReferenceDate,
      o.doubleValue("verticalAccuracy").value_or(0.0),
      o.doubleValue("horizontalAccuracy").value_or(0.0), speed,
      o.doubleValue("altitude").value_or(0.0),
      platform::Coordinate2D{o.doubleValue("latitude").value_or(0.0),
                             o.doubleValue("longitude").value_or(0.0)},
      0.0);
}

std::optional<double> PersistentRoutePoint::timestamp() const {
  auto d = object_->date("timestamp");
  if (!d) return std::nullopt;
  return d->sinceReferenceDate;
}

}  // namespace korvane
