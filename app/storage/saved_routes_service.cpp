#include "app/storage/saved_routes_service.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>
#include <string>
#include <unordered_set>

#include "app/storage/tracking_data_model.hpp"
#include "platform/foundation/dispatch_queue.hpp"
#include "platform/foundation/main_thread.hpp"
#include "platform/store/predicate.hpp"
#include "tracking/location_point_calculator.hpp"
#include "tracking/statistics_calculator.hpp"

namespace korvane {

using trellium::Route;
using trellium::RoutePtr;

namespace {

std::string identifierText(std::uint64_t routeID) {
  return std::to_string(routeID);
}

// Newest creation time first; equal times keep their order.
void sortNewestFirst(std::vector<RoutePtr>& routes) {
  std::stable_sort(routes.begin(), routes.end(), [](const RoutePtr& a, const RoutePtr& b) {
    return a->creationTime() > b->creationTime();
  });
}

// Whether two lists show the same trips with the same names and stored figures, in the same
// order. The store keeps stopped and travelled time (not the paused time), and a time read back
// may differ from the one written in its last bits.
bool sameHeaders(const std::vector<RoutePtr>& a, const std::vector<RoutePtr>& b) {
  auto close = [](double x, double y) { return std::abs(x - y) <= 1e-6 * (1 + std::abs(x)); };
  auto same = [&](const RoutePtr& x, const RoutePtr& y) {
    const trellium::RouteTimeInfo& tx = *x->timeInfo();
    const trellium::RouteTimeInfo& ty = *y->timeInfo();
    return x->routeID() == y->routeID() && x->name() == y->name() &&
           x->additionalInfo() == y->additionalInfo() &&
           close(tx.travelledTime(), ty.travelledTime()) && close(tx.stoppedTime, ty.stoppedTime);
  };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), same);
}

std::unordered_set<std::uint64_t> identifiersOf(const std::vector<RoutePtr>& routes) {
  std::unordered_set<std::uint64_t> identifiers;
  for (const auto& route : routes) identifiers.insert(route->routeID());
  return identifiers;
}

}  // namespace

std::shared_ptr<SavedRoutesService> SavedRoutesService::create(
    std::shared_ptr<LocalStorage> storage, std::shared_ptr<DatabaseProvider> dbProvider,
    std::shared_ptr<IRoutePreviewsHelper> previewsHelper,
    std::shared_ptr<ISavedRoutesAnalytics> analytics, std::shared_ptr<trellium::ILogWriter> logger,
    platform::RunLoop& mainLoop, platform::AsyncExecutor background) {
  return std::make_shared<SavedRoutesService>(Passkey{}, std::move(storage), std::move(dbProvider),
                                              std::move(previewsHelper), std::move(analytics),
                                              std::move(logger), mainLoop, std::move(background));
}

SavedRoutesService::SavedRoutesService(Passkey, std::shared_ptr<LocalStorage> storage,
                                       std::shared_ptr<DatabaseProvider> dbProvider,
                                       std::shared_ptr<IRoutePreviewsHelper> previewsHelper,
                                       std::shared_ptr<ISavedRoutesAnalytics> analytics,
                                       std::shared_ptr<trellium::ILogWriter> logger,
                                       platform::RunLoop& mainLoop,
                                       platform::AsyncExecutor background)
    : storage_(std::move(storage)),
      dbProvider_(std::move(dbProvider)),
      previewsHelper_(std::move(previewsHelper)),
      analytics_(std::move(analytics)),
      logger_(std::move(logger)),
      mainLoop_(mainLoop),
      background_(std::move(background)),
      previews_(
          [helper = previewsHelper_](const std::string& identifier) {
            return helper->readPreview(identifier);
          },
          [helper = previewsHelper_](std::string_view png) { return helper->decodePreview(png); },
          kDecodedPreviewBytes) {
  if (!background_) {
    background_ = [](std::function<void()> work) {
      platform::DispatchQueue::global(platform::QualityOfService::defaultQoS)
          .async(std::move(work));
    };
  }
  previewsHelper_->createFoldersIfNeeded();
}

void SavedRoutesService::updateRoutes() {
  platform::assertMainThread();
  const bool changed = rereadRoutes();
  drawArrivedPreviews();
  if (!changed) return;
  observers_.forEach([](SavedRoutesServiceObserver& o) { o.savedRoutesDidMerge(); });
}

