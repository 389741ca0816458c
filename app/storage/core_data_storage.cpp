#include "app/storage/core_data_storage.hpp"

#include "app/storage/tracking_data_model.hpp"

namespace korvane {

using platform::QueuePriority;

CoreDataStorage::CoreDataStorage(std::shared_ptr<DatabaseProvider> dbProvider,
                                 std::shared_ptr<IRouteRepository> routeRepository,
                                 std::shared_ptr<IPointRepository> pointRepository,
                                 std::shared_ptr<IDeletedRouteRepository> deletedRouteRepository,
                                 std::shared_ptr<trellium::ILogWriter> logger)
    : dbProvider_(std::move(dbProvider)),
      routeRepository_(std::move(routeRepository)),
      pointRepository_(std::move(pointRepository)),
      deletedRouteRepository_(std::move(deletedRouteRepository)),
      logger_(std::move(logger)) {}

std::optional<std::vector<trellium::RoutePtr>> CoreDataStorage::fetchAllRoutes() {
  auto headers = routeRepository_->allRoutes(false);
  if (!headers) return std::nullopt;
  std::vector<trellium::RoutePtr> routes;
  routes.reserve(headers->size());
  for (const auto& h : *headers) routes.push_back(h.route());
  return routes;
}

std::optional<std::vector<std::uint64_t>> CoreDataStorage::deletedIdentifiers() {
  return deletedRouteRepository_->identifiers();
}

std::optional<PersistentRoute> CoreDataStorage::header(std::uint64_t identifier) {
  return routeRepository_->route(identifier, *dbProvider_->viewContext());
}

trellium::RoutePtr CoreDataStorage::route(std::uint64_t identifier, WithPoints withPoints) {
  auto h = header(identifier);
  if (!h) return nullptr;
  return withPoints == WithPoints::yes ? routeWithPoints(*h) : h->route();
}

std::optional<trellium::ExtendedRoute> CoreDataStorage::extendedRoute(std::uint64_t identifier,
                                                                      WithPoints withPoints) {
  auto h = header(identifier);
  if (!h) return std::nullopt;
  return trellium::ExtendedRoute(withPoints == WithPoints::yes ? routeWithPoints(*h) : h->route(),
                                 h->pointsCount());
}

trellium::RoutePtr CoreDataStorage::routeWithPoints(const PersistentRoute& header) {
  auto route = header.route();
  auto points = pointRepository_->locationPoints(route->routeID(), nullptr);
  route->setPoints(points ? std::move(*points) : std::vector<trellium::LocationPointPtr>{});
  return route;
}

namespace {

DatabaseProvider::WriteCompletion completionFor(LocalStorage::Stored stored) {
  if (!stored) return {};
  return [stored = std::move(stored)](const std::optional<platform::StoreError>& failure) {
    stored(!failure);
  };
}

// The one conversion of points into the rows the store writes.
std::vector<PointRecord> storedPointRecords(const std::vector<trellium::LocationPointPtr>& points) {
  std::vector<PointRecord> records;
  records.reserve(points.size());
  for (const auto& p : points) records.push_back(PointRecord::from(*p));
  return records;
}

}  // namespace

bool CoreDataStorage::isFailing() const {
  return dbProvider_->loadError() || dbProvider_->hasUnresolvedWriteFailure();
}

void CoreDataStorage::saveRoute(const trellium::Route& route, Stored stored) {
  std::weak_ptr<IRouteRepository> repository = routeRepository_;
  dbProvider_->enqueue(
      QueuePriority::veryHigh,
      [repository, record = RouteRecord::from(route)](platform::ManagedObjectContext& c) {
        auto r = repository.lock();
        if (!r) return;
        if (auto saved = r->save(record, c); !saved.ok()) c.refuseWrite(saved.error());
      },
      {}, completionFor(std::move(stored)));
}

void CoreDataStorage::savePoints(const std::vector<trellium::LocationPointPtr>& points,
                                 std::uint64_t routeIdentifier, Stored stored) {
  std::weak_ptr<IPointRepository> repository = pointRepository_;
  auto operation = dbProvider_->enqueue(
      QueuePriority::normal,
      [repository, records = storedPointRecords(points),
       routeIdentifier](platform::ManagedObjectContext& c) {
        if (auto r = repository.lock()) r->insert(records, routeIdentifier, c);
      },
      {}, completionFor(std::move(stored)));
  std::lock_guard lock(mutex_);  // guards lastPointWrite_
  lastPointWrite_ = operation;
}

void CoreDataStorage::updateLastPoint(const trellium::LocationPoint& point,
                                      std::uint64_t routeIdentifier) {
  std::vector<std::shared_ptr<platform::Operation>> dependencies;
  {
    std::lock_guard lock(mutex_);  // guards lastPointWrite_
    if (auto pending = lastPointWrite_.lock(); pending && !pending->isFinished()) {
      dependencies.push_back(pending);
    }
  }
  std::weak_ptr<IPointRepository> repository = pointRepository_;
  dbProvider_->enqueue(
      QueuePriority::veryHigh,
      [repository, record = PointRecord::from(point),
       routeIdentifier](platform::ManagedObjectContext& c) {
        if (auto r = repository.lock()) r->addOrUpdateLast(record, routeIdentifier, c);
      },
      std::move(dependencies));
}

void CoreDataStorage::saveTogether(const std::function<void()>& writes) {
  dbProvider_->enqueueTogether(writes);
}

void CoreDataStorage::addTombstones(const std::vector<std::uint64_t>& identifiers) {
  std::weak_ptr<IDeletedRouteRepository> repository = deletedRouteRepository_;
  dbProvider_->enqueue(QueuePriority::normal,
                       [repository, identifiers](platform::ManagedObjectContext& c) {
                         if (auto r = repository.lock()) r->insert(identifiers, c);
                       });
}

namespace {

void deletePointsOf(DatabaseProvider& provider, const std::string& pointEntity,
                    std::uint64_t routeIdentifier, platform::ManagedObjectContext& context,
                    std::function<void()> completion) {
  provider.deleteObjects(
      pointEntity,
      platform::Predicate::equal("routeInfo", platform::Value::unsigned64(routeIdentifier)),
      context, std::move(completion));
}

/// Queues the header's delete; `next` runs in the same write, while the provider lives.
void deleteHeaderThen(
    IRouteRepository& routes, std::weak_ptr<DatabaseProvider> weakProvider,
    std::uint64_t identifier,
    std::function<void(const std::shared_ptr<DatabaseProvider>&, platform::ManagedObjectContext&)>
        next) {
  routes.deleteRoute(identifier, [weakProvider, next](platform::ManagedObjectContext& c) {
    if (auto provider = weakProvider.lock()) next(provider, c);
  });
}

}  // namespace

void CoreDataStorage::deleteRoute(std::uint64_t identifier, std::function<void()> completion) {
  auto pointEntity = pointRepository_->entityName();
  deleteHeaderThen(
      *routeRepository_, dbProvider_, identifier,
      [pointEntity, identifier, completion](const std::shared_ptr<DatabaseProvider>& provider,
                                            platform::ManagedObjectContext& c) {
        deletePointsOf(
            *provider, pointEntity, identifier, c, [provider, identifier, completion, &c] {
              provider->deleteObjects(
                  TrackingDataModel::kRouteInfoDeleted,
                  platform::Predicate::equal("identifier", platform::Value::unsigned64(identifier)),
                  c, nullptr);
              if (completion) completion();
            });
      });
}

void CoreDataStorage::deleteRouteLeavingTombstone(std::uint64_t identifier,
                                                  std::function<void()> completion) {
  addTombstones({identifier});
  auto pointEntity = pointRepository_->entityName();
  deleteHeaderThen(
      *routeRepository_, dbProvider_, identifier,
      [pointEntity, identifier, completion](const std::shared_ptr<DatabaseProvider>& provider,
                                            platform::ManagedObjectContext& c) {
        deletePointsOf(*provider, pointEntity, identifier, c, nullptr);
        if (!completion) return;
        // The write queue is serial: this empty write runs once the deletes above are saved.
        provider->enqueue(QueuePriority::veryLow,
                          [completion](platform::ManagedObjectContext&) { completion(); });
      });
}

void CoreDataStorage::replacePoints(const std::vector<trellium::LocationPointPtr>& points,
                                    std::uint64_t routeIdentifier, Stored stored) {
  std::weak_ptr<DatabaseProvider> provider = dbProvider_;
  std::weak_ptr<IPointRepository> repository = pointRepository_;
  auto operation = dbProvider_->enqueue(
      QueuePriority::normal,
      [provider, repository, records = storedPointRecords(points),
       routeIdentifier](platform::ManagedObjectContext& c) {
        auto p = provider.lock();
        auto r = repository.lock();
        if (!p || !r) return;
        // No completion: the new points go in even when the old ones could not be read (the
        // provider logs that); a doubled trip beats a lost one.
        deletePointsOf(*p, r->entityName(), routeIdentifier, c, nullptr);
        r->insert(records, routeIdentifier, c);
      },
      {}, completionFor(std::move(stored)));
  std::lock_guard lock(mutex_);  // guards lastPointWrite_
  lastPointWrite_ = operation;
}

void CoreDataStorage::performMigration() {
  routeRepository_->deleteRoute(1, nullptr);  // only that header; its points stay
  std::vector<std::uint64_t> identifiers;
  auto view = dbProvider_->viewContext();
  view->performAndWait([&] {
    auto objects = dbProvider_->fetch(routeRepository_->entityName(), std::nullopt, {}, false,
                                      *view, "PersistentRoute");
    if (!objects) return;
    for (const auto& o : *objects) {
      if (auto id = PersistentRoute(o).identifier()) identifiers.push_back(*id);
    }
  });
  std::weak_ptr<IRouteRepository> weakRoutes = routeRepository_;
  std::weak_ptr<IPointRepository> weakPoints = pointRepository_;
  for (auto identifier : identifiers) {
    dbProvider_->enqueue(QueuePriority::veryHigh, [weakRoutes, weakPoints,
                                                   identifier](platform::ManagedObjectContext& c) {
      auto routes = weakRoutes.lock();
      auto points = weakPoints.lock();
      if (!routes || !points) return;
      auto header = routes->route(identifier, c);
      if (!header || identifier == 0 || identifier == 1) return;
      auto stored = header->route();
      auto fresh = header->route();
      auto storedPoints = points->locationPoints(identifier, &c);
      fresh->setPoints(storedPoints ? std::move(*storedPoints)
                                    : std::vector<trellium::LocationPointPtr>{});
      if (fresh->locationPointsArray().empty()) return;
      if (header->pointsCount() != 0 && stored->additionalInfo() == fresh->additionalInfo()) return;
      header->update(*fresh);
    });
  }
  if (logger_) logger_->write(trellium::LogPriority::debug, "Perform saved routes migration");
}

}  // namespace korvane
