#pragma once

// RouteRecorder: the trip-recording engine.
//
// States (state()), and the operation that makes each transition:
//
//   readyToRecord --start()--------------------------> recording
//   readyToRecord --recover(), last point no pause---> recording
//   readyToRecord --recover(), last point startPause-> suspended
//   recording     --pause()--------------------------> suspended
//   suspended     --resume()-------------------------> recording
//   recording / suspended --stop(removeData)---------> readyToRecord
//
// | state         | route   | timer                              | points                   |
// | readyToRecord | none    | none                               | ignored                  |
// | recording     | present | counts all time and stopped time   | admitted by handle()     |
// | suspended     | present | counts suspended time              | one startPause at most   |
//
// Invariants:
//  1. route() is present exactly when the timer is; both are dropped together by stop(). (The
//     public operations do not check the state: their callers decide when to call them. The only
//     exception is recover(), which leaves a recording already in progress alone.)
//  2. Every point added to the route is queued for the crash-recovery store at once, with the
//     header, so the store holds a prefix of the route's points; while the trip's last such
//     write waits in the queue, the point and header join it (CoreDataStorage::saveFix), so a
//     queue that falls behind holds a point's values, never a write per fix; a pause that marks the
//     last point queues the rewrite of that stored point, ordered after its insert.
//  3. Writes are queued with copies of the values and never awaited; the store runs them on its
//     serial queue. Nothing here blocks on the store. What the store failed to store is kept
//     and written again (the store counts none of it as lost): points wait in unsaved() (oldest
//     first) and go first into the next point write, a header that was not stored is saved
//     again, and a pause mark that was not stored is written again before the next point. So a
//     store that fails for a while and recovers loses nothing; meanwhile the trip goes on in
//     memory, and each tick tries again. hasWritesWaiting() tells whether anything still waits.
//  4. A run of stopping points keeps only its first point; the timer still counts stopped time.
//  5. The route's points never go back in time: a point older than the last one is dropped.
//  6. Times are counted in ticks of the one-second timer, never read from the clock; the clock
//     gives only a new route's creation time. A tick after the clock jumped (a device that
//     slept, a replay's gap) counts every tick it stands for, so a gap costs one tick of work
//     and the trip's times still cover it.
//  7. Observers are held weakly (platform::ObserverList) until their token ends or they are
//     removed: a destroyed observer is never called. They are told in registration order, once
//     each: an observer added twice is one entry.
//  8. Main thread only: points, the timer, the will-terminate notification, every observer call.
//  9. stop() keeping the trip deletes the crash-recovery copy only once the saved trip is
//     stored. A save that fails gives the trip back, paused, with the points still waiting for
//     the crash-recovery copy, unless another trip began meanwhile: then that trip stays in its
//     crash-recovery copy, and what it could not store there counts as lost.
// 10. rename() keeps the trip name's limit: a longer name is cut (TripNameLimit::fitted).
// 11. A crash-recovery copy whose trip the saved-routes service stores (its identifier, its
//     points) is never offered again as an interrupted recording: recover() drops it. So a copy
//     left after its trip was saved (the disk filled, or the app stopped, before its removal)
//     costs nothing, and its removal, failed, counts as no loss.
// 12. A pause outlives a disk that filled before it: with a PauseMarkFile, start() and recover()
//     take its room and pause() and resume() mark it in place, and recover() brings a trip the
//     file says was paused back paused, even when the store never took the pause's mark (its
//     last points waited for the store to the end of the run).
//
// Teardown: the location subscription, the will-terminate registration and the timer end with
// the recorder; their closures hold it weakly.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/core/log_writer.hpp"
#include "app/core/route_manager_state.hpp"
#include "app/services/location_service.hpp"
#include "app/services/pause_mark_file.hpp"
#include "app/services/route_recorder_observer.hpp"
#include "app/storage/core_data_storage.hpp"
#include "app/storage/saved_routes_service.hpp"
#include "platform/foundation/notification_center.hpp"
#include "platform/foundation/observer_list.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/foundation/subscription.hpp"
#include "platform/foundation/timer.hpp"
#include "tracking/route.hpp"

namespace korvane {

/// What stop() does with the recorded trip: keep it (saved) or remove it.
enum class RemoveData : bool { no = false, yes = true };

class IRouteRecorder {
 public:
  virtual ~IRouteRecorder() = default;