bool SavedRoutesService::rereadRoutes() {
  const std::vector<RoutePtr> previous = routes_;
  const bool listedBefore = listed_;
  auto fetched = storage_->fetchAllRoutes();
  if (!fetched) {
    // The list on screen stays: an unreadable store is not an empty trip log.
    if (!fetchFailureLogged_) log(trellium::LogPriority::error, "could not read the saved trips");
    fetchFailureLogged_ = true;
  } else {
    routes_ = withUnsavedEntries(std::move(*fetched), previous);
    std::erase_if(routes_, [&](const RoutePtr& r) { return removing_.contains(r->routeID()); });
    fetchFailureLogged_ = false;
    listed_ = true;
  }
  if (fetched) {
    // A listed trip the store no longer holds, and that has no tombstone (a removal made here),
    // was deleted through the mirror: it leaves as a local removal does, preview files and all.
    const auto stored = identifiersOf(routes_);
    std::vector<RoutePtr> gone;
    for (const auto& route : previous) {
      if (!stored.contains(route->routeID())) gone.push_back(route);
    }
    if (!gone.empty()) {
      const std::vector<std::uint64_t> tombstones = deletedIdentifiers();
      const std::unordered_set<std::uint64_t> removedHere(tombstones.begin(), tombstones.end());
      std::erase_if(gone,
                    [&](const RoutePtr& route) { return removedHere.contains(route->routeID()); });
    }
    if (!gone.empty() && dbProvider_->isLoaded()) startBackgroundRemoving(std::move(gone));
    // A trip newly listed arrived through the mirror, whichever read lists it first (the
    // mirror's notice, or a cloud push's re-read that came before it): it gets its preview once
    // all its points are in. A trip saved here is listed before its header is written.
    if (listedBefore) {
      const auto before = identifiersOf(previous);
      for (const auto& route : routes_) {
        if (!before.contains(route->routeID())) awaitingPreviews_.insert(route->routeID());
      }
    }
  }
  removeDeletedRoutes();
  if (sameHeaders(previous, routes_)) return false;
  updateStatistics();
  return true;
}

std::vector<RoutePtr> SavedRoutesService::withUnsavedEntries(std::vector<RoutePtr> fetched,
                                                             const std::vector<RoutePtr>& listed) {
  if (unsavedHeaders_.empty()) return fetched;
  // The list leads: an entry whose header is still on its way to the store stays as listed.
  std::erase_if(fetched,
                [&](const RoutePtr& route) { return unsavedHeaders_.contains(route->routeID()); });
  for (const auto& route : listed) {
    if (unsavedHeaders_.contains(route->routeID())) fetched.push_back(route);
  }
  sortNewestFirst(fetched);
  return fetched;
}

void SavedRoutesService::headerWritten(std::uint64_t routeID) {
  auto pending = unsavedHeaders_.find(routeID);
  if (pending != unsavedHeaders_.end() && --pending->second == 0) unsavedHeaders_.erase(pending);
}

void SavedRoutesService::observeRemoteChanges(platform::NotificationCenter& center) {
  std::weak_ptr<SavedRoutesService> weak = weak_from_this();
  platform::RunLoop* loop = &mainLoop_;
  remoteChanges_ =
      center.addObserver(platform::kPersistentStoreRemoteChangeNotification,
                         [weak, loop, queued = mergeQueued_](const platform::Notification&) {
                           // On the mirror's thread, once per imported page: one re-read serves a
                           // burst of them.
                           if (queued->exchange(true)) return;
                           loop->post([weak, queued] {
                             queued->store(false);
                             if (auto self = weak.lock()) self->mergeRemoteChanges();
                           });
                         });
}

void SavedRoutesService::mergeRemoteChanges() {
  platform::assertMainThread();
  if (!dbProvider_->isLoaded()) return;
  rereadRoutes();
  drawArrivedPreviews();
  // Told even when the headers are unchanged: a page may have brought a listed trip's points.
  observers_.forEach([](SavedRoutesServiceObserver& o) { o.savedRoutesDidMerge(); });
}

