#include "app/storage/saved_routes_service.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "app/storage/point_repository.hpp"
#include "platform/foundation/main_thread.hpp"
#include "platform/store/predicate.hpp"
#include "tests/app/storage/saved_routes_fakes.hpp"
#include "tests/app/storage/storage_test_support.hpp"

namespace korvane {
namespace {

using storage_test::point;
using trellium::RoutePtr;

class EventObserver final : public SavedRoutesServiceObserver {
 public:
  EventObserver(std::string name, std::vector<std::string>& events)
      : name_(std::move(name)), events_(events) {}
  void savedRoutesDidAdd(const RoutePtr& route) override {
    events_.push_back(name_ + ":add " + std::to_string(route->locationPointsArray().size()));
  }
  void savedRoutesDidUpdate(const RoutePtr& route) override {
    events_.push_back(name_ + ":update " + route->name());
  }
  void savedRoutesDidRemove() override { events_.push_back(name_ + ":remove"); }
  void savedRoutesDidRenderPreview(const RoutePtr& route) override {
    events_.push_back(name_ + ":preview " + std::to_string(route->routeID()));
  }
  platform::Subscription subscription;  // ends with the observer

 private:
  std::string name_;
  std::vector<std::string>& events_;
};

std::vector<std::uint64_t> ids(const std::vector<RoutePtr>& routes) {
  std::vector<std::uint64_t> result;
  for (const auto& r : routes) result.push_back(r->routeID());
  return result;
}

/// A trip of `count` points starting at `start`.
RoutePtr trip(double creationTime, int count, double start = 0) {
  std::vector<trellium::LocationPointPtr> points;
  for (int i = 0; i < count; ++i) points.push_back(point(creationTime + start + i));
  return storage_test::route(creationTime, points);
}

class SavedRoutesServiceTest : public storage_test::StoreFixture {
 protected:
  SavedRoutesServiceTest() {
    loadSynchronously();
    service = makeService();
  }

  std::shared_ptr<SavedRoutesService> makeService() {
    return SavedRoutesService::create(savedStorage, provider, previews, analytics, logger,
                                      env.runLoop(), background.executor());
  }
  std::shared_ptr<EventObserver> observe(SavedRoutesService& s, std::string name) {
    auto observer = std::make_shared<EventObserver>(std::move(name), events);
    observer->subscription = s.addObserver(observer);
    return observer;
  }
  /// Stored points of a saved trip, read after drain().
  std::size_t storedPoints(std::uint64_t id) {
    auto stored = savedStorage->route(id, WithPoints::yes);
    return stored ? stored->locationPointsArray().size() : 0;
  }
  std::vector<std::uint64_t> tombstones() {
    return savedStorage->deletedIdentifiers().value_or(std::vector<std::uint64_t>{});
  }
  /// Answers a render as the helper does: a rendered image comes with its PNG bytes.
  void answerRender(std::size_t index, RoutePreviewResult result) {
    StoredPreviewResult stored = RoutePreviewError{};
    if (!result.ok()) stored = result.error();
    if (result.ok() && *result) stored = StoredPreview{*result, (*result)->encodePNG()};
    previews->renders.at(index).completion(std::move(stored));
  }

