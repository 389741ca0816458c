/*
 * Turns trips and points into value records and queues them on the provider as writes that the
 * repositories carry out, while reads go straight through the repositories. Priorities set the
 * order among waiting writes: trip headers go first, new points after them, deletions last. Two
 * members guarded by one mutex link separate calls: the newest point write, which an update of the
 * last point waits for, and the newest fix write, which later fixes join until it starts. Outcomes
 * come back through completions that run once a write's group has ended, except the one given to
 * deleteRoute(), which runs inside the write.
 */
#include "app/storage/core_data_storage.hpp"

#include <mutex>
#include <span>

namespace korvane {

using platform::QueuePriority;

// The logger may be null and is tested before use; the provider and the repositories are used
// without a test, so they must be set.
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

// No answer from the repository is passed on as nullopt, which keeps it apart from an empty list
// of trips. Points are not read here.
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

// Null when the trip has no header to read. Points cost a second read, made only on request.
trellium::RoutePtr CoreDataStorage::route(std::uint64_t identifier, WithPoints withPoints) {
  auto h = header(identifier);
  if (!h) return nullptr;
  return withPoints == WithPoints::yes ? routeWithPoints(*h) : h->route();
}

// The count comes from the header, so it is known even when the route is returned without its
// points.
std::optional<trellium::ExtendedRoute> CoreDataStorage::extendedRoute(std::uint64_t identifier,
                                                                      WithPoints withPoints) {
  auto h = header(identifier);
  if (!h) return std::nullopt;
  return trellium::ExtendedRoute(withPoints == WithPoints::yes ? routeWithPoints(*h) : h->route(),
                                 h->pointsCount());
}

// Points that cannot be read leave an empty list, so the caller still gets the trip's header data.
trellium::RoutePtr CoreDataStorage::routeWithPoints(const PersistentRoute& header) {
  auto route = header.route();
  auto points = pointRepository_->locationPoints(route->routeID(), nullptr);
  route->setPoints(points ? std::move(*points) : std::vector<trellium::LocationPointPtr>{});
  return route;
}

namespace {

// An absent callback gives an absent completion. Otherwise the sense is turned round: no error
// becomes true, an error becomes false.
DatabaseProvider::WriteCompletion completionFor(LocalStorage::Stored stored) {
  if (!stored) return {};
  return [stored = std::move(stored)](const std::optional<platform::StoreError>& failure) {
    stored(!failure);
  };
}

// The one conversion of points into the rows the store writes.
std::vector<PointRecord> storedPointRecords(const std::vector<trellium::LocationPointPtr>& points) {
  // Runs on the caller's thread before the write is queued, so the write holds values. Order is
  // kept, and no pointer may be null because each is dereferenced.
  std::vector<PointRecord> records;
  records.reserve(points.size());
  for (const auto& p : points) records.push_back(PointRecord::from(*p));
  return records;
}

}  // namespace

// True when a store did not load, and also while a failed write is unresolved, so a later stored
// write can end the second case but not the first.
bool CoreDataStorage::isFailing() const {
  return dbProvider_->loadError() || dbProvider_->hasUnresolvedWriteFailure();
}

// Every write below captures its values and the repositories it calls, which hold the provider
// weakly, and reaches the store through the context it is given.

std::shared_ptr<platform::Operation> CoreDataStorage::queue(
    Retried retried, QueuePriority priority, DatabaseProvider::WriteBlock block,
    std::vector<std::shared_ptr<platform::Operation>> dependencies,
    DatabaseProvider::WriteCompletion completion) {
  // The provider must know at queueing time whether the caller will write again: a failure of such
  // a write is not counted as lost data, though it is still reported.
  if (retried == Retried::byCaller) {
    return dbProvider_->enqueueRetried(priority, std::move(block), std::move(dependencies),
                                       std::move(completion));
  }
  return dbProvider_->enqueue(priority, std::move(block), std::move(dependencies),
                              std::move(completion));
}

// The record is made while the lambda is built, so changes to the route after this call do not
// reach the queued write.
void CoreDataStorage::saveRoute(const trellium::Route& route, Stored stored, Retried retried) {
  queue(
      retried, QueuePriority::veryHigh,
      [routes = routeRepository_,
       record = RouteRecord::from(route)](platform::ManagedObjectContext& c) {
        // The repository returns its error as a value; handing it to the context is what makes
        // this write fail and its completion get false.
        if (auto saved = routes->save(record, c); !saved.ok()) c.refuseWrite(saved.error());
      },
      {}, completionFor(std::move(stored)));
}

void CoreDataStorage::savePoints(const std::vector<trellium::LocationPointPtr>& points,
                                 std::uint64_t routeIdentifier, Stored stored, Retried retried) {
  auto operation = queue(
      retried, QueuePriority::normal,
      [points = pointRepository_, records = storedPointRecords(points), routeIdentifier](
          platform::ManagedObjectContext& c) { points->insert(records, routeIdentifier, c); },
      {}, completionFor(std::move(stored)));
  std::lock_guard lock(mutex_);  // guards lastPointWrite_
  // Keeping the newest write is enough: point writes share one priority and run first in, first
  // out, so the earlier ones are over when it is.
  lastPointWrite_ = operation;
}

// A fix write that has not begun, and what the fixes that joined it brought. Its header write
// and its point write each mark it begun when they start, under its lock, so a fix joins it
// before both or neither.
struct CoreDataStorage::OpenFixes {
  // Guards every field below. saveFix() takes it while holding the storage's mutex_, and the
  // queued writes take it alone; taking the two in the opposite order could deadlock.
  std::mutex mutex;
  bool begun = false;
  std::uint64_t routeIdentifier = 0;
  RouteRecord header;
  // Grows together with points: these are the rows to write, the others are the objects handed
  // back to the caller.
  std::vector<PointRecord> records;
  std::vector<trellium::LocationPointPtr> points;
};

// Queues a header write and a point write, or adds to a pair that has not begun. A call that joins
// leaves its own callbacks unused, and the first call's callbacks answer for all. For example,
// three calls with one point each before the pair starts give one header, the newest, and one
// pointsStored call with three points.
void CoreDataStorage::saveFix(const trellium::Route& route,
                              const std::vector<trellium::LocationPointPtr>& points,
                              FixesStored pointsStored, Stored headerStored) {
  // Converted before any lock is taken, so a starting write that needs the same lock waits only
  // for the appending.
  RouteRecord header = RouteRecord::from(route);
  std::vector<PointRecord> records = storedPointRecords(points);
  {
    std::lock_guard lock(mutex_);  // guards openFixes_
    if (openFixes_) {
      std::lock_guard joining(openFixes_->mutex);
      // A fix of another trip, or one arriving after either write started, falls through and opens
      // a pair of its own.
      if (!openFixes_->begun && openFixes_->routeIdentifier == route.routeID()) {
        // The newest header replaces the older one whole, while points are appended in the order
        // of the calls.
        openFixes_->header = std::move(header);
        openFixes_->records.insert(openFixes_->records.end(), records.begin(), records.end());
        openFixes_->points.insert(openFixes_->points.end(), points.begin(), points.end());
        return;
      }
    }
  }
  auto fixes = std::make_shared<OpenFixes>();
  fixes->routeIdentifier = route.routeID();
  fixes->header = std::move(header);
  fixes->records = std::move(records);
  fixes->points = points;
  std::shared_ptr<platform::Operation> pointWrite;
  // Both writes are collected and queued together, the header with the higher priority. The block
  // captures locals by reference and pointWrite is read after it, so it has to run before
  // enqueueTogether() returns.
  dbProvider_->enqueueTogether([&] {
    queue(
        Retried::byCaller, QueuePriority::veryHigh,
        [routes = routeRepository_, fixes](platform::ManagedObjectContext& c) {
          RouteRecord record;
          {
            std::lock_guard lock(fixes->mutex);
            // Marking and copying under one lock leaves no gap: a fix is either in this copy or
            // sees the mark and opens a new pair.
            fixes->begun = true;
            record = fixes->header;
          }
          if (auto saved = routes->save(record, c); !saved.ok()) c.refuseWrite(saved.error());
        },
        {}, completionFor(std::move(headerStored)));
    pointWrite = queue(
        Retried::byCaller, QueuePriority::normal,
        [points = pointRepository_, fixes](platform::ManagedObjectContext& c) {
          std::vector<PointRecord> taken;
          {
            std::lock_guard lock(fixes->mutex);
            fixes->begun = true;
            taken = fixes->records;  // a copy: a write run again finds them still
          }
          if (!taken.empty()) points->insert(taken, fixes->routeIdentifier, c);
        },
        {},
        [fixes,
         told = std::move(pointsStored)](const std::optional<platform::StoreError>& failure) {
          if (!told) return;
          std::vector<trellium::LocationPointPtr> written;
          {
            std::lock_guard lock(fixes->mutex);
            // Nothing joins once the point write has run, so this list matches the rows it took.
            // The callback is called after the lock is released, and on failure it gets the points
            // too, so that the caller can write them again.
            written = fixes->points;
          }
          told(!failure, std::move(written));
        });
  });
  std::lock_guard lock(mutex_);  // guards lastPointWrite_ and openFixes_
  lastPointWrite_ = pointWrite;
  // The pair may already have begun by now, since mutex_ is not held while queueing. That does no
  // harm: the next fix sees begun and opens another.
  openFixes_ = std::move(fixes);
}

// This write's priority is above that of the point writes, so without the dependency it would
// overtake a waiting one and reach the store before the points it follows.
void CoreDataStorage::updateLastPoint(const trellium::LocationPoint& point,
                                      std::uint64_t routeIdentifier, Stored stored,
                                      Retried retried) {
  std::vector<std::shared_ptr<platform::Operation>> dependencies;
  {
    std::lock_guard lock(mutex_);  // guards lastPointWrite_
    // The operation is held weakly; one that is gone or finished needs no waiting.
    if (auto pending = lastPointWrite_.lock(); pending && !pending->isFinished()) {
      dependencies.push_back(pending);
    }
  }
  queue(
      retried, QueuePriority::veryHigh,
      [points = pointRepository_, record = PointRecord::from(point),
       routeIdentifier](platform::ManagedObjectContext& c) {
        points->addOrUpdateLast(record, routeIdentifier, c);
      },
      std::move(dependencies), completionFor(std::move(stored)));
}

// The provider collects per thread, so the callback must queue its writes on the thread that calls
// it.
void CoreDataStorage::saveTogether(const std::function<void()>& writes) {
  dbProvider_->enqueueTogether(writes);
}

void CoreDataStorage::addTombstones(const std::vector<std::uint64_t>& identifiers) {
  dbProvider_->enqueue(QueuePriority::normal, [tombstones = deletedRouteRepository_,
                                               identifiers](platform::ManagedObjectContext& c) {
    tombstones->insert(identifiers, c);
  });
}

// Being of very low priority, it lets waiting saves of the same trip go first and then removes
// their rows too. inWrite runs inside the write, before the commit; completion runs after the
// group ended.
void CoreDataStorage::queueRouteDelete(std::uint64_t identifier, Tombstone tombstone,
                                       std::function<void()> inWrite,
                                       DatabaseProvider::WriteCompletion completion,
                                       Retried retried) {
  queue(
      retried, QueuePriority::veryLow,
      [routes = routeRepository_, points = pointRepository_, tombstones = deletedRouteRepository_,
       identifier, tombstone, inWrite = std::move(inWrite)](platform::ManagedObjectContext& c) {
        // A part that cannot be read fails the whole write: no trip is left half deleted.
        auto deleted = routes->remove(identifier, c);
        if (deleted.ok()) deleted = points->removeAll(identifier, c);
        // Each step runs only if the one before succeeded, so the first error is the one reported.
        if (deleted.ok() && tombstone == Tombstone::dropped)
          deleted = tombstones->remove(identifier, c);
        if (!deleted.ok()) {
          c.refuseWrite(deleted.error());
          return;
        }
        if (inWrite) inWrite();
      },
      {}, std::move(completion));
}

// The completion is passed as inWrite: it runs on the writer before the commit, and not at all
// when the deletion is refused.
void CoreDataStorage::deleteRoute(std::uint64_t identifier, std::function<void()> completion,
                                  Retried retried) {
  queueRouteDelete(identifier, Tombstone::dropped, std::move(completion), {}, retried);
}

void CoreDataStorage::deleteRouteLeavingTombstone(std::uint64_t identifier,
                                                  std::function<void()> completion) {
  // Normal priority puts the tombstone ahead of the very low priority deletion, which is told to
  // keep it.
  addTombstones({identifier});
  // Told once the write's group ended, stored or not: what it deleted is on disk by then.
  DatabaseProvider::WriteCompletion ended;
  if (completion) {
    ended = [completion = std::move(completion)](const std::optional<platform::StoreError>&) {
      completion();
    };
  }
  queueRouteDelete(identifier, Tombstone::kept, {}, std::move(ended), Retried::no);
}

void CoreDataStorage::replacePoints(SharedPoints points, std::uint64_t routeIdentifier,
                                    Stored stored) {
  auto operation = dbProvider_->enqueue(
      QueuePriority::normal,
      [repository = pointRepository_, logger = logger_, points = std::move(points),
       routeIdentifier](platform::ManagedObjectContext& c) {
        // The new points go in even when the old ones could not be read: a doubled trip beats a
        // lost one.
        if (auto removed = repository->removeAll(routeIdentifier, c); !removed.ok() && logger) {
          logger->write(trellium::LogPriority::error,
                        "Delete all data error: " + removed.error().description + " " +
                            removed.error().userInfoDescription());
        }
        // Removal and insertion share one write, so they are stored or rolled back together.
        // Without points the write only clears the trip.
        if (points) repository->insert(std::span(*points), routeIdentifier, c);
      },
      {}, completionFor(std::move(stored)));
  std::lock_guard lock(mutex_);  // guards lastPointWrite_
  lastPointWrite_ = operation;
}

// Collects the identifiers first, then queues one write for each trip. In migration mode the load
// waits for these writes before the provider counts as loaded.
void CoreDataStorage::performMigration() {
  routeRepository_->deleteRoute(1, nullptr);  // only that header; its points stay
  std::vector<std::uint64_t> identifiers;
  auto view = dbProvider_->viewContext();
  // Blocks until the list is filled, as the loop below needs it. If the fetch gives no answer, the
  // list stays empty and no trip is updated.
  view->performAndWait([&] {
    auto objects = dbProvider_->fetch(routeRepository_->entityName(), std::nullopt, {}, false,
                                      *view, "PersistentRoute");
    if (!objects) return;
    for (const auto& o : *objects) {
      if (auto id = PersistentRoute(o).identifier()) identifiers.push_back(*id);
    }
  });
  // Its reads inside the writes go through the provider, which its own loading holds until
  // these writes have run: none of them can be its last owner.
  for (auto identifier : identifiers) {
    dbProvider_->enqueue(
        QueuePriority::veryHigh, [routes = routeRepository_, points = pointRepository_,
                                  identifier](platform::ManagedObjectContext& c) {
          if (identifier == 0 || identifier == 1) return;
          auto header = routes->route(identifier, c);
          if (!header) return;
          auto stored = header->route();
          // Two routes from one header: stored keeps what the header says, fresh gets the points,
          // and the comparison below shows whether the header is out of date.
          auto fresh = header->route();
          auto storedPoints = points->locationPoints(identifier, &c);
          fresh->setPoints(storedPoints ? std::move(*storedPoints)
                                        : std::vector<trellium::LocationPointPtr>{});
          // Points that are missing or unreadable leave the header as it is.
          if (fresh->locationPointsArray().empty()) return;
          // A header counting 0 while 250 points are stored is updated even if both infos agree;
          // with a count other than 0, only differing info leads to an update.
          if (header->pointsCount() != 0 && stored->additionalInfo() == fresh->additionalInfo()) {
            return;
          }
          header->update(*fresh);
        });
  }
  // Logged when the writes are queued, not when they have run.
  if (logger_) logger_->write(trellium::LogPriority::debug, "Perform saved routes migration");
}

}  // namespace korvane