void SavedRoutesService::drawArrivedPreviews() {
  if (awaitingPreviews_.empty()) return;
  const auto listed = identifiersOf(routes_);
  for (auto it = awaitingPreviews_.begin(); it != awaitingPreviews_.end();) {
    const std::uint64_t routeID = *it;
    if (!listed.contains(routeID) || previews_.contains(identifierText(routeID))) {
      it = awaitingPreviews_.erase(it);
      continue;
    }
    // Counted first: the points are read, once, only when the header's count of them is in.
    const auto header = storage_->extendedRoute(routeID, WithPoints::no);
    const auto count = header ? storedPointCount(routeID) : std::nullopt;
    if (!count || *count == 0 || static_cast<std::int64_t>(*count) < header->pointsCount()) {
      ++it;
      continue;
    }
    it = awaitingPreviews_.erase(it);
    if (auto whole = storage_->extendedRoute(routeID, WithPoints::yes)) {
      renderPreview(whole->model());
    }
  }
}

std::optional<std::size_t> SavedRoutesService::storedPointsMatching(
    platform::Predicate predicate) const {
  platform::FetchRequest request(TrackingDataModel::kRoutePoint);
  request.predicate = std::move(predicate);
  return dbProvider_->readRows(
      request, {"routeInfo"}, [](const platform::RowValues&) {}, *dbProvider_->viewContext(),
      "SavedRoutesService");
}

std::optional<std::size_t> SavedRoutesService::storedPointCount(std::uint64_t routeID) const {
  return storedPointsMatching(
      platform::Predicate::equal("routeInfo", platform::Value::unsigned64(routeID)));
}

bool SavedRoutesService::storesRecordedTrip(const trellium::Route& recorded) const {
  const std::uint64_t routeID = recorded.routeID();
  if (!storage_->extendedRoute(routeID, WithPoints::no)) return false;
  const auto& points = recorded.locationPointsArray();
  const auto count = storedPointCount(routeID);
  if (!count || *count < points.size()) return false;
  if (points.empty()) return true;
  // The copy holds a prefix of the trip's points: its last one is among the saved ones.
  const auto found = storedPointsMatching(platform::Predicate::andPredicate(
      {platform::Predicate::equal("routeInfo", platform::Value::unsigned64(routeID)),
       platform::Predicate::equal("timestamp",
                                  platform::Value::real(points.back()->timestamp()))}));
  return found && *found > 0;
}

void SavedRoutesService::reloadRoutes() {
  platform::assertMainThread();
  updateRoutes();
  std::weak_ptr<SavedRoutesService> weak = weak_from_this();
  platform::RunLoop* loop = &mainLoop_;
  previewsHelper_->loadAllPreviews([weak, loop](RoutePreviews previews) {
    loop->post([weak, previews = std::move(previews)]() mutable {
      auto self = weak.lock();
      if (!self) return;
      self->removeUnlistedPreviews(previews);
      self->previews_.replaceAll(previews);
      self->observers_.forEach(
          [](SavedRoutesServiceObserver& o) { o.savedRoutesDidLoadPreviews(); });
      // A listed trip without a preview arrived before the list was first read, or before a
      // run that ended too soon drew it: it gets its preview as an arrival does.
      for (const auto& route : self->routes_) self->awaitingPreviews_.insert(route->routeID());
      self->drawArrivedPreviews();
    });
  });
}

void SavedRoutesService::removeUnlistedPreviews(RoutePreviews& previews) {
  // Only against a list read from a loaded store: a list that could not be read proves nothing.
  if (fetchFailureLogged_ || !dbProvider_->isLoaded()) return;
  std::unordered_set<std::string> listed;
  for (const auto& route : routes_) listed.insert(identifierText(route->routeID()));
  std::vector<std::uint64_t> unlisted;
  for (auto it = previews.begin(); it != previews.end();) {
    if (listed.contains(it->first)) {
      ++it;
      continue;
    }
    // A trip deleted elsewhere while this install was not running left its pictures behind.
    std::uint64_t routeID = 0;
    if (std::from_chars(it->first.data(), it->first.data() + it->first.size(), routeID).ec ==
        std::errc()) {
      unlisted.push_back(routeID);
    }
    it = previews.erase(it);
  }
  if (unlisted.empty()) return;
  background_([helper = previewsHelper_, unlisted = std::move(unlisted)] {
    for (auto routeID : unlisted) helper->deletePreview(routeID);
  });
}

