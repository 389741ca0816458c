#include "app/services/route_recorder.hpp"

#include <algorithm>
#include <source_location>
#include <unordered_set>

#include "app/storage/trip_name_limit.hpp"
#include "platform/foundation/main_thread.hpp"
#include "tracking/formatter.hpp"
#include "tracking/location_point_calculator.hpp"

namespace korvane {

using trellium::LocationPointPtr;
using trellium::PointType;
using trellium::Route;
using trellium::RoutePtr;

namespace {

// A log line naming the recorder's operation as the log shows it; file and line are the caller's.
void writeLog(const std::shared_ptr<ILogWriter>& logger, LogPriority priority,
              std::string_view message, std::string_view function,
              std::source_location where = std::source_location::current()) {
  if (logger) logger->write(priority, message, where.file_name(), function, where.line());
}

}  // namespace

std::shared_ptr<RouteRecorder> RouteRecorder::create(
    std::shared_ptr<ISavedRoutesService> routesService, std::shared_ptr<CoreDataStorage> storage,
    std::shared_ptr<ILocationService> locationService, std::shared_ptr<ILogWriter> logger,
    platform::NotificationCenter& notificationCenter, platform::RunLoop& runLoop,
    DefaultTitle defaultTitle, std::shared_ptr<PauseMarkFile> pauseMark) {
  if (!defaultTitle) {
    defaultTitle = [](const Route& route) { return trellium::defaultRouteTitle(route); };
  }
  auto recorder = std::make_shared<RouteRecorder>(
      Passkey{}, std::move(routesService), std::move(storage), std::move(locationService),
      std::move(logger), runLoop, std::move(defaultTitle), std::move(pauseMark));
  recorder->observeServices(notificationCenter);
  return recorder;
}

RouteRecorder::RouteRecorder(Passkey, std::shared_ptr<ISavedRoutesService> routesService,
                             std::shared_ptr<CoreDataStorage> storage,
                             std::shared_ptr<ILocationService> locationService,
                             std::shared_ptr<ILogWriter> logger, platform::RunLoop& runLoop,
                             DefaultTitle defaultTitle, std::shared_ptr<PauseMarkFile> pauseMark)
    : routesService_(std::move(routesService)),
      storage_(std::move(storage)),
      locationService_(std::move(locationService)),
      logger_(std::move(logger)),
      runLoop_(runLoop),
      defaultTitle_(std::move(defaultTitle)),
      pauseMark_(std::move(pauseMark)) {}

RouteRecorder::~RouteRecorder() {
  willTerminateObserver_.reset();
  invalidateTimer();
}

void RouteRecorder::observeServices(platform::NotificationCenter& notificationCenter) {
  std::weak_ptr<RouteRecorder> weak = weak_from_this();
  locationSubscription_ = locationService_->locationObserver()->subscribe(
      [weak](const trellium::LocationPointObservingValue& value) {
        if (auto self = weak.lock()) self->didReceive(value);
      });
  willTerminateObserver_ = notificationCenter.addObserver(
      platform::ApplicationNotifications::willTerminate, [weak](const platform::Notification&) {
        if (auto self = weak.lock()) self->applicationWillTerminate();
      });
}

platform::Subscription RouteRecorder::addObserver(
    const std::shared_ptr<RouteRecorderObserver>& observer) {
  platform::assertMainThread();
  return observers_.add(observer);
}

void RouteRecorder::removeObserver(const std::shared_ptr<RouteRecorderObserver>& observer) {
  platform::assertMainThread();
  observers_.remove(observer);
}

void RouteRecorder::didReceive(const trellium::LocationPointObservingValue& value) {
  if (value.isDisabledLocationUpdates()) return;
  handle(value.locationPoint());
}

// Admission of a point P (a moving or stopping point), L being the route's last point:
//   any state:     P older than L is logged and dropped (a device clock can jump back, and a
//                  trip's points never go back in time).
//   readyToRecord: ignored.
//   suspended:     ignored when L is a startPause; otherwise P becomes the startPause and is
//                  added (a pause that found no points to mark).
//   recording:     after a startPause, P becomes the endPause and is added; otherwise P is added
//                  when the route is empty, P moves, or L is not a stopping point; a stopping P
//                  after a stopping L is dropped with a debug line.
void RouteRecorder::handle(const LocationPointPtr& point) {
  platform::assertMainThread();
  if (!route_ || !point) return;
  const auto& points = route_->locationPointsArray();
  const LocationPointPtr last = points.empty() ? nullptr : points.back();
  if (last && point->timestamp() < last->timestamp()) {
    writeLog(logger_, LogPriority::warning,
             "Recording route: dropped a point older than the last one " +
                 point->debugDescription() + "\nlast " + last->debugDescription(),
             "handle(point:)");
    return;
  }
  switch (state_) {
    case RouteManagerState::readyToRecord:
      return;
    case RouteManagerState::suspended:
      if (last && last->pointType().isStartPause()) return;
      point->setPointType(PointType::startPause());
      add(point);
      return;
    case RouteManagerState::recording:
      if (last && last->pointType().isStartPause()) {
        point->setPointType(PointType::endPause());
        add(point);
        return;
      }
      if (!last || point->pointType().isMoving() || !last->pointType().isStopping()) {
        add(point);
        return;
      }
      if (logger_ && logger_->isDebugLogsEnabled()) {
        writeLog(logger_, LogPriority::debug,
                 "Recording route: ignored point " + point->debugDescription(), "handle(point:)");
      }
      return;
  }
}

void RouteRecorder::add(const LocationPointPtr& point) {
  if (route_->locationPointsArray().empty()) {
    route_->setPoints({point});
  } else {
    route_->append(point);
  }
  // The point and the header that counts it reach the disk in one commit.
  storage_->saveTogether([&] {
    storeWaitingMark();  // before the point, so the mark finds the point it was made on
    writeFix(afterUnsaved({point}));
  });
}

std::vector<LocationPointPtr> RouteRecorder::afterUnsaved(std::vector<LocationPointPtr> points) {
  // Points an earlier write failed to store go first, so a disk that frees loses nothing.
  points.insert(points.begin(), unsaved_.begin(), unsaved_.end());
  unsaved_.clear();
  return points;
}

void RouteRecorder::writeFix(const std::vector<LocationPointPtr>& points) {
  const std::uint64_t routeID = route_->routeID();
  std::weak_ptr<RouteRecorder> weak = weak_from_this();
  storage_->saveFix(
      *route_, points,
      [weak, &loop = runLoop_, routeID](bool stored, std::vector<LocationPointPtr> written) {
        if (stored || written.empty()) return;
        loop.post([weak, written = std::move(written), routeID] {
          if (auto self = weak.lock()) self->keepUnsaved(written, routeID);
        });
      },
      [waiting = headerWaiting_](bool stored) { *waiting = !stored; });
}

void RouteRecorder::keepUnsaved(const std::vector<LocationPointPtr>& points,
                                std::uint64_t routeID) {
  const auto byTime = [](const auto& a, const auto& b) { return a->timestamp() < b->timestamp(); };
  if (route_ && route_->routeID() == routeID) {
    unsaved_.insert(unsaved_.end(), points.begin(), points.end());
    std::stable_sort(unsaved_.begin(), unsaved_.end(), byTime);
    writeLog(logger_, LogPriority::warning,
             std::to_string(unsaved_.size()) + " recorded points wait for the store",
             "keepUnsaved(points:)");
    return;
  }
  // A trip being saved keeps them for the case that its save fails; a trip that was saved or
  // removed needs them no more.
  for (HandedOver& handed : handedOver_) {
    if (handed.route->routeID() != routeID) continue;
    handed.unsaved.insert(handed.unsaved.end(), points.begin(), points.end());
    std::stable_sort(handed.unsaved.begin(), handed.unsaved.end(), byTime);
  }
}

void RouteRecorder::saveRoute() {
  // The header goes with the recording's fix write that waits, if one does.
  if (route_) writeFix({});
}

void RouteRecorder::storeMark(const LocationPointPtr& point) {
  const std::uint64_t routeID = route_->routeID();
  std::weak_ptr<RouteRecorder> weak = weak_from_this();
  storage_->updateLastPoint(
      *point, routeID,
      [weak, &loop = runLoop_, point, routeID](bool stored) {
        if (stored) return;
        loop.post([weak, point, routeID] {
          auto self = weak.lock();
          // A trip that ended meanwhile is stored whole by its save, or marked again if it
          // comes back.
          if (self && self->route_ && self->route_->routeID() == routeID) self->unmarked_ = point;
        });
      },
      Retried::byCaller);
}

void RouteRecorder::storeWaitingMark() {
  if (unmarked_) storeMark(std::exchange(unmarked_, nullptr));
}

void RouteRecorder::retryWaitingWrites() {
  if (!route_ || (unsaved_.empty() && !unmarked_ && !headerWaiting_->load())) return;
  if (storage_->isDamaged()) return;  // nothing more is stored in this run
  storage_->saveTogether([&] {
    storeWaitingMark();
    writeFix(afterUnsaved({}));
  });
}

bool RouteRecorder::hasWritesWaiting() const {
  const bool handedOverWaiting = std::any_of(handedOver_.begin(), handedOver_.end(),
                                             [](const auto& h) { return !h.unsaved.empty(); });
  return !unsaved_.empty() || unmarked_ || headerWaiting_->load() || handedOverWaiting ||
         lostPoints_ > 0;
}

void RouteRecorder::start() {
  platform::assertMainThread();
  route_ = std::make_shared<Route>(std::make_shared<trellium::LocationPointCalculator>(),
                                   trellium::RouteAdditionalInfo(),
                                   std::make_shared<trellium::RouteTimeInfo>(0, 0, 0),
                                   std::vector<LocationPointPtr>{}, freeCreationTime());
  route_->setName(defaultTitle_(*route_));
  isRouteNameEdited_ = false;
  *headerWaiting_ = false;  // a header an earlier trip failed to store is no longer this one's
  state_ = RouteManagerState::recording;
  if (pauseMark_ && !pauseMark_->prepare(route_->routeID())) {
    writeLog(logger_, LogPriority::warning,
             "The pause file cannot be prepared: a pause is kept by the store alone", "start()");
  }
  scheduleTimerIfNeeded();
  saveRoute();
  notifyStateChanged();
}

double RouteRecorder::freeCreationTime() const {
  // A saved trip, or a deleted one whose tombstone is still stored, keeps its identifier: a new
  // trip started in the same second takes the next free one instead of replacing it.
  std::unordered_set<std::uint64_t> taken;
  for (const auto& saved : routesService_->routes()) taken.insert(saved->routeID());
  for (const std::uint64_t deleted :
       storage_->deletedIdentifiers().value_or(std::vector<std::uint64_t>{})) {
    taken.insert(deleted);
  }
  return Route::firstFreeCreationTime(runLoop_.now().sinceReferenceDate,
                                      [&](std::uint64_t id) { return taken.contains(id); });
}

void RouteRecorder::pause() {
  platform::assertMainThread();
  state_ = RouteManagerState::suspended;
  // The default title follows the trip's length; refresh it until the user chose a name.
  if (!isRouteNameEdited_ && route_) rename(defaultTitle_(*route_));
  markPauseFile(TripMark::paused);  // first: it needs no room the store may lack (invariant 12)
  markLastPointAsPause();
  notifyStateChanged();
}

void RouteRecorder::markPauseFile(TripMark mark) {
  if (!pauseMark_ || !route_ || pauseMark_->mark(route_->routeID(), mark)) return;
  writeLog(logger_, LogPriority::warning,
           mark == TripMark::paused ? "The pause could not be marked in the pause file"
                                    : "The resume could not be marked in the pause file",
           "markPauseFile(paused:)");
}

void RouteRecorder::markLastPointAsPause() {
  if (!route_ || route_->locationPointsArray().empty()) return;
  const LocationPointPtr last = route_->locationPointsArray().back();  // outlives setPoints
  if (last->pointType().isPause()) return;
  last->setPointType(PointType::startPause());
  // A trip's figures are those of its points as they stand: the step into a start of pause is
  // not travelled and its speed is no moving speed, so the figures are counted again over the
  // whole track (once per pause) and the header that carries them is stored with the point.
  route_->setPoints(route_->locationPointsArray());
  storage_->saveTogether([&] {
    // A point waiting for the store is written with its new kind when it is written again.
    if (std::find(unsaved_.begin(), unsaved_.end(), last) == unsaved_.end()) storeMark(last);
    saveRoute();
  });
}

void RouteRecorder::resume() {
  platform::assertMainThread();
  state_ = RouteManagerState::recording;
  markPauseFile(TripMark::recording);
  notifyStateChanged();
}

void RouteRecorder::stop(RemoveData removeData, Saved saved) {
  platform::assertMainThread();
  state_ = RouteManagerState::readyToRecord;
  invalidateTimer();
  if (removeData == RemoveData::no) {
    if (route_) {
      handOver(std::move(saved));
    } else {
      // Defensive: a caller asked to keep a trip that does not exist. Nothing to hand over.
      writeLog(logger_, LogPriority::error, "Asked to save a route, but no route is recorded",
               "stop(removeData:)");
    }
  } else if (route_) {
    storage_->deleteRoute(route_->routeID(), nullptr);
    *headerWaiting_ = false;
  }
  route_.reset();
  unsaved_.clear();
  unmarked_.reset();
  isRouteNameEdited_ = false;
  notifyStateChanged();
}

void RouteRecorder::handOver(Saved saved) {
  // The crash-recovery copy goes only once the saved trip is stored; until then it holds
  // every point (what still waits goes in now), so a trip that cannot be saved is recovered
  // at the next launch instead of lost.
  retryWaitingWrites();
  handedOver_.push_back({route_, {}});
  const std::uint64_t routeID = route_->routeID();
  std::weak_ptr<RouteRecorder> weak = weak_from_this();
  // Told on a later turn of the loop, even when the service answers at once: stop() has ended
  // the trip by then.
  routesService_->add(route_, [weak, routeID, saved, &loop = runLoop_](bool stored) {
    loop.post([weak, routeID, saved, stored] {
      if (auto self = weak.lock()) {
        self->saveDidEnd(routeID, stored, saved);
      } else if (saved) {
        saved(stored);
      }
    });
  });
}

void RouteRecorder::saveDidEnd(std::uint64_t routeID, bool stored, const Saved& saved) {
  const auto handed = std::find_if(handedOver_.begin(), handedOver_.end(),
                                   [&](const auto& h) { return h.route->routeID() == routeID; });
  if (handed == handedOver_.end()) {
    if (saved) saved(stored);
    return;
  }
  HandedOver trip = std::move(*handed);
  handedOver_.erase(handed);
  if (stored) {
    // A copy this cannot remove (the disk filled) is no loss: the next launch finds the trip
    // saved and drops it (invariant 11).
    storage_->deleteRoute(routeID, nullptr, Retried::byCaller);
  } else if (state_ == RouteManagerState::readyToRecord && !route_) {
    writeLog(logger_, LogPriority::error,
             "The trip could not be saved; it stays paused, and its crash-recovery copy is kept",
             "stop(removeData:)");
    route_ = std::move(trip.route);
    unsaved_ = std::move(trip.unsaved);
    isRouteNameEdited_ = route_->name() != defaultTitle_(*route_);
    state_ = RouteManagerState::suspended;
    scheduleTimerIfNeeded();
    // Its mark may be among what the crash-recovery copy did not take: stored again.
    const auto& points = route_->locationPointsArray();
    if (!points.empty() && points.back()->pointType().isStartPause() &&
        std::find(unsaved_.begin(), unsaved_.end(), points.back()) == unsaved_.end()) {
      unmarked_ = points.back();
    }
    markLastPointAsPause();
    retryWaitingWrites();
    notifyStateChanged();
    notifyRouteUpdated();
  } else {
    // Defensive: another trip is recorded now; this one stays in its crash-recovery copy.
    lostPoints_ += trip.unsaved.size();
    writeLog(logger_, LogPriority::error,
             "The trip could not be saved and another one began meanwhile; its crash-recovery "
             "copy is kept, without " +
                 std::to_string(trip.unsaved.size()) + " points it could not take",
             "stop(removeData:)");
  }
  if (saved) saved(stored);
}

bool RouteRecorder::isStoreFailing() const {
  return !unsaved_.empty() || unmarked_ || headerWaiting_->load() || storage_->isFailing();
}

void RouteRecorder::rename(const std::string& typed) {
  platform::assertMainThread();
  const std::string name = TripNameLimit::fitted(typed);  // invariant 10
  if (!route_ || name == route_->name()) return;
  isRouteNameEdited_ = !name.empty();
  route_->setName(name.empty() ? defaultTitle_(*route_) : name);
  saveRoute();
}

void RouteRecorder::timerAction(std::uint64_t ticks) {
  platform::assertMainThread();
  if (!route_) return;
  retryWaitingWrites();  // the store may have room again
  auto& times = *route_->timeInfo();
  const auto seconds = static_cast<double>(ticks) * kTimerInterval;
  switch (state_) {
    case RouteManagerState::readyToRecord:
      return;
    case RouteManagerState::recording: {
      const auto& points = route_->locationPointsArray();
      if (!points.empty() && points.back()->pointType().isStopping()) times.stoppedTime += seconds;
      times.allTime += seconds;
      break;
    }
    case RouteManagerState::suspended:
      times.suspendedTime += seconds;
      break;
  }
  notifyRouteUpdated();
}

void RouteRecorder::recover() {
  platform::assertMainThread();
  if (state_ != RouteManagerState::readyToRecord) {
    // Defensive: recovering now would replace the trip being recorded.
    writeLog(logger_, LogPriority::warning, "Recovery skipped: a route is already being recorded",
             "recover()");
    return;
  }
  if (storage_->isReadOnly()) {
    // Recording it on would store nothing: it waits in its copy for a store that takes writes.
    writeLog(logger_, LogPriority::warning,
             "Recovery skipped: the store is read-only, an interrupted trip stays in its "
             "crash-recovery copy",
             "recover()");
    return;
  }
  RoutePtr recovered = tryToRecoverRecordingRoute();
  if (!recovered) return;
  route_ = recovered;
  isRouteNameEdited_ = route_->name() != defaultTitle_(*route_);
  const auto& points = route_->locationPointsArray();
  // A pause the store could not take is in the pause file (invariant 12); its room is taken
  // again for the marks to come either way.
  const bool pausedInFile = pauseMark_ && pauseMark_->isPaused(route_->routeID());
  if (pauseMark_ && !pausedInFile) pauseMark_->prepare(route_->routeID());
  if (pausedInFile || (!points.empty() && points.back()->pointType().isStartPause())) {
    pause();
  } else {
    state_ = RouteManagerState::recording;
    notifyStateChanged();
  }
  scheduleTimerIfNeeded();
  notifyRouteUpdated();
}

RoutePtr RouteRecorder::tryToRecoverRecordingRoute() {
  writeLog(logger_, LogPriority::debug, "Trying to recovery interrupted route",
           "tryToRecoverRecordingRoute()");
  // Headers come newest first; the points are read oldest first and given to the route in one
  // go, so its statistics are a full computation over exactly what reached the store.
  RoutePtr recovered;
  for (const RoutePtr& header : storage_->allRoutes()) {
    RoutePtr copy = storage_->route(header->routeID(), WithPoints::yes);
    if (copy && routesService_->storesRecordedTrip(*copy)) {
      // Left beside the trip it was saved as (invariant 11): no recording to go on with.
      writeLog(logger_, LogPriority::info,
               "Dropped the crash-recovery copy of trip " + std::to_string(copy->routeID()) +
                   ": the trip is saved",
               "tryToRecoverRecordingRoute()");
      storage_->deleteRoute(copy->routeID(), nullptr, Retried::byCaller);
      continue;
    }
    if (copy) {
      recovered = std::move(copy);
      break;
    }
  }
  writeLog(logger_, LogPriority::debug,
           recovered ? "Full route was recovered" : "No route to recover",
           "tryToRecoverRecordingRoute()");
  return recovered;
}

void RouteRecorder::applicationWillTerminate() {
  platform::assertMainThread();
  // A last try for what still waits for the store, with the header as it is now.
  storage_->saveTogether([&] {
    storeWaitingMark();
    if (route_) writeFix(afterUnsaved({}));
  });
}

void RouteRecorder::scheduleTimerIfNeeded() {
  if (timer_) return;
  std::weak_ptr<RouteRecorder> weak = weak_from_this();
  timer_ = platform::Timer::scheduled(runLoop_, kTimerInterval, platform::Repeats::yes,
                                      [weak](platform::Timer& timer) {
                                        if (auto self = weak.lock()) {
                                          self->timerAction(1 + timer.missedFirings());
                                        }
                                      });
}

void RouteRecorder::invalidateTimer() {
  if (!timer_) return;
  timer_->invalidate();
  timer_.reset();
}

void RouteRecorder::notifyStateChanged() {
  observers_.forEach([](RouteRecorderObserver& observer) { observer.didChangeState(); });
}

void RouteRecorder::notifyRouteUpdated() {
  // Held here: an observer may stop the recording, which drops route_.
  const RoutePtr route = route_;
  observers_.forEach([&](RouteRecorderObserver& observer) { observer.didUpdate(route); });
}

}  // namespace korvane
