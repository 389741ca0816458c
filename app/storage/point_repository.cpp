/*
 * Reads a route's points through the database provider and passes writes on to `writes_`. A read
 * locks the weakly held provider, falls back to its view context when the caller gives none, and
 * answers nullopt or false when the provider is gone. points() answers managed objects, while
 * locationPoints() and readLocationPointPages() both stream row values through the private
 * readLocationPoints() into a LocationPointBlocks and drain it into vectors. Writes need the
 * caller's context and do not go through `dbProvider_`.
 */
#include "app/storage/point_repository.hpp"

#include "app/storage/location_point_blocks.hpp"

namespace korvane {

namespace {
constexpr const char* kPointClassName = "PersistentRoutePoint";

platform::Predicate routeIs(std::uint64_t identifier) {
  return platform::Predicate::equal("routeInfo", platform::Value::unsigned64(identifier));
}

// Takes the objects by value so that each can be moved out of the list; the order of the fetch is
// kept.
std::vector<PersistentRoutePoint> wrap(DatabaseProvider::Objects objects) {
  std::vector<PersistentRoutePoint> points;
  points.reserve(objects.size());
  for (auto& o : objects) points.emplace_back(std::move(o));
  return points;
}

}  // namespace

PointRepository::PointRepository(std::shared_ptr<DatabaseProvider> dbProvider,
                                 std::string entityName)
    : dbProvider_(std::move(dbProvider)), writes_(std::move(entityName)) {}

std::optional<std::vector<PersistentRoutePoint>> PointRepository::points(
    std::uint64_t routeIdentifier, platform::ManagedObjectContext* context) {
  const auto provider = dbProvider_.lock();
  if (!provider) return std::nullopt;
  // Declared outside the branch because `context` is only a raw pointer into it: it has to own the
  // view context until the fetch returns.
  std::shared_ptr<platform::ManagedObjectContext> view;
  if (!context) {
    view = provider->viewContext();
    context = view.get();
  }
  // `false` asks for every match, not a single object. The sort is by timestamp alone, so points
  // of one timestamp have no fixed order here, unlike in readLocationPoints(), which adds the
  // objectID.
  auto objects = provider->fetch(entityName(), routeIs(routeIdentifier), {{"timestamp", true}},
                                 false, *context, kPointClassName);
  if (!objects) return std::nullopt;
  return wrap(std::move(*objects));
}

std::optional<std::vector<trellium::LocationPointPtr>> PointRepository::locationPoints(
    std::uint64_t routeIdentifier, platform::ManagedObjectContext* context) {
  LocationPointBlocks blocks;
  const bool read = readLocationPoints(
      routeIdentifier, context,
      [&](const StoredPointValues& values) { blocks.append(values.location()); });
  // A read that breaks off part way answers none: the points gathered so far are dropped with
  // `blocks`, so callers do not take part of a trip for the whole.
  if (!read) return std::nullopt;
  std::vector<trellium::LocationPointPtr> points;
  // Filled once, at its final size: a long trip's pointers fault in a huge page at a time.
  points.reserve(blocks.pending());
  // The advice belongs between these two steps: reserve() fixes the address it applies to, and
  // takeInto() then touches the memory. Growing the vector afterwards would move it to memory that
  // was not advised.
  adviseHugePages(points.data(), points.capacity() * sizeof(trellium::LocationPointPtr));
  blocks.takeInto(points);
  return points;
}

bool PointRepository::readLocationPointPages(std::uint64_t routeIdentifier, std::size_t pageSize,
                                             const LocationPointPageSink& take,
                                             platform::ManagedObjectContext* context) {
  std::vector<trellium::LocationPointPtr> page;
  page.reserve(pageSize);
  LocationPointBlocks blocks;
  // clear() keeps the capacity, so one buffer serves page after page. That is also why a sink must
  // copy whatever pointers it wants to keep beyond the call.
  const auto handOver = [&] {
    page.clear();
    blocks.takeInto(page);
    take(page);
  };
  const bool read =
      readLocationPoints(routeIdentifier, context, [&](const StoredPointValues& values) {
        blocks.append(values.location());
        // Tested after each point, so a page goes out as soon as it is full: with a `pageSize` of
        // 100 and 250 points, pages leave at 100 and 200, and the last 50 wait for the end of the
        // read. A `pageSize` of 0 hands over each point by itself.
        if (blocks.pending() >= pageSize) handOver();
      });
  // Hands over the short last page, but not after a failed read, whose remainder is dropped. A
  // route without points answers true without a call to `take`.
  if (read && blocks.pending() > 0) handOver();
  return read;
}

bool PointRepository::readLocationPoints(
    std::uint64_t routeIdentifier, platform::ManagedObjectContext* context,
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
  // In the order of the points' (routeInfo, timestamp) index, whose entries end in the
  // objectID: read straight from it, with no sort of the trip.
  request.sortDescriptors = {{"timestamp", true}, {platform::SortDescriptor::kObjectID, true}};
  // The row count is reduced to success or failure, so finding no rows still answers true. The
  // lambda borrows `take` and is meant to run only during this call.
  return provider
      ->readRows(
          request, StoredPointValues::attributeNames(),
          [&](const platform::RowValues& row) { take(StoredPointValues::read(row)); }, *context,
          kPointClassName)
      .has_value();
}

void PointRepository::insert(std::span<const PointRecord> points, std::uint64_t routeIdentifier,
                             platform::ManagedObjectContext& context) {
  writes_.insert(points, routeIdentifier, context);
}

void PointRepository::insert(std::span<const trellium::LocationPointPtr> points,
                             std::uint64_t routeIdentifier,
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
    // This method returns nothing, so the error travels through the context to the write that is
    // under way.
    context.refuseWrite(written.error());
  }
}

// Unlike addOrUpdateLast(), this hands the error back instead of calling refuseWrite() itself, so
// the caller has to check the result.
platform::Result<void, platform::StoreError> PointRepository::removeAll(
    std::uint64_t routeIdentifier, platform::ManagedObjectContext& context) {
  return writes_.removeAll(routeIdentifier, context);
}

}  // namespace korvane
