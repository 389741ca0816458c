#include "app/storage/point_repository.hpp"

namespace korvane {

namespace {
constexpr const char* kPointClassName = "PersistentRoutePoint";

platform::Predicate routeIs(std::uint64_t identifier) {
  return platform::Predicate::equal("routeInfo", platform::Value::unsigned64(identifier));
}

std::vector<PersistentRoutePoint> wrap(DatabaseProvider::Objects objects) {
  std::vector<PersistentRoutePoint> points;
  points.reserve(objects.size());
  for (auto& o : objects) points.emplace_back(std::move(o));
  return points;
}
}  // namespace

PointRepository::PointRepository(std::shared_ptr<DatabaseProvider> dbProvider,
                                 std::string entityName)
    : dbProvider_(std::move(dbProvider)), entityName_(std::move(entityName)) {}

std::optional<std::vector<PersistentRoutePoint>> PointRepository::points(
    std::uint64_t routeIdentifier, platform::ManagedObjectContext* context) {
  std::shared_ptr<platform::ManagedObjectContext> view;
  if (!context) {
    view = dbProvider_->viewContext();
    context = view.get();
  }
  auto objects = dbProvider_->fetch(entityName_, routeIs(routeIdentifier), {{"timestamp", true}},
                                    false, *context, kPointClassName);
  if (!objects) return std::nullopt;
  return wrap(std::move(*objects));
}

std::optional<std::vector<trellium::LocationPointPtr>> PointRepository::locationPoints(
    std::uint64_t routeIdentifier, platform::ManagedObjectContext* context) {
  std::vector<trellium::LocationPointPtr> points;
  const bool read = readLocationPoints(
      routeIdentifier, context,
      [&points](trellium::LocationPointPtr point) { points.push_back(std::move(point)); });
  if (!read) return std::nullopt;
  return points;
}

bool PointRepository::readLocationPointPages(std::uint64_t routeIdentifier, std::size_t pageSize,
                                             const LocationPointPageSink& take,
                                             platform::ManagedObjectContext* context) {
  std::vector<trellium::LocationPointPtr> page;
  page.reserve(pageSize);
  const bool read =
      readLocationPoints(routeIdentifier, context, [&](trellium::LocationPointPtr point) {
        page.push_back(std::move(point));
        if (page.size() < pageSize) return;
        take(page);
        page.clear();
      });
  if (read && !page.empty()) take(page);
  return read;
}

bool PointRepository::readLocationPoints(
    std::uint64_t routeIdentifier, platform::ManagedObjectContext* context,
    const std::function<void(trellium::LocationPointPtr)>& take) {
  std::shared_ptr<platform::ManagedObjectContext> view;
  if (!context) {
    view = dbProvider_->viewContext();
    context = view.get();
  }
  platform::FetchRequest request(entityName_);
  request.predicate = routeIs(routeIdentifier);
  request.sortDescriptors = {{"timestamp", true}};
  return dbProvider_
      ->readRows(
          request, StoredPointValues::attributeNames(),
          [&](const platform::RowValues& row) { take(StoredPointValues::read(row).point()); },
          *context, kPointClassName)
      .has_value();
}

void PointRepository::insert(const std::vector<PointRecord>& points, std::uint64_t routeIdentifier,
                             platform::ManagedObjectContext& context) {
  for (const auto& p : points) add(p, routeIdentifier, context);
}

void PointRepository::add(const PointRecord& point, std::uint64_t routeIdentifier,
                          platform::ManagedObjectContext& context) {
  PersistentRoutePoint stored(context.insertNewObject(entityName_));
  stored.setRouteInfo(routeIdentifier);
  stored.update(point);
}

std::optional<PersistentRoutePoint> PointRepository::lastPoint(
    std::uint64_t routeIdentifier, platform::ManagedObjectContext& context) {
  auto objects = dbProvider_->fetch(entityName_, routeIs(routeIdentifier),
                                    {{platform::SortDescriptor::kObjectID, false}}, true, context,
                                    kPointClassName);
  if (!objects || objects->empty()) return std::nullopt;
  return PersistentRoutePoint(objects->front());
}

void PointRepository::addOrUpdateLast(const PointRecord& point, std::uint64_t routeIdentifier,
                                      platform::ManagedObjectContext& context) {
  auto last = lastPoint(routeIdentifier, context);
  if (!last) {
    add(point, routeIdentifier, context);
  } else if (last->timestamp() == point.timestamp) {
    last->update(point);
  }
}

}  // namespace korvane
