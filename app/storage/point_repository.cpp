#include "app/storage/point_repository.hpp"

#include <algorithm>
#include <limits>
#include <numeric>

#include "app/storage/location_point_blocks.hpp"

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

/// Puts `points` in time order, ties in their present order; the points at `untimed` (ascending
/// indices) have no stored timestamp and sort first, as in SQL.
void sortPointsByTime(std::vector<trellium::LocationPointPtr>& points,
                      const std::vector<std::size_t>& untimed) {
  std::vector<double> times(points.size());
  auto nextUntimed = untimed.begin();
  for (std::size_t i = 0; i < points.size(); ++i) {
    const bool absent = nextUntimed != untimed.end() && *nextUntimed == i;
    if (absent) ++nextUntimed;
    times[i] = absent ? -std::numeric_limits<double>::infinity() : points[i]->timestamp();
  }
  std::vector<std::size_t> order(points.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&times](std::size_t a, std::size_t b) { return times[a] < times[b]; });
  std::vector<trellium::LocationPointPtr> sorted;
  sorted.reserve(points.size());
  for (std::size_t i : order) sorted.push_back(std::move(points[i]));
  points = std::move(sorted);
}
}  // namespace

PointRepository::PointRepository(std::shared_ptr<DatabaseProvider> dbProvider,
                                 std::string entityName)
    : dbProvider_(std::move(dbProvider)), writes_(std::move(entityName)) {}

std::optional<std::vector<PersistentRoutePoint>> PointRepository::points(
    std::uint64_t routeIdentifier, platform::ManagedObjectContext* context) {
  const auto provider = dbProvider_.lock();
  if (!provider) return std::nullopt;
  std::shared_ptr<platform::ManagedObjectContext> view;
  if (!context) {
    view = provider->viewContext();
    context = view.get();
  }
  auto objects = provider->fetch(entityName(), routeIs(routeIdentifier), {{"timestamp", true}},
                                 false, *context, kPointClassName);
  if (!objects) return std::nullopt;
  return wrap(std::move(*objects));
}

std::optional<std::vector<trellium::LocationPointPtr>> PointRepository::locationPoints(
    std::uint64_t routeIdentifier, platform::ManagedObjectContext* context) {
  // Points are stored in the order they were recorded, which is time order for nearly every
  // trip: read them in storage order (no sort in SQLite, which would spill a long trip to
  // temporary files) and sort here only when a timestamp goes back. The sort is stable, so
  // points of one timestamp keep the order they were stored in, as the paged read gives them.
  LocationPointBlocks blocks;
  std::vector<std::size_t> untimed;  // indices of points without a stored timestamp
  double latest = -std::numeric_limits<double>::infinity();
  bool inOrder = true;
  const bool read = readLocationPoints(
      routeIdentifier, context, {{platform::SortDescriptor::kObjectID, true}},
      [&](const StoredPointValues& values) {
        if (!values.timestamp) untimed.push_back(blocks.pending());
        const double time = values.timestamp.value_or(-std::numeric_limits<double>::infinity());
        inOrder = inOrder && latest <= time;
        latest = std::max(latest, time);
        blocks.append(values.location());
      });
  if (!read) return std::nullopt;
  std::vector<trellium::LocationPointPtr> points;
  // Filled once, at its final size: a long trip's pointers fault in a huge page at a time.
  points.reserve(blocks.pending());
  adviseHugePages(points.data(), points.capacity() * sizeof(trellium::LocationPointPtr));
  blocks.takeInto(points);
  if (!inOrder) sortPointsByTime(points, untimed);
  return points;
}

bool PointRepository::readLocationPointPages(std::uint64_t routeIdentifier, std::size_t pageSize,
                                             const LocationPointPageSink& take,
                                             platform::ManagedObjectContext* context) {
  std::vector<trellium::LocationPointPtr> page;
  page.reserve(pageSize);
  LocationPointBlocks blocks;
  const auto handOver = [&] {
    page.clear();
    blocks.takeInto(page);
    take(page);
  };
  // Sorted by SQLite: a page cannot wait for the points after it.
  const bool read = readLocationPoints(
      routeIdentifier, context, {{"timestamp", true}, {platform::SortDescriptor::kObjectID, true}},
      [&](const StoredPointValues& values) {
        blocks.append(values.location());
        if (blocks.pending() >= pageSize) handOver();
      });
  if (read && blocks.pending() > 0) handOver();
  return read;
}

bool PointRepository::readLocationPoints(
    std::uint64_t routeIdentifier, platform::ManagedObjectContext* context,
    std::vector<platform::SortDescriptor> order,
    const std::function<void(const StoredPointValues&)>& take) {
  const auto provider = dbProvider_.lock();
  if (!provider) return false;
  std::shared_ptr<platform::ManagedObjectContext> view;
  if (!context) {
    view = provider->viewContext();
    context = view.get();
  }
  platform::FetchRequest request(entityName());
  request.predicate = routeIs(routeIdentifier);
  request.sortDescriptors = std::move(order);
  return provider
      ->readRows(
          request, StoredPointValues::attributeNames(),
          [&](const platform::RowValues& row) { take(StoredPointValues::read(row)); }, *context,
          kPointClassName)
      .has_value();
}

void PointRepository::insert(const std::vector<PointRecord>& points, std::uint64_t routeIdentifier,
                             platform::ManagedObjectContext& context) {
  writes_.insert(points, routeIdentifier, context);
}

void PointRepository::add(const PointRecord& point, std::uint64_t routeIdentifier,
                          platform::ManagedObjectContext& context) {
  writes_.add(point, routeIdentifier, context);
}

std::optional<PersistentRoutePoint> PointRepository::lastPoint(
    std::uint64_t routeIdentifier, platform::ManagedObjectContext& context) {
  auto last = writes_.last(routeIdentifier, context);
  if (!last) return std::nullopt;
  return std::move(last.value());
}

void PointRepository::addOrUpdateLast(const PointRecord& point, std::uint64_t routeIdentifier,
                                      platform::ManagedObjectContext& context) {
  // Unread, the last point could be stored twice: the write fails instead.
  if (auto written = writes_.addOrUpdateLast(point, routeIdentifier, context); !written.ok()) {
    context.refuseWrite(written.error());
  }
}

platform::Result<void, platform::StoreError> PointRepository::removeAll(
    std::uint64_t routeIdentifier, platform::ManagedObjectContext& context) {
  return writes_.removeAll(routeIdentifier, context);
}

}  // namespace korvane