namespace {

/// One outcome from the outcomes of `parts` writes: stored when every part was.
std::function<void(bool)> joined(LocalStorage::Stored done, int parts) {
  struct Outcome {
    std::mutex mutex;  // guards the members below
    int waiting;
    bool stored = true;
  };
  auto outcome = std::make_shared<Outcome>();
  outcome->waiting = parts;
  return [outcome, done = std::move(done)](bool stored) {
    bool all = false;
    {
      std::lock_guard lock(outcome->mutex);
      outcome->stored = outcome->stored && stored;
      if (--outcome->waiting > 0) return;
      all = outcome->stored;
    }
    done(all);
  };
}

}  // namespace

void SavedRoutesService::add(const RoutePtr& route, LocalStorage::Stored stored) {
  platform::assertMainThread();
  const auto listed = std::find_if(routes_.begin(), routes_.end(), [&](const RoutePtr& entry) {
    return entry->routeID() == route->routeID();
  });
  if (listed != routes_.end() && (*listed)->creationTime() != route->creationTime()) {
    // Another trip of the same creation second: neither its points nor its header are replaced.
    log(trellium::LogPriority::error, "Refused to save trip " + identifierText(route->routeID()) +
                                          ": a different trip with that identifier is saved");
    if (stored) stored(false);
    return;
  }
  // A trip new to the list leaves it again when the store does not take it (invariant 1). The
  // entry to take off is the one storeHeader() makes below, read on the main thread only.
  const auto untaken = listed == routes_.end() ? std::make_shared<RoutePtr>() : nullptr;
  auto outcome = [weak = weak_from_this(), loop = &mainLoop_, untaken,
                  stored = std::move(stored)](bool written) {
    if (!written && untaken) {
      loop->post([weak, untaken] {
        if (auto self = weak.lock()) self->unlistUntaken(*untaken);
      });
    }
    if (stored) stored(written);
  };
  const auto part = joined(std::move(outcome), route->locationPointsArray().empty() ? 1 : 2);
  // A trip handed in without points has none to store; its stored ones, if any, stay. The
  // write reads the route's own points, a page at a time (invariant 8).
  if (!route->locationPointsArray().empty()) {
    storage_->replacePoints(LocalStorage::SharedPoints(route, &route->locationPointsArray()),
                            route->routeID(), part);
  }
  storeHeader(route, part);
  if (untaken) {
    *untaken = *std::find_if(routes_.begin(), routes_.end(), [&](const RoutePtr& entry) {
      return entry->routeID() == route->routeID();
    });
  }
  observers_.forEach([&](SavedRoutesServiceObserver& o) { o.savedRoutesDidAdd(route); });
  updateStatistics();
}

void SavedRoutesService::unlistUntaken(const RoutePtr& entry) {
  // Only the entry that add made: a later add or rename of the trip lists an entry of its own.
  const auto listed = std::find(routes_.begin(), routes_.end(), entry);
  if (listed == routes_.end()) return;
  routes_.erase(listed);
  log(trellium::LogPriority::error,
      "Trip " + identifierText(entry->routeID()) + " was not stored; it is not listed");
  observers_.forEach([](SavedRoutesServiceObserver& o) { o.savedRoutesDidMerge(); });
  updateStatistics();
}

void SavedRoutesService::storeHeader(const RoutePtr& route, LocalStorage::Stored stored) {
  auto copy = std::make_shared<Route>(
      std::make_shared<trellium::LocationPointCalculator>(), route->additionalInfo(),
      std::make_shared<trellium::RouteTimeInfo>(*route->timeInfo()),
      std::vector<trellium::LocationPointPtr>{}, route->creationTime());
  copy->setName(route->name());
  auto listed = std::find_if(routes_.begin(), routes_.end(), [&](const RoutePtr& entry) {
    return entry->routeID() == route->routeID();
  });
  ++unsavedHeaders_[route->routeID()];
  std::weak_ptr<SavedRoutesService> weak = weak_from_this();
  platform::RunLoop* loop = &mainLoop_;
  storage_->saveRoute(
      *route, [weak, loop, routeID = route->routeID(), stored = std::move(stored)](bool written) {
        if (stored) stored(written);
        loop->post([weak, routeID] {
          if (auto self = weak.lock()) self->headerWritten(routeID);
        });
      });
  if (listed != routes_.end()) {
    *listed = std::move(copy);
    return;
  }
  routes_.insert(routes_.begin(), std::move(copy));
  renderPreview(route);
}

