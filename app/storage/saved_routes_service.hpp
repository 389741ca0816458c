#pragma once

// SavedRoutesService: the saved trips as the interface shows them.
//
// State (main thread only): `routes_`, header-only copies of the saved trips, newest creation
// time first; `previews_`, which trips have a preview and the last used decoded within a byte
// budget (see RoutePreviewCache); `decodingAhead_`, the previews being decoded ahead; the
// observers.
//
// Invariants:
//  1. The list leads and the store follows: every change of `routes_` queues the writes that make
//     the store agree, and no write failure rolls the list back (the provider logs it), with one
//     exception: a trip that add() listed for the first time and the store did not take leaves
//     the list again (observers hear savedRoutesDidMerge()), so the list never shows a trip the
//     store refused.
//  2. `routes_` holds no identifier twice: adding a listed identifier of the same creation time
//     (the same trip) replaces that entry in place, and its stored points are replaced too (one
//     write deletes the old points and inserts the new ones), so a trip handed in twice never
//     doubles its points. A different trip with a listed identifier is refused: no save
//     replaces another trip.
//  3. A route is deleted from the store only after its tombstone was queued; a deletion removes
//     the preview files, then, on the main thread, the cached preview and the analytics event.
//  4. Work that ends on another thread (preview loading, deletions) holds the service weakly and
//     applies its results on the main thread.
//  5. A preview rendered again replaces the cached image: previewImage() never answers a picture
//     older than the last one rendered or loaded, nor one decoded ahead from older bytes.
//  6. A re-read keeps the entries whose header write has not run yet as listed, and a listed trip
//     that is no longer in the store (the mirror deleted it: another install removed it) goes
//     through the same deletion as a local removal, preview files and cached picture included.
//     Preview files of trips that are not listed when the previews load are removed too (a trip
//     deleted elsewhere while the app was not running).
//  7. Changes the mirror took in from the cloud reach the list and the observers
//     (savedRoutesDidMerge()) on the main thread, one re-read per burst of imported pages.
//  8. A save holds no copy of the trip's points: its write reads the points of the route handed
//     to add() a page at a time (RoutePointWrites, invariant 1), so what a save adds to the
//     recording's memory does not grow with the trip, and is let go once it is stored. The
//     route is not changed until add() told `stored` (the recorder gives a trip back only then).
//
// Threads: every public operation runs on the main thread; the background removal runs on the
// injected background executor and only queues writes; deletion completions run on the store's
// write queue.

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/core/saved_routes_service_analytics.hpp"
#include "app/storage/database_provider.hpp"
#include "app/storage/local_storage.hpp"
#include "app/storage/route_preview_cache.hpp"
#include "app/storage/saved_routes_service_observer.hpp"
#include "app/storage/saved_routes_service_previews.hpp"
#include "platform/foundation/notification_center.hpp"
#include "platform/foundation/observer_list.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/foundation/subscription.hpp"
#include "platform/store/persistent_container.hpp"
#include "platform/store/predicate.hpp"
#include "tracking/log_writer.hpp"
#include "tracking/route.hpp"

namespace korvane {

class ISavedRoutesService {
 public:
  virtual ~ISavedRoutesService() = default;