  std::shared_ptr<FakePreviews> previews = std::make_shared<FakePreviews>();
  std::shared_ptr<FakeAnalytics> analytics = std::make_shared<FakeAnalytics>();
  storage_test::HeldWork background;
  std::vector<std::string> events;
  std::shared_ptr<SavedRoutesService> service;
};

TEST_F(SavedRoutesServiceTest, MakesThePreviewFoldersWhenCreated) {
  EXPECT_EQ(previews->folderCalls, 1);
}

TEST_F(SavedRoutesServiceTest, NewTripsAreListedFirstAndStored) {
  auto observer = observe(*service, "o");
  auto older = trip(1000, 3);
  older->setName("Older");
  auto newer = trip(2000, 2);
  service->add(older);
  service->add(newer);

  // Listed at once, newest first, as header-only copies of the trips.
  EXPECT_EQ(ids(service->routes()), (std::vector<std::uint64_t>{2000, 1000}));
  const RoutePtr& listed = service->routes()[1];
  EXPECT_NE(listed, older);
  EXPECT_TRUE(listed->locationPointsArray().empty());
  EXPECT_EQ(listed->name(), "Older");
  EXPECT_EQ(listed->additionalInfo(), older->additionalInfo());
  EXPECT_EQ(listed->timeInfo()->allTime, older->timeInfo()->allTime);
  EXPECT_EQ(events, (std::vector<std::string>{"o:add 3", "o:add 2"}));
  ASSERT_EQ(previews->renders.size(), 2u);
  EXPECT_EQ(previews->renders[0].route, older);
  // The statistics describe what is listed.
  ASSERT_EQ(analytics->statistics.size(), 2u);
  EXPECT_EQ(analytics->statistics.back().tripsCount, 2);
  EXPECT_EQ(analytics->statistics.back(),
            trellium::StatisticsCalculator::calculate(service->routes()));

  drain();
  EXPECT_EQ(ids(savedStorage->allRoutes()), (std::vector<std::uint64_t>{2000, 1000}));
  EXPECT_EQ(storedPoints(1000), 3u);
  EXPECT_EQ(storedPoints(2000), 2u);
  EXPECT_EQ(savedStorage->extendedRoute(1000, WithPoints::no)->pointsCount(), 3);
}

/// The saved-trip storage with reads that can be made to fail, and trip writes the store can be
/// made to refuse (nothing written, the outcome false); everything else is the real one.
class FailingStorage final : public LocalStorage {
 public:
  explicit FailingStorage(std::shared_ptr<LocalStorage> real) : real_(std::move(real)) {}
  bool failReads = false;
  bool refuseWrites = false;
  std::optional<std::vector<RoutePtr>> fetchAllRoutes() override {
    if (failReads) return std::nullopt;
    return real_->fetchAllRoutes();
  }
  std::optional<std::vector<std::uint64_t>> deletedIdentifiers() override {
    return real_->deletedIdentifiers();
  }
  void saveRoute(const trellium::Route& route, Stored stored) override {
    if (!refuseWrites) return real_->saveRoute(route, std::move(stored));
    if (stored) stored(false);
  }
  void savePoints(const std::vector<trellium::LocationPointPtr>& points, std::uint64_t id,
                  Stored stored) override {
    real_->savePoints(points, id, std::move(stored));
  }
  void replacePoints(SharedPoints points, std::uint64_t id, Stored stored) override {
    if (!refuseWrites) return real_->replacePoints(std::move(points), id, std::move(stored));
    if (stored) stored(false);
  }
  void updateLastPoint(const trellium::LocationPoint& point, std::uint64_t id) override {
    real_->updateLastPoint(point, id);
  }
  void saveTogether(const std::function<void()>& writes) override { real_->saveTogether(writes); }
  void addTombstones(const std::vector<std::uint64_t>& ids) override { real_->addTombstones(ids); }
  void deleteRoute(std::uint64_t id, std::function<void()> completion) override {
    real_->deleteRoute(id, std::move(completion));
  }
  void deleteRouteLeavingTombstone(std::uint64_t id, std::function<void()> completion) override {
    real_->deleteRouteLeavingTombstone(id, std::move(completion));
  }
  std::optional<trellium::ExtendedRoute> extendedRoute(std::uint64_t id,
                                                       WithPoints withPoints) override {
    return real_->extendedRoute(id, withPoints);
  }