void SavedRoutesService::renderPreview(const RoutePtr& route) {
  std::weak_ptr<SavedRoutesService> weak = weak_from_this();
  previewsHelper_->renderAndSaveImage(route, [weak, route](StoredPreviewResult result) {
    if (auto self = weak.lock()) self->didRenderPreview(std::move(result), route);
  });
}

void SavedRoutesService::update(const RoutePtr& route) {
  platform::assertMainThread();
  if (!admitsChange("rename")) return;
  storeHeader(route);
  observers_.forEach([&](SavedRoutesServiceObserver& o) { o.savedRoutesDidUpdate(route); });
}

bool SavedRoutesService::canChangeRoutes() const {
  return !dbProvider_->isReadOnly();
}

bool SavedRoutesService::admitsChange(std::string_view what) const {
  if (canChangeRoutes()) return true;
  // The list would show a change the store does not keep: it would be undone at the next launch.
  log(trellium::LogPriority::warning,
      "Refused to " + std::string(what) + " trips: the store is read-only");
  return false;
}

void SavedRoutesService::remove(const RoutePtr& route) {
  platform::assertMainThread();
  if (!admitsChange("delete")) return;
  auto listed = std::find_if(routes_.begin(), routes_.end(), [&](const RoutePtr& entry) {
    return entry->routeID() == route->routeID();
  });
  if (listed == routes_.end()) return;
  RoutePtr entry = *listed;
  removing_.insert(entry->routeID());
  storage_->addTombstones({entry->routeID()});
  deleteRoute(entry);
  routes_.erase(listed);
  observers_.forEach([](SavedRoutesServiceObserver& o) { o.savedRoutesDidRemove(); });
  updateStatistics();
}

void SavedRoutesService::remove(const std::vector<RoutePtr>& routes) {
  platform::assertMainThread();
  if (!admitsChange("delete")) return;
  std::vector<std::uint64_t> identifiers;
  identifiers.reserve(routes.size());
  for (const auto& route : routes) identifiers.push_back(route->routeID());
  std::vector<RoutePtr> removed = takeRoutes(identifiers);
  // Observers and statistics hear of every call, even one that lists none of the routes.
  observers_.forEach([](SavedRoutesServiceObserver& o) { o.savedRoutesDidRemove(); });
  if (!removed.empty()) {
    std::vector<std::uint64_t> tombstones;
    tombstones.reserve(removed.size());
    for (const auto& route : removed) tombstones.push_back(route->routeID());
    removing_.insert(tombstones.begin(), tombstones.end());
    storage_->addTombstones(tombstones);
    startBackgroundRemoving(std::move(removed));
  }
  updateStatistics();
}

void SavedRoutesService::removeDeletedRoutes() {
  platform::assertMainThread();
  const std::vector<std::uint64_t> tombstones = deletedIdentifiers();
  if (tombstones.empty()) return;
  std::vector<RoutePtr> removed = takeRoutes(tombstones);
  if (!removed.empty()) startBackgroundRemoving(std::move(removed));
}

std::vector<std::uint64_t> SavedRoutesService::deletedIdentifiers() const {
  return storage_->deletedIdentifiers().value_or(std::vector<std::uint64_t>{});
}

std::vector<RoutePtr> SavedRoutesService::takeRoutes(
    const std::vector<std::uint64_t>& identifiers) {
  const std::unordered_set<std::uint64_t> wanted(identifiers.begin(), identifiers.end());
  std::vector<RoutePtr> removed;
  std::vector<RoutePtr> kept;
  for (auto& route : routes_) {
    (wanted.contains(route->routeID()) ? removed : kept).push_back(route);
  }
  sortNewestFirst(kept);
  routes_ = std::move(kept);
  return removed;
}