  virtual RouteManagerState state() const = 0;
  /// The trip being recorded or paused; null when ready to record.
  virtual const trellium::RoutePtr& route() const = 0;

  /// Held weakly, until its last token ends or removeObserver(); an observer that is already
  /// listed keeps its one entry, which the returned token names too.
  [[nodiscard]] virtual platform::Subscription addObserver(
      const std::shared_ptr<RouteRecorderObserver>& observer) = 0;
  /// Takes the observer out; nothing when it is not listed.
  virtual void removeObserver(const std::shared_ptr<RouteRecorderObserver>& observer) = 0;

  virtual void start() = 0;
  virtual void pause() = 0;
  virtual void resume() = 0;
  /// Whether a trip handed over by stop() was stored; told on the main thread.
  using Saved = std::function<void(bool saved)>;

  /// Ends the trip: hands it to the saved-routes service unless `removeData` is yes, and deletes
  /// its crash-recovery copy (once the saved trip is stored; `saved` hears whether it was).
  virtual void stop(RemoveData removeData, Saved saved = {}) = 0;
  /// Whether the store cannot take the trip now: it failed to load, its writes fail, or
  /// recorded points, the header or a pause mark wait for it.
  virtual bool isStoreFailing() const = 0;
  /// Names the trip `name`, cut to the trip name's limit; an empty name gives the default title.
  virtual void rename(const std::string& name) = 0;
  /// Resumes an interrupted recording from the crash-recovery store; run once the store loaded.
  /// A store that can only be read keeps the trip in its copy; a copy of a trip that is saved
  /// is dropped instead.
  virtual void recover() = 0;
};

class RouteRecorder final : public IRouteRecorder,
                            public std::enable_shared_from_this<RouteRecorder> {
  struct Passkey {};

 public:
  /// A trip's default title (it depends on the trip's creation time and all time).
  using DefaultTitle = std::function<std::string(const trellium::Route&)>;

  static constexpr platform::TimeInterval kTimerInterval = 1.0;  // seconds per tick

  /// `storage` is the storage of the trip being recorded ("RouteInfoInterrupted",
  /// "RoutePointInterrupted"). Subscribes to the location stream and registers for
  /// ApplicationNotifications::willTerminate on `notificationCenter`; the timer runs on
  /// `runLoop`, whose clock gives creation times. An empty `defaultTitle` uses the app's own
  /// (trellium::defaultRouteTitle). `pauseMark`, if any, keeps pauses beside the store
  /// (invariant 12).
  static std::shared_ptr<RouteRecorder> create(
      std::shared_ptr<ISavedRoutesService> routesService, std::shared_ptr<CoreDataStorage> storage,
      std::shared_ptr<ILocationService> locationService, std::shared_ptr<ILogWriter> logger,
      platform::NotificationCenter& notificationCenter, platform::RunLoop& runLoop,
      DefaultTitle defaultTitle = {}, std::shared_ptr<PauseMarkFile> pauseMark = {});

  RouteRecorder(Passkey, std::shared_ptr<ISavedRoutesService> routesService,
                std::shared_ptr<CoreDataStorage> storage,
                std::shared_ptr<ILocationService> locationService,
                std::shared_ptr<ILogWriter> logger, platform::RunLoop& runLoop,
                DefaultTitle defaultTitle, std::shared_ptr<PauseMarkFile> pauseMark);
  ~RouteRecorder() override;

  RouteManagerState state() const override { return state_; }
  const trellium::RoutePtr& route() const override { return route_; }
  /// Whether the trip's name counts as chosen (no longer refreshed from the default title).
  bool isRouteNameEdited() const { return isRouteNameEdited_; }
  /// Whether the one-second timer is running.
  bool hasTimer() const { return timer_ != nullptr; }
  /// Points of the trip the store failed to store so far, waiting for the next write.
  const std::vector<trellium::LocationPointPtr>& unsaved() const { return unsaved_; }
  /// Whether something recorded is not stored (invariant 3): points, the header or a pause mark
  /// waiting for the store, points of a trip being saved that the crash-recovery copy did not
  /// take, or points lost for good because another trip began before a failed save came back.
  bool hasWritesWaiting() const;

  [[nodiscard]] platform::Subscription addObserver(
      const std::shared_ptr<RouteRecorderObserver>& observer) override;
  void removeObserver(const std::shared_ptr<RouteRecorderObserver>& observer) override;

  void start() override;
  void pause() override;
  void resume() override;
  void stop(RemoveData removeData, Saved saved = {}) override;
  bool isStoreFailing() const override;
  void rename(const std::string& name) override;
  void recover() override;

  /// A value from the location stream: a point goes to handle(); a disabled value does nothing.
  void didReceive(const trellium::LocationPointObservingValue& value);
  /// Admits `point` into the route by the state rules (see the .cpp), or drops it.
  void handle(const trellium::LocationPointPtr& point);
  /// A tick of the timer that stands for `ticks` seconds (more than one after a jump).
  void timerAction(std::uint64_t ticks = 1);
  /// Queues the header save (the host drains the write queue before the process exits).
  void applicationWillTerminate();

 private:
  // Now, or the next whole second whose identifier no saved or tombstoned trip holds.
  double freeCreationTime() const;
  void observeServices(platform::NotificationCenter& notificationCenter);
  void add(const trellium::LocationPointPtr& point);
  /// `points` after those still unsaved, which it takes.
  std::vector<trellium::LocationPointPtr> afterUnsaved(
      std::vector<trellium::LocationPointPtr> points);
  /// Queues `points` with the header as one fix write (joining the one that waits, if any:
  /// CoreDataStorage::saveFix); a failure hands the points back to keepUnsaved() and leaves
  /// headerWaiting_ set.
  void writeFix(const std::vector<trellium::LocationPointPtr>& points);
  void keepUnsaved(const std::vector<trellium::LocationPointPtr>& points, std::uint64_t routeID);
  /// Queues the header (a fix write without new points); a failure leaves headerWaiting_ set
  /// until a later save is stored.
  void saveRoute();
  /// Queues the rewrite of the stored `point` as marked now; a failure keeps it in unmarked_.
  void storeMark(const trellium::LocationPointPtr& point);
  /// Writes again what the store failed to store (invariant 3), the mark first.
  void retryWaitingWrites();
  void storeWaitingMark();
  void handOver(Saved saved);
  /// The outcome of a trip's save (main thread): the crash-recovery copy goes, or the trip
  /// comes back (invariant 9).
  void saveDidEnd(std::uint64_t routeID, bool stored, const Saved& saved);
  void markLastPointAsPause();
  /// Marks the trip paused or recording in the pause file, if any (invariant 12).
  void markPauseFile(TripMark mark);
  void scheduleTimerIfNeeded();
  void invalidateTimer();
  trellium::RoutePtr tryToRecoverRecordingRoute();
  void notifyStateChanged();
  void notifyRouteUpdated();

  std::shared_ptr<ISavedRoutesService> routesService_;
  std::shared_ptr<CoreDataStorage> storage_;
  std::shared_ptr<ILocationService> locationService_;
  std::shared_ptr<ILogWriter> logger_;
  platform::RunLoop& runLoop_;
  DefaultTitle defaultTitle_;
  std::shared_ptr<PauseMarkFile> pauseMark_;  // may be null
  std::shared_ptr<platform::Timer> timer_;    // the one-second clock while a trip exists
  bool isRouteNameEdited_ = false;
  RouteManagerState state_ = RouteManagerState::readyToRecord;
  trellium::RoutePtr route_;
  std::vector<trellium::LocationPointPtr> unsaved_;  // see invariant 3
  // The latest header save failed; set and cleared by the saves' outcomes, on the writer thread.
  std::shared_ptr<std::atomic<bool>> headerWaiting_ = std::make_shared<std::atomic<bool>>(false);
  trellium::LocationPointPtr unmarked_;  // a stored point whose pause mark was not stored
  /// A trip handed to the saved-routes service whose save has not come back, and the points
  /// its crash-recovery copy failed to take meanwhile.
  struct HandedOver {
    trellium::RoutePtr route;
    std::vector<trellium::LocationPointPtr> unsaved;
  };
  std::vector<HandedOver> handedOver_;
  std::size_t lostPoints_ = 0;  // recorded points no write of this run can store any more
  platform::ObserverList<RouteRecorderObserver> observers_;
  platform::Subscription locationSubscription_;
  platform::ObserverToken willTerminateObserver_;
};

}  // namespace korvane