  /// Saved trips without points, newest first.
  virtual const std::vector<trellium::RoutePtr>& routes() const = 0;
  /// Re-reads the list from the store, then drops tombstoned trips (removeDeletedRoutes()); a
  /// failed read keeps the current list (and is logged once until a read succeeds). Observers
  /// hear savedRoutesDidMerge() when the list changed.
  virtual void updateRoutes() = 0;
  /// updateRoutes(), then reloads every preview image.
  virtual void reloadRoutes() = 0;
  /// Stores the route a recording ended with (points, header, preview). `stored`, if any,
  /// hears on the writer thread whether both its points and its header were stored (at once,
  /// with false, when a different trip holds the identifier: nothing is written). A trip new to
  /// the list that the store did not take leaves the list again. The route's points must not
  /// change until `stored` is told: the write reads them as it runs.
  virtual void add(const trellium::RoutePtr& route, LocalStorage::Stored stored = {}) = 0;
  /// Whether the store holds `recorded` as a saved trip: a header of its identifier and at least
  /// as many points, its last point among them. A crash-recovery copy left beside the trip it was
  /// saved as is recognised so (none by default).
  virtual bool storesRecordedTrip(const trellium::Route& recorded) const {
    (void)recorded;
    return false;
  }
  /// Stores a listed route again (a rename).
  virtual void update(const trellium::RoutePtr& route) = 0;
  /// Whether the store can take a change of the saved trips (a rename, a deletion): not while it
  /// can only be read (read-only media).
  virtual bool canChangeRoutes() const = 0;
  /// Deletes one listed route; an unlisted one is left alone. Refused, changing nothing, when
  /// the store cannot take it (canChangeRoutes()).
  virtual void remove(const trellium::RoutePtr& route) = 0;
  /// Deletes the listed ones among `routes`; refused as remove(route) is.
  virtual void remove(const std::vector<trellium::RoutePtr>& routes) = 0;
  /// Drops and deletes the listed routes that have tombstones.
  virtual void removeDeletedRoutes() = 0;
  /// The cached preview of a route identifier, if any.
  virtual PreviewImage previewImage(std::uint64_t routeID) const = 0;
  /// Renders and caches the route's preview when none is cached; main thread.
  virtual void ensurePreview(const trellium::RoutePtr& route) = 0;
  /// Decodes the routes' previews that are not decoded yet, after the caller's frame and off
  /// the main thread, so that cards about to be shown find them ready; main thread. A service
  /// that keeps no decoded previews has nothing to do ahead.
  virtual void decodePreviewsAhead(const std::vector<std::uint64_t>& routeIDs) {}
  /// Held weakly, until its last token ends or removeObserver(); an observer that is already
  /// listed keeps its one entry, which the returned token names too.
  [[nodiscard]] virtual platform::Subscription addObserver(
      const std::shared_ptr<SavedRoutesServiceObserver>& observer) = 0;
  /// Takes the observer out; nothing when it is not listed.
  virtual void removeObserver(const std::shared_ptr<SavedRoutesServiceObserver>& observer) = 0;
};

class SavedRoutesService final : public ISavedRoutesService,
                                 public std::enable_shared_from_this<SavedRoutesService> {
  struct Passkey {};

 public:
  /// `storage` is the saved-trip storage over `dbProvider`. Makes the preview folders.
  /// `background` runs the background removal (a global queue of default quality of service when
  /// empty); `mainLoop` receives what other threads hand back.
  static std::shared_ptr<SavedRoutesService> create(
      std::shared_ptr<LocalStorage> storage, std::shared_ptr<DatabaseProvider> dbProvider,
      std::shared_ptr<IRoutePreviewsHelper> previewsHelper,
      std::shared_ptr<ISavedRoutesAnalytics> analytics,
      std::shared_ptr<trellium::ILogWriter> logger, platform::RunLoop& mainLoop,
      platform::AsyncExecutor background = {});

  SavedRoutesService(Passkey, std::shared_ptr<LocalStorage> storage,
                     std::shared_ptr<DatabaseProvider> dbProvider,
                     std::shared_ptr<IRoutePreviewsHelper> previewsHelper,
                     std::shared_ptr<ISavedRoutesAnalytics> analytics,
                     std::shared_ptr<trellium::ILogWriter> logger, platform::RunLoop& mainLoop,
                     platform::AsyncExecutor background);

  const std::vector<trellium::RoutePtr>& routes() const override { return routes_; }
  void updateRoutes() override;
  void reloadRoutes() override;
  void add(const trellium::RoutePtr& route, LocalStorage::Stored stored = {}) override;
  void update(const trellium::RoutePtr& route) override;
  bool storesRecordedTrip(const trellium::Route& recorded) const override;
  bool canChangeRoutes() const override;
  void remove(const trellium::RoutePtr& route) override;
  void remove(const std::vector<trellium::RoutePtr>& routes) override;
  void removeDeletedRoutes() override;
  PreviewImage previewImage(std::uint64_t routeID) const override;
  void ensurePreview(const trellium::RoutePtr& route) override;
  void decodePreviewsAhead(const std::vector<std::uint64_t>& routeIDs) override;
  [[nodiscard]] platform::Subscription addObserver(
      const std::shared_ptr<SavedRoutesServiceObserver>& observer) override;
  void removeObserver(const std::shared_ptr<SavedRoutesServiceObserver>& observer) override;

  /// Queues the deletion of each route (very low priority). Runs on the background executor.
  void performBackgroundRemoving(const std::vector<trellium::RoutePtr>& routes);
  /// Follows the store's remote-change notices (kPersistentStoreRemoteChangeNotification, posted
  /// by the mirror on its thread after each imported page): once the store has loaded, the list
  /// is read again on the main thread and every observer hears savedRoutesDidMerge().
  void observeRemoteChanges(platform::NotificationCenter& center);

  /// The previews in memory, for measuring what they hold.
  const RoutePreviewCache& previewCache() const { return previews_; }

  /// The decoded previews' pixels kept at once: 32 phone previews of 1.5 MB, for the cards
  /// that exist (two screens), the screen decoded ahead and about three screens scrolled back,
  /// so that scrolling back a little decodes nothing. Decoding all of a thousand trips held
  /// 1.5 GB, and keeping their PNG bytes 134 MB.
  static constexpr std::size_t kDecodedPreviewBytes = 48u << 20;

 private:
  /// updateRoutes() without telling anyone; answers whether the list changed.
  bool rereadRoutes();
  void mergeRemoteChanges();
  /// `fetched` with the entries of `listed` whose header write has not run yet, as listed.
  std::vector<trellium::RoutePtr> withUnsavedEntries(std::vector<trellium::RoutePtr> fetched,
                                                     const std::vector<trellium::RoutePtr>& listed);
  void headerWritten(std::uint64_t routeID);
  /// Takes `entry`, listed by an add() the store did not take, off the list, if it is still
  /// listed.
  void unlistUntaken(const trellium::RoutePtr& entry);
  // Drops from `previews`, and deletes the files of, the trips that are not listed.
  void removeUnlistedPreviews(RoutePreviews& previews);
  void storeHeader(const trellium::RoutePtr& route, LocalStorage::Stored stored = {});
  /// Whether a change (`what`: "rename", "delete") can go ahead; logs the refusal when it cannot.
  bool admitsChange(std::string_view what) const;
  /// The store's tombstones (none when it cannot be read).
  std::vector<std::uint64_t> deletedIdentifiers() const;
  // Takes the entries whose identifier is among `identifiers` out of `routes_` (the rest stay
  // newest first) and gives them back.
  std::vector<trellium::RoutePtr> takeRoutes(const std::vector<std::uint64_t>& identifiers);
  void startBackgroundRemoving(std::vector<trellium::RoutePtr> routes);
  void deleteRoute(const trellium::RoutePtr& route);
  // The end of one deletion, on the write queue's thread.
  void didDeleteRoute(const trellium::RoutePtr& route);
  /// Renders the route's preview; the service caches it when it comes back (main thread).
  void renderPreview(const trellium::RoutePtr& route);
  /// Renders the previews of the trips that arrived without one as soon as the store holds all
  /// of their points (a trip's points follow its header over several pages).
  void drawArrivedPreviews();
  /// The stored points `predicate` matches (none when they cannot be counted).
  std::optional<std::size_t> storedPointsMatching(platform::Predicate predicate) const;
  /// The points the store holds of a trip (none when they cannot be counted).
  std::optional<std::size_t> storedPointCount(std::uint64_t routeID) const;
  void didRenderPreview(StoredPreviewResult result, const trellium::RoutePtr& route);
  // Reads and decodes the tickets' previews on the background executor, each handed back to
  // the cache on the main thread as it is done.
  void decodeInBackground(std::vector<RoutePreviewCache::Ticket> tickets);
  void updateStatistics();
  void log(trellium::LogPriority priority, std::string_view message) const;

  std::shared_ptr<LocalStorage> storage_;
  std::shared_ptr<DatabaseProvider> dbProvider_;
  std::shared_ptr<IRoutePreviewsHelper> previewsHelper_;
  std::shared_ptr<ISavedRoutesAnalytics> analytics_;
  std::shared_ptr<trellium::ILogWriter> logger_;
  platform::RunLoop& mainLoop_;
  platform::AsyncExecutor background_;
  // Decoding on demand changes what is held, never what previewImage() answers.
  mutable RoutePreviewCache previews_;             // by route identifier text
  std::unordered_set<std::string> decodingAhead_;  // by route identifier text
  std::vector<trellium::RoutePtr> routes_;         // header-only, newest first
  platform::ObserverList<SavedRoutesServiceObserver> observers_;
  bool fetchFailureLogged_ = false;                        // until the next read that succeeds
  std::unordered_map<std::uint64_t, int> unsavedHeaders_;  // header writes queued, not yet run
  // Trips removed here whose deletion has not reached the store yet: a re-read meanwhile still
  // finds them there, and must not list them again.
  std::unordered_set<std::uint64_t> removing_;
  platform::ObserverToken remoteChanges_;
  bool listed_ = false;  // the list was read from the store once: a trip new to it then arrived
  // Trips that arrived through the mirror and have no preview yet.
  std::unordered_set<std::uint64_t> awaitingPreviews_;
  // Set while a re-read for remote changes waits on the main loop; pages arriving meanwhile
  // need no other.
  std::shared_ptr<std::atomic<bool>> mergeQueued_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace korvane