void SavedRoutesService::startBackgroundRemoving(std::vector<RoutePtr> routes) {
  std::weak_ptr<SavedRoutesService> weak = weak_from_this();
  background_([weak, routes = std::move(routes)] {
    if (auto self = weak.lock()) self->performBackgroundRemoving(routes);
  });
}

void SavedRoutesService::performBackgroundRemoving(const std::vector<RoutePtr>& routes) {
  log(trellium::LogPriority::info, "Started async removing routes in background");
  for (const auto& route : routes) deleteRoute(route);
  log(trellium::LogPriority::info, "Finished async removing routes in background");
}

void SavedRoutesService::deleteRoute(const RoutePtr& route) {
  std::weak_ptr<SavedRoutesService> weak = weak_from_this();
  auto previews = previewsHelper_;
  platform::RunLoop* loop = &mainLoop_;
  const std::uint64_t identifier = route->routeID();
  storage_->deleteRoute(identifier, [weak, previews, loop, route, identifier] {
    // On the write queue: the files go whether or not the service is still there.
    previews->deletePreview(identifier);
    loop->post([weak, route] {
      if (auto self = weak.lock()) self->didDeleteRoute(route);
    });
  });
}

void SavedRoutesService::didDeleteRoute(const RoutePtr& route) {
  platform::assertMainThread();
  removing_.erase(route->routeID());
  previews_.erase(identifierText(route->routeID()));
  analytics_->logRouteDeleted(*route);
}

void SavedRoutesService::didRenderPreview(StoredPreviewResult result, const RoutePtr& route) {
  if (!result.ok() || !result->image) return;
  previews_.insert(identifierText(route->routeID()), std::move(result).value());
  observers_.forEach([&](SavedRoutesServiceObserver& o) { o.savedRoutesDidRenderPreview(route); });
}

PreviewImage SavedRoutesService::previewImage(std::uint64_t routeID) const {
  return previews_.image(identifierText(routeID));
}

void SavedRoutesService::decodePreviewsAhead(const std::vector<std::uint64_t>& routeIDs) {
  platform::assertMainThread();
  std::vector<RoutePreviewCache::Ticket> tickets;
  for (const auto routeID : routeIDs) {
    auto ticket = previews_.ticketToDecode(identifierText(routeID));
    if (ticket && decodingAhead_.insert(ticket->identifier).second) {
      tickets.push_back(std::move(*ticket));
    }
  }
  if (tickets.empty()) return;
  // The next turn of the main loop: the frame that asked is drawn first.
  std::weak_ptr<SavedRoutesService> weak = weak_from_this();
  mainLoop_.post([weak, tickets = std::move(tickets)]() mutable {
    if (auto self = weak.lock()) self->decodeInBackground(std::move(tickets));
  });
}

void SavedRoutesService::decodeInBackground(std::vector<RoutePreviewCache::Ticket> tickets) {
  std::weak_ptr<SavedRoutesService> weak = weak_from_this();
  platform::RunLoop* loop = &mainLoop_;
  background_([weak, loop, helper = previewsHelper_, tickets = std::move(tickets)] {
    for (const auto& ticket : tickets) {
      const auto png = helper->readPreview(ticket.identifier);
      PreviewImage image = png ? helper->decodePreview(*png) : nullptr;
      loop->post([weak, ticket, image = std::move(image)] {
        auto self = weak.lock();
        if (!self) return;
        self->decodingAhead_.erase(ticket.identifier);
        self->previews_.adopt(ticket, image);
      });
    }
  });
}

void SavedRoutesService::ensurePreview(const RoutePtr& route) {
  platform::assertMainThread();
  if (previewImage(route->routeID())) return;
  renderPreview(route);
}

platform::Subscription SavedRoutesService::addObserver(
    const std::shared_ptr<SavedRoutesServiceObserver>& observer) {
  platform::assertMainThread();
  return observers_.add(observer);
}

void SavedRoutesService::removeObserver(
    const std::shared_ptr<SavedRoutesServiceObserver>& observer) {
  platform::assertMainThread();
  observers_.remove(observer);
}

void SavedRoutesService::updateStatistics() {
  analytics_->setStatistics(trellium::StatisticsCalculator::calculate(routes_));
}

void SavedRoutesService::log(trellium::LogPriority priority, std::string_view message) const {
  if (logger_) logger_->write(priority, message);
}

}  // namespace korvane