 private:
  std::shared_ptr<LocalStorage> real_;
};

TEST_F(SavedRoutesServiceTest, AFailedReadKeepsTheListAndIsLoggedOnce) {
  auto storage = std::make_shared<FailingStorage>(savedStorage);
  auto unreadable = SavedRoutesService::create(storage, provider, previews, analytics, logger,
                                               env.runLoop(), background.executor());
  unreadable->add(trip(1000, 3));
  unreadable->add(trip(2000, 2));
  drain();
  storage->failReads = true;
  unreadable->updateRoutes();
  unreadable->updateRoutes();
  EXPECT_EQ(ids(unreadable->routes()), (std::vector<std::uint64_t>{2000, 1000}));
  EXPECT_EQ(logger->count("could not read the saved trips"), 1u);
  // A read that works again replaces the list with what the store holds.
  storage->failReads = false;
  savedStorage->saveRoute(*trip(3000, 1));
  drain();
  unreadable->updateRoutes();
  EXPECT_EQ(ids(unreadable->routes()), (std::vector<std::uint64_t>{3000, 2000, 1000}));
}

TEST_F(SavedRoutesServiceTest, ATripTheStoreDidNotTakeIsNotListed) {
  auto storage = std::make_shared<FailingStorage>(savedStorage);
  auto failing = SavedRoutesService::create(storage, provider, previews, analytics, logger,
                                            env.runLoop(), background.executor());
  int merges = 0;
  auto listener = std::make_shared<SavedRoutesMergeListener>([&] { ++merges; });
  platform::Subscription subscription = failing->addObserver(listener);
  failing->add(trip(1000, 3));
  drain();
  ASSERT_EQ(ids(failing->routes()), std::vector<std::uint64_t>{1000});

  struct Case {
    const char* what;
    RoutePtr route;
    std::vector<std::uint64_t> listed;  // once the store answered
  };
  const Case cases[] = {
      // Listed at once, as every add is, and gone when the store refuses it.
      {"a new trip", trip(2000, 2), {1000}},
      {"a new trip without points", trip(3000, 0), {1000}},
      // The store still holds the trip as it was saved before: it stays listed.
      {"a listed trip handed in again", trip(1000, 5), {1000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    merges = 0;
    std::optional<bool> outcome;
    storage->refuseWrites = true;
    failing->add(c.route, [&outcome](bool stored) { outcome = stored; });
    const auto listedAtOnce = ids(failing->routes());
    EXPECT_NE(std::find(listedAtOnce.begin(), listedAtOnce.end(), c.route->routeID()),
              listedAtOnce.end())
        << "the list leads";
    drain();
    EXPECT_EQ(outcome, false);
    EXPECT_EQ(ids(failing->routes()), c.listed);
    EXPECT_EQ(merges, c.route->routeID() == 1000 ? 0 : 1) << "observers hear the list changed";
    EXPECT_EQ(analytics->statistics.back(),
              trellium::StatisticsCalculator::calculate(failing->routes()));
  }

  // Stored later, the trip is listed again and stays.
  storage->refuseWrites = false;
  failing->add(trip(2000, 2));
  drain();
  EXPECT_EQ(ids(failing->routes()), (std::vector<std::uint64_t>{2000, 1000}));
  EXPECT_EQ(storedPoints(2000), 2u);
}

TEST_F(SavedRoutesServiceTest, AddingAListedTripReplacesItInPlace) {
  service->add(trip(1000, 3));
  service->add(trip(2000, 2));
  auto again = trip(1000, 5);
  again->setName("Renamed");
  service->add(again);

  EXPECT_EQ(ids(service->routes()), (std::vector<std::uint64_t>{2000, 1000}));
  EXPECT_EQ(service->routes()[1]->name(), "Renamed");
  EXPECT_EQ(previews->renders.size(), 2u);  // no new preview
  drain();
  EXPECT_EQ(savedStorage->allRoutes().size(), 2u);
  EXPECT_EQ(storedPoints(1000), 5u);  // replaced, not 3 + 5
  EXPECT_EQ(savedStorage->route(1000, WithPoints::no)->name(), "Renamed");
}

TEST_F(SavedRoutesServiceTest, ATripHandedInWithoutPointsKeepsItsStoredPoints) {
  service->add(trip(1000, 3));
  drain();
  auto headerOnly = trip(1000, 0);
  headerOnly->setName("Header only");
  service->add(headerOnly);
  drain();
  EXPECT_EQ(storedPoints(1000), 3u);
  EXPECT_EQ(savedStorage->route(1000, WithPoints::no)->name(), "Header only");
}

TEST_F(SavedRoutesServiceTest, ATripHandedInAgainAfterACrashKeepsItsPointsOnce) {
  // The trip was saved, then the process died before its crash copy was deleted: the next launch
  // recovers it and, when the user ends it, hands the same trip in again.
  service->add(trip(1000, 4));
  drain();
  service.reset();
  service = makeService();
  service->updateRoutes();
  service->add(trip(1000, 4));
  drain();
  EXPECT_EQ(storedPoints(1000), 4u);
  EXPECT_EQ(storage_test::sqlite3Cli(storeFile(), "SELECT count(*) FROM RoutePoint"), "4\n");
}

TEST_F(SavedRoutesServiceTest, UpdateStoresTheNewNameAndTellsObservers) {
  auto route = trip(1000, 2);
  service->add(route);
  auto observer = observe(*service, "o");
  route->setName("Commute");
  service->update(route);
  EXPECT_EQ(events, std::vector<std::string>{"o:update Commute"});
  EXPECT_EQ(service->routes()[0]->name(), "Commute");
  drain();
  EXPECT_EQ(savedStorage->route(1000, WithPoints::no)->name(), "Commute");
}

TEST_F(SavedRoutesServiceTest, RemovingAnUnlistedTripDoesNothing) {
  service->add(trip(1000, 2));
  drain();
  auto observer = observe(*service, "o");
  const auto statisticsBefore = analytics->statistics.size();
  service->remove(trip(3000, 1));
  EXPECT_TRUE(background.work.empty());
  drain();
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(tombstones().empty());
  EXPECT_EQ(analytics->statistics.size(), statisticsBefore);
  EXPECT_EQ(ids(service->routes()), std::vector<std::uint64_t>{1000});
}

TEST_F(SavedRoutesServiceTest, RemovingSeveralNoneOfThemListedStillTellsObserversAndStatistics) {
  service->add(trip(1000, 2));
  drain();
  auto observer = observe(*service, "o");
  const auto statisticsBefore = analytics->statistics.size();
  service->remove(std::vector<RoutePtr>{trip(4000, 1), trip(5000, 1)});
  EXPECT_EQ(events, std::vector<std::string>{"o:remove"});
  ASSERT_EQ(analytics->statistics.size(), statisticsBefore + 1);
  EXPECT_EQ(analytics->statistics.back().tripsCount, 1);
  // Nothing is tombstoned or deleted.
  EXPECT_TRUE(background.work.empty());
  drain();
  EXPECT_TRUE(tombstones().empty());
  EXPECT_EQ(ids(service->routes()), std::vector<std::uint64_t>{1000});
  EXPECT_EQ(ids(savedStorage->allRoutes()), std::vector<std::uint64_t>{1000});
}

TEST_F(SavedRoutesServiceTest, RemovingATripDeletesItsDataPreviewAndCachedImage) {
  auto kept = trip(1000, 2);
  auto removed = trip(2000, 3);
  service->add(kept);
  service->add(removed);
  answerRender(1, platform::Image::blank(4, 4));
  ASSERT_NE(service->previewImage(2000), nullptr);
  auto observer = observe(*service, "o");

  service->remove(removed);
  EXPECT_EQ(ids(service->routes()), std::vector<std::uint64_t>{1000});
  EXPECT_EQ(events, std::vector<std::string>{"o:remove"});
  EXPECT_EQ(analytics->statistics.back().tripsCount, 1);
  EXPECT_EQ(analytics->statistics.back(),
            trellium::StatisticsCalculator::calculate(service->routes()));

  drain();  // the deletion ran on the write queue and handed its end to the main thread
  EXPECT_EQ(previews->deletedIDs(), std::vector<std::uint64_t>{2000});
  EXPECT_EQ(service->previewImage(2000), nullptr);
  EXPECT_EQ(analytics->deleted, std::vector<std::uint64_t>{2000});
  EXPECT_EQ(analytics->deletedOnMainThread, std::vector<bool>{true});
  EXPECT_EQ(ids(savedStorage->allRoutes()), std::vector<std::uint64_t>{1000});
  EXPECT_EQ(storedPoints(2000), 0u);
  EXPECT_EQ(storedPoints(1000), 2u);
  EXPECT_TRUE(tombstones().empty());  // removed together with the trip
}

TEST_F(SavedRoutesServiceTest, RemovingSeveralTripsKeepsTheOthersNewestFirst) {
  for (double t : {1000.0, 2000.0, 3000.0, 4000.0}) service->add(trip(t, 2));
  auto observer = observe(*service, "o");
  // 3000 and 1000 are listed; 9000 is not and is neither tombstoned nor deleted.
  service->remove(std::vector<RoutePtr>{service->routes()[1], service->routes()[3], trip(9000, 1)});
  EXPECT_EQ(ids(service->routes()), (std::vector<std::uint64_t>{4000, 2000}));
  EXPECT_EQ(events, std::vector<std::string>{"o:remove"});
  EXPECT_EQ(analytics->statistics.back().tripsCount, 2);

  drain();  // tombstones first; the deletions wait for the background removal
  auto stones = tombstones();
  std::sort(stones.begin(), stones.end());
  EXPECT_EQ(stones, (std::vector<std::uint64_t>{1000, 3000}));
  EXPECT_EQ(savedStorage->allRoutes().size(), 4u);

  ASSERT_EQ(background.work.size(), 1u);
  background.runAll();
  drain();
  EXPECT_EQ(ids(savedStorage->allRoutes()), (std::vector<std::uint64_t>{4000, 2000}));
  EXPECT_TRUE(tombstones().empty());
  auto deleted = analytics->deleted;
  std::sort(deleted.begin(), deleted.end());
  EXPECT_EQ(deleted, (std::vector<std::uint64_t>{1000, 3000}));
  EXPECT_EQ(logger->count("Started async removing routes in background"), 1u);
  EXPECT_EQ(logger->count("Finished async removing routes in background"), 1u);
}

TEST_F(SavedRoutesServiceTest, TombstonedTripsAreDroppedFromTheListAndTheStore) {
  for (double t : {1000.0, 2000.0, 3000.0}) service->add(trip(t, 2));
  drain();

  // Without tombstones nothing is deleted.
  service->updateRoutes();
  EXPECT_EQ(service->routes().size(), 3u);
  EXPECT_TRUE(background.work.empty());

  // Another device deleted two trips (and one that was never here).
  savedStorage->addTombstones({1000, 3000, 7000});
  drain();
  auto observer = observe(*service, "o");
  service->updateRoutes();
  EXPECT_EQ(ids(service->routes()), std::vector<std::uint64_t>{2000});
  EXPECT_TRUE(events.empty());  // observers are not told of a merge
  background.runAll();
  drain();
  EXPECT_EQ(ids(savedStorage->allRoutes()), std::vector<std::uint64_t>{2000});
  EXPECT_EQ(storedPoints(1000), 0u);
  EXPECT_EQ(tombstones(), std::vector<std::uint64_t>{7000});  // its trip is not listed: it stays
}

TEST_F(SavedRoutesServiceTest, RenderedPreviewsAreCachedAndFailuresAreNot) {
  auto observer = observe(*service, "o");
  service->add(trip(1000, 2));
  service->add(trip(2000, 2));
  events.clear();
  answerRender(0, RoutePreviewError{"no map"});
  answerRender(1, platform::Image::blank(2, 2));
  EXPECT_EQ(service->previewImage(1000), nullptr);
  EXPECT_NE(service->previewImage(2000), nullptr);
  EXPECT_EQ(events, std::vector<std::string>{"o:preview 2000"});
}

TEST_F(SavedRoutesServiceTest, ReloadReplacesTheCacheOnTheMainThread) {
  service->add(trip(1000, 2));
  drain();
  service->reloadRoutes();
  ASSERT_TRUE(previews->loadCompletion);
  // The previews answer on a background thread; the cache changes only on the main thread.
  previews->files = {{"1000", platform::Image::blank(3, 3)->encodePNG()}};
  std::thread loader([this] { previews->loadCompletion(previews->files); });
  loader.join();
  EXPECT_EQ(service->previewImage(1000), nullptr);
  env.runUntilIdle();
  ASSERT_NE(service->previewImage(1000), nullptr);
  EXPECT_EQ(service->previewImage(1000)->pixelWidth(), 3);
  EXPECT_EQ(ids(service->routes()), std::vector<std::uint64_t>{1000});
}

TEST_F(SavedRoutesServiceTest, PreviewsAreReadAndDecodedWhenShownWithinTheByteBudget) {
  service->add(trip(1000, 2));
  answerRender(0, platform::Image::blank(2, 2));
  const PreviewImage rendered = service->previewImage(1000);
  ASSERT_NE(rendered, nullptr);
  EXPECT_EQ(previews->decodes, 0);  // the rendered picture is used as is

  // A reload keeps no bytes; each picture is read and decoded when first asked for, then
  // reused.
  std::map<std::string, std::string> loaded;
  for (int id = 1; id <= 40; ++id) {
    loaded[std::to_string(id)] = platform::Image::blank(id, 1)->encodePNG();
    savedStorage->saveRoute(*trip(id, 0));  // a preview is kept for a stored trip only
  }
  loaded["1000"] = platform::Image::blank(2, 2)->encodePNG();
  drain();  // the reload reads the store as it stands: the trip's write first
  previews->files = loaded;
  service->reloadRoutes();
  previews->loadCompletion(loaded);
  env.runUntilIdle();
  ASSERT_EQ(service->routes().size(), 41u);
  EXPECT_EQ(service->previewImage(1000), rendered);  // same bytes: nothing decoded again
  EXPECT_EQ(previews->decodes, 0);
  EXPECT_EQ(service->previewImage(7)->pixelWidth(), 7);
  EXPECT_EQ(service->previewImage(7), service->previewImage(7));
  EXPECT_EQ(previews->decodes, 1);

  // Showing every one keeps them decoded while they fit the budget.
  for (int id = 1; id <= 40; ++id) ASSERT_EQ(service->previewImage(id)->pixelWidth(), id);
  EXPECT_EQ(service->previewCache().decodedCount(), 41u);
  EXPECT_EQ(previews->decodes, 40);
  EXPECT_EQ(service->previewCache().byteBudget(), SavedRoutesService::kDecodedPreviewBytes);
  EXPECT_LT(service->previewCache().residentBytes(), 64u * 1024);

  // A removed trip's preview is gone with it.
  service->remove(service->routes().at(0));
  drain();
  EXPECT_EQ(service->previewImage(1000), nullptr);
}

// Decoding ahead waits for the caller's frame, then works on the background executor; each
// image reaches the cache on the main loop, a trip removed meanwhile excepted, and a preview
// already decoded or asked for is not decoded twice.
TEST_F(SavedRoutesServiceTest, PreviewsDecodedAheadWaitForTheFrameAndRunInTheBackground) {
  RoutePreviews loaded;
  for (int id = 1; id <= 3; ++id) {
    loaded[std::to_string(id)] = platform::Image::blank(id, 1)->encodePNG();
    savedStorage->saveRoute(*trip(id, 0));
  }
  drain();
  previews->files = loaded;
  service->reloadRoutes();
  previews->loadCompletion(loaded);
  env.runUntilIdle();
  ASSERT_EQ(service->routes().size(), 3u);
  ASSERT_EQ(service->previewImage(1)->pixelWidth(), 1);
  ASSERT_EQ(previews->decodes, 1);

  service->decodePreviewsAhead({1, 2, 3});
  service->decodePreviewsAhead({2, 3});  // already asked for
  EXPECT_EQ(previews->decodes, 1);       // not in the frame that asked
  env.runUntilIdle();
  EXPECT_EQ(previews->decodes, 1);            // nor on the main loop
  service->remove(service->routes().back());  // trip 1, the oldest
  drain();
  ASSERT_EQ(background.work.size(), 1u);
  background.runAll();
  EXPECT_EQ(previews->decodes, 3);                        // trips 2 and 3, once each
  EXPECT_EQ(service->previewCache().decodedCount(), 0u);  // not yet on the main thread
  env.runUntilIdle();
  EXPECT_EQ(service->previewCache().decodedCount(), 2u);
  EXPECT_EQ(service->previewImage(2)->pixelWidth(), 2);
  EXPECT_EQ(service->previewImage(3)->pixelWidth(), 3);
  EXPECT_EQ(service->previewImage(1), nullptr);
  EXPECT_EQ(previews->decodes, 3);
}

TEST_F(SavedRoutesServiceTest, ObserversAreToldOnceEachInOrderAndNeverAfterTheyAreGone) {
  auto a = observe(*service, "a");
  auto b = observe(*service, "b");
  auto d = observe(*service, "d");
  platform::Subscription again = service->addObserver(a);  // listed already: the same entry
  service->add(trip(1000, 1));
  EXPECT_EQ(events, (std::vector<std::string>{"a:add 1", "b:add 1", "d:add 1"}));
  events.clear();
  b.reset();
  a->subscription.cancel();
  again.cancel();  // the last token of a's entry
  service->removeObserver(d);
  service->removeObserver(d);  // absent: nothing
  auto c = observe(*service, "c");
  service->remove(service->routes()[0]);
  EXPECT_EQ(events, std::vector<std::string>{"c:remove"});
}

TEST_F(SavedRoutesServiceTest, ADeletionOutlivingTheServiceStillRemovesThePreview) {
  service->add(trip(1000, 2));
  service->remove(service->routes()[0]);
  service.reset();
  drain();
  EXPECT_EQ(previews->deletedIDs(), std::vector<std::uint64_t>{1000});
  EXPECT_TRUE(analytics->deleted.empty());
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// Re-reading the list against a store that others change: the mirror deletes rows behind the
// service's back, and a header the service queued may not be written yet.
class SavedRoutesRereadTest : public SavedRoutesServiceTest {
 protected:
  SavedRoutesRereadTest() { mergesSubscription = service->addObserver(merges); }

  /// Deletes a trip's header and points as the mirror applies another install's deletion: in
  /// the store only, with no tombstone and nothing told to the service.
  void deleteBehindTheServicesBack(std::uint64_t id) {
    auto p = provider;
    provider->enqueue(platform::QueuePriority::normal, [p, id](platform::ManagedObjectContext& c) {
      for (const char* entity : {"RouteInfo", "RoutePoint"}) {
        const char* key = std::string_view(entity) == "RouteInfo" ? "identifier" : "routeInfo";
        p->deleteObjects(entity, platform::Predicate::equal(key, platform::Value::unsigned64(id)),
                         c, nullptr);
      }
    });
    drain();
  }

  int merged = 0;
  std::shared_ptr<SavedRoutesMergeListener> merges =
      std::make_shared<SavedRoutesMergeListener>([this] { ++merged; });
  platform::Subscription mergesSubscription;
};

TEST_F(SavedRoutesRereadTest, ATripGoneFromTheStoreLeavesAsALocalRemovalDoes) {
  service->add(trip(1000, 2));
  service->add(trip(2000, 3));
  answerRender(1, platform::Image::blank(4, 4));
  drain();
  ASSERT_NE(service->previewImage(2000), nullptr);
  service->updateRoutes();
  EXPECT_EQ(merged, 0);  // nothing changed, nobody told

  deleteBehindTheServicesBack(2000);
  service->updateRoutes();
  EXPECT_EQ(ids(service->routes()), std::vector<std::uint64_t>{1000});
  EXPECT_EQ(merged, 1);
  EXPECT_EQ(analytics->statistics.back().tripsCount, 1);
  background.runAll();
  drain();
  EXPECT_EQ(previews->deletedIDs(), std::vector<std::uint64_t>{2000});
  EXPECT_EQ(service->previewImage(2000), nullptr);
  EXPECT_EQ(analytics->deleted, std::vector<std::uint64_t>{2000});
  EXPECT_EQ(storedPoints(1000), 2u);

  service->updateRoutes();  // gone once: no second deletion
  background.runAll();
  drain();
  EXPECT_EQ(previews->deletedIDs(), std::vector<std::uint64_t>{2000});
  EXPECT_EQ(merged, 1);
}

// The trip log re-reads the store the moment a trip was added, while its header still waits
// behind another write: the read waits for it, so the trip stays listed and nothing is deleted.
TEST_F(SavedRoutesRereadTest, ATripWhoseHeaderIsNotWrittenYetStaysListed) {
  storage_test::QueueHold hold(*provider);
  logger->whenWritten("A read waits for the writes queued before it", [&] { hold.release(); });
  service->add(trip(1000, 2));
  service->updateRoutes();
  EXPECT_EQ(ids(service->routes()), std::vector<std::uint64_t>{1000});
  EXPECT_TRUE(background.work.empty());  // no deletion of a trip that is on its way
  hold.release();
  drain();
  service->updateRoutes();
  EXPECT_EQ(ids(service->routes()), std::vector<std::uint64_t>{1000});
  EXPECT_TRUE(background.work.empty());
  EXPECT_TRUE(previews->deletedIDs().empty());
  EXPECT_EQ(storedPoints(1000), 2u);
}

TEST_F(SavedRoutesRereadTest, ATripRemovedHereStaysOffTheListWhileItsDeletionIsQueued) {
  service->add(trip(1000, 2));
  service->add(trip(2000, 3));
  drain();
  // Holds the write queue, so the tombstone and the deletion wait behind this write, as when the
  // trip log re-reads the store the moment the saved-trip screen closes on a deleted trip: the
  // read waits for them.
  storage_test::QueueHold hold(*provider);
  logger->whenWritten("A read waits for the writes queued before it", [&] { hold.release(); });
  service->remove(service->routes().front());
  service->updateRoutes();
  EXPECT_EQ(ids(service->routes()), std::vector<std::uint64_t>{1000});
  hold.release();
  drain();
  background.runAll();
  drain();
  service->updateRoutes();
  EXPECT_EQ(ids(service->routes()), std::vector<std::uint64_t>{1000});
  EXPECT_EQ(previews->deletedIDs(), std::vector<std::uint64_t>{2000});
  EXPECT_EQ(storedPoints(2000), 0u);
  EXPECT_EQ(storedPoints(1000), 2u);
}

TEST_F(SavedRoutesRereadTest, TheMirrorsNoticesMergeTheListOnTheMainThreadOncePerBurst) {
  platform::NotificationCenter center;
  service->observeRemoteChanges(center);
  savedStorage->saveRoute(*trip(3000, 0));
  drain();
  std::thread mirror([&] {
    for (int page = 0; page < 3; ++page) {
      center.post(platform::kPersistentStoreRemoteChangeNotification,
                  std::filesystem::path("TrackedRoutes.sqlite"));
    }
  });
  mirror.join();
  EXPECT_TRUE(service->routes().empty());  // nothing happens off the main thread
  env.runUntilIdle();
  EXPECT_EQ(ids(service->routes()), std::vector<std::uint64_t>{3000});
  EXPECT_EQ(merged, 1);
  // Told even when the headers stay the same: points of a listed trip may have come.
  center.post(platform::kPersistentStoreRemoteChangeNotification);
  env.runUntilIdle();
  EXPECT_EQ(merged, 2);
}

// A cloud push re-reads the list, and it may come between the mirror's page and its notice: the
// trip it lists first is an arrival all the same, whose preview is drawn once from all its points.
TEST_F(SavedRoutesRereadTest, ATripThatAPushListsFirstStillGetsItsPreviewOnce) {
  platform::NotificationCenter center;
  service->observeRemoteChanges(center);
  service->updateRoutes();
  makeService()->add(trip(3000, 3));  // written as the mirror writes another install's trip
  drain();
  const std::size_t rendersBefore = previews->renders.size();

  service->updateRoutes();  // the push
  EXPECT_EQ(ids(service->routes()), std::vector<std::uint64_t>{3000});
  center.post(platform::kPersistentStoreRemoteChangeNotification);  // the page's notice
  env.runUntilIdle();
  ASSERT_EQ(previews->renders.size(), rendersBefore + 1);
  const RoutePtr& drawn = previews->renders.back().route;
  EXPECT_EQ(drawn->routeID(), 3000u);
  EXPECT_EQ(drawn->locationPointsArray().size(), 3u);
}

TEST_F(SavedRoutesRereadTest, PreviewsOfTripsNotListedAtLaunchAreRemoved) {
  service->add(trip(1000, 2));
  drain();
  auto relaunched = makeService();
  relaunched->reloadRoutes();
  ASSERT_TRUE(previews->loadCompletion);
  previews->loadCompletion({{"1000", "png"}, {"2000", "png"}, {"not-a-trip", "png"}});
  env.runUntilIdle();
  background.runAll();
  EXPECT_EQ(previews->deletedIDs(), std::vector<std::uint64_t>{2000});
  EXPECT_EQ(relaunched->previewImage(2000), nullptr);
}

}  // namespace
}  // namespace korvane
