/*
 * Moves an interrupted recording from the saved-trip entities to the interrupted ones, in two
 * steps linked by a session object. begin() turns the identifier kept in the defaults into that
 * object in the source context. createDestinationInstances() later receives it as its source and
 * works only in the destination context, so the trip's points and header must already be there to
 * be found.
 */
#include "app/storage/interupeted_session_migration.hpp"

#include "app/storage/persistent_route.hpp"
#include "app/storage/persistent_route_point.hpp"
#include "app/storage/tracking_data_model.hpp"
#include "tracking/location_point_calculator.hpp"
#include "tracking/route_recover.hpp"

namespace korvane {

InterupetedSessionMigration::InterupetedSessionMigration(
    std::shared_ptr<trellium::ILogWriter> logger,
    std::shared_ptr<platform::UserDefaults> standardDefaults, TitleProvider defaultRouteTitle)
    : logger_(std::move(logger)),
      defaults_(std::move(standardDefaults)),
      defaultRouteTitle_(std::move(defaultRouteTitle)) {}

void InterupetedSessionMigration::log(const std::string& message) const {
  if (logger_) logger_->write(trellium::LogPriority::debug, message);
}

std::optional<std::uint64_t> InterupetedSessionMigration::takeInterruptedRouteIdentifier() {
  if (!defaults_) return std::nullopt;
  auto value = defaults_->integer(kCurrentRouteKey);
  // Values below 1 mean no interrupted route; this also keeps the cast below from wrapping, as -1
  // would become 18446744073709551615.
  if (!value || *value < 1) return std::nullopt;
  defaults_->set(platform::DefaultsValue(std::int64_t{0}), kCurrentRouteKey);
  return static_cast<std::uint64_t>(*value);
}

bool InterupetedSessionMigration::begin(const platform::EntityMapping&,
                                        platform::MigrationManager& manager) {
  if (auto identifier = takeInterruptedRouteIdentifier()) {
    auto session = manager.sourceContext().insertNewObject(TrackingDataModel::kInterruptedSession);
    session->setUnsigned64("identifier", *identifier);
    log("Got Interrupted Session from KV5 defaults id = " + std::to_string(*identifier));
  }
  return true;
}

bool InterupetedSessionMigration::createDestinationInstances(
    const std::shared_ptr<platform::ManagedObject>& source, const platform::EntityMapping&,
    platform::MigrationManager& manager) {
  auto identifier = source->unsigned64("identifier");
  if (!identifier) return true;
  log("Trying to migrate route with interrupted session id = " + std::to_string(*identifier));
  auto& destination = manager.destinationContext();
  auto routeIs = [&](const char* key) {
    return platform::Predicate::equal(key, platform::Value::unsigned64(*identifier));
  };
  platform::FetchRequest pointsRequest(TrackingDataModel::kRoutePoint);
  pointsRequest.predicate = routeIs("routeInfo");
  // Oldest first: the copies are inserted in this order, and a rebuilt header takes its time info
  // and points from the same sequence.
  pointsRequest.sortDescriptors = {{"timestamp", true}};
  auto fetchedPoints = destination.fetch(pointsRequest);
  std::vector<std::shared_ptr<platform::ManagedObject>> points;
  if (fetchedPoints) points = std::move(fetchedPoints.value());  // a failed fetch counts as none
  platform::FetchRequest headerRequest(TrackingDataModel::kRouteInfo);
  headerRequest.predicate = routeIs("identifier");
  auto fetchedHeader = destination.fetchFirst(std::move(headerRequest));
  std::shared_ptr<platform::ManagedObject> header;
  if (fetchedHeader) header = std::move(fetchedHeader.value());  // a failed fetch counts as none

  // Without points there is nothing to resume, so a header left alone is deleted from the saved
  // trips and no interrupted entity is written.
  if (points.empty()) {
    log("No route migrated. Points array is empty");
    if (header) destination.deleteObject(header);
    return true;
  }
  for (const auto& p : points) {
    auto copy = destination.insertNewObject(TrackingDataModel::kRoutePointInterrupted);
    PersistentRoutePoint::copyStoredValues(*p, *copy);
  }
  if (header) {
    log("Full route was migrated");
    auto copy = destination.insertNewObject(TrackingDataModel::kRouteInfoInterrupted);
    PersistentRoute::copyStoredValues(*header, *copy);
  } else {
    log("Missed route data, migration based on points");
    // With no header to copy, one is derived from the points: their time info builds a temporary
    // route, whose record fills the new object.
    std::vector<trellium::LocationPointPtr> translated;
    for (const auto& p : points) translated.push_back(PersistentRoutePoint(p).point());
    auto timeInfo = trellium::RouteRecover::timeInfo(translated);
    trellium::Route route(std::make_shared<trellium::LocationPointCalculator>(),
                          trellium::RouteAdditionalInfo(), timeInfo, {},
                          static_cast<double>(*identifier));
    // The title is asked for before setPoints() runs, so a title provider must not count on
    // finding these points in the route.
    route.setName(defaultRouteTitle_ ? defaultRouteTitle_(route) : route.defaultName());
    route.setPoints(translated);
    RouteRecord record = RouteRecord::from(route);
    record.pointsCount = 0;  // the rebuilt header is written without a count, as a saved one
    PersistentRoute(destination.insertNewObject(TrackingDataModel::kRouteInfoInterrupted))
        .update(record);
  }
  // The originals go last because the copies and the rebuilt header are read from them; only this
  // trip's objects are deleted.
  if (header) destination.deleteObject(header);
  for (const auto& p : points) destination.deleteObject(p);
  return true;
}

}  // namespace korvane
