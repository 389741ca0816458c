#include "app/bridge/widget_service.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

#include "app/bridge/shared/app_group.hpp"
#include "app/bridge/shared/widget_kinds.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/foundation/url_text.hpp"
#include "tests/app/bridge/bridge_test_trips.hpp"
#include "tests/app/bridge/shared/bridge_test_support.hpp"
#include "tests/support/app/fake_route_recorder.hpp"
#include "tests/support/app/fake_saved_routes_service.hpp"
#include "tests/support/file_replacements.hpp"

namespace korvane {
namespace {

using bridge_test::listEntry;
using bridge_test::tripWithPoints;
using testing_support::FakeRouteRecorder;
using testing_support::FakeSavedRoutesService;
using Key = AppGroupStorageKey;

class WidgetServiceTest : public ::testing::Test {
 protected:
  // The service over a suite, a recording widget center and the trips in `stored_`.
  std::shared_ptr<WidgetService> makeService(
      platform::SystemVersion version = {17, 0},
      std::shared_ptr<platform::widgets::IWidgetCenter> center = nullptr) {
    return WidgetService::create(WidgetService::Dependencies{
        routes_, recorder_, km_.provider, storage_, center ? center : center_,
        [this](std::uint64_t id, WidgetService::PointsUse use) {
          pointReads_.emplace_back(id, std::move(use));
        },
        previews_, version, nullptr});
  }
  // Answers the reads of stored points asked for so far, as the store's writer thread would,
  // and hands what they made back to the main thread. A trip not stored has no points.
  void answerPointReads() {
    auto reads = std::move(pointReads_);
    pointReads_.clear();
    for (auto& [id, use] : reads) {
      const auto found = stored_.find(id);
      use(found == stored_.end() ? std::vector<trellium::LocationPointPtr>{}
                                 : found->second->locationPointsArray());
    }
    environment_.runUntilIdle();
  }
  // Saves a trip of `count` points: stored with its points, listed first without them.
  trellium::RoutePtr save(double creationTime, int count = 20, double allTime = 307) {
    trellium::RoutePtr trip = tripWithPoints(creationTime, count, 10, allTime);
    stored_[trip->routeID()] = trip;
    routes_->list.insert(routes_->list.begin(), listEntry(*trip));
    return trip;
  }
  std::vector<std::string> reloadsOf(std::string_view suffix) const {
    std::vector<std::string> found;
    for (const auto& kind : center_->kinds) {
      if (kind == widgetKind(suffix)) found.push_back(kind);
    }
    return found;
  }

  platform::testing::TaskEnvironment environment_;
  bridge_test::ScratchSuite scratch_;
  std::shared_ptr<AppGroupDefaultsStorage> storage_ = scratch_.storage();
  std::shared_ptr<bridge_test::RecordingWidgetCenter> center_ =
      std::make_shared<bridge_test::RecordingWidgetCenter>();
  std::shared_ptr<FakeSavedRoutesService> routes_ = std::make_shared<FakeSavedRoutesService>();
  std::shared_ptr<FakeRouteRecorder> recorder_ = std::make_shared<FakeRouteRecorder>();
  bridge_test::TestUnits km_ = bridge_test::makeUnits(trellium::Units::km);
  std::shared_ptr<RoutePreviewsHelper> previews_ = std::make_shared<RoutePreviewsHelper>(
      nullptr, nullptr,
      RoutePreviewsHelper::folders(scratch_.sandbox, std::string(kAppGroupIdentifier)),
      platform::Size{8, 4}, 1);
  std::map<std::uint64_t, trellium::RoutePtr> stored_;
  std::vector<std::pair<std::uint64_t, WidgetService::PointsUse>> pointReads_;  // unanswered
};

TEST_F(WidgetServiceTest, WithNoTripsTheWidgetsShowZeroAndNoLastTrip) {
  const auto service = makeService();
  service->update();
  EXPECT_EQ(storage_->statistics(), (WidgetStatisticsData{0, 0, {"0.0", "km"}}));
  EXPECT_EQ(storage_->widgetData(),
            (WidgetData{RouteManagerState::readyToRecord, "0.0km", "00:00"}));
  EXPECT_EQ(scratch_.text(Key::kLastTrip), "");  // nothing was stored, so nothing to clear
  EXPECT_TRUE(reloadsOf(kLastTripWidgetSuffix).empty());
}

TEST_F(WidgetServiceTest, TheNewestTripIsSentWithItsCurveAndItsPreview) {
  const trellium::RoutePtr older = save(800000000);
  const trellium::RoutePtr newest = save(800100000, 10000, 9999);
  // The preview exists privately only; the service copies it into the group's folder.
  previews_->createFoldersIfNeeded();
  const auto& folders = previews_->previewFolders();
  const std::string name = RoutePreviewsHelper::fileName(newest->routeID());
  ASSERT_TRUE(platform::files::writeAtomically(folders.privateFolder / name, "png"));

  const auto service = makeService();
  service->update();
  answerPointReads();

  const std::optional<Trip> trip = storage_->lastTrip();
  ASSERT_TRUE(trip);
  EXPECT_EQ(trip->name, newest->name());
  EXPECT_EQ(trip->timeSummary, "02:46:39");
  EXPECT_EQ(trip->imageURL, platform::fileURL(folders.sharedFolder / name));
  EXPECT_TRUE(platform::files::exists(folders.sharedFolder / name));
  EXPECT_EQ(trip->graphData.speedUnits, "km/h");
  ASSERT_FALSE(trip->graphData.points.empty());
  EXPECT_LE(trip->graphData.points.size(), WidgetRepository::kGraphEntries);
  EXPECT_TRUE(std::is_sorted(trip->graphData.points.begin(), trip->graphData.points.end(),
                             [](const auto& a, const auto& b) { return a.x < b.x; }));
  EXPECT_NEAR(trip->graphData.points.back().x, 9999.0 / 60, 0.1);  // minutes
  EXPECT_DOUBLE_EQ(trip->graphData.points.back().y, 36);           // 10 m/s in km/h
  EXPECT_EQ(storage_->statistics()->rides, 2);
}

TEST_F(WidgetServiceTest, RemovingTripsMovesTheLastTripOnAndFinallyClearsIt) {
  const trellium::RoutePtr older = save(800000000);
  save(800100000);
  const auto service = makeService();
  service->update();

  routes_->list.erase(routes_->list.begin());
  routes_->observers.forEach([](SavedRoutesServiceObserver& o) { o.savedRoutesDidRemove(); });
  EXPECT_EQ(storage_->lastTrip()->name, older->name());
  EXPECT_EQ(storage_->statistics()->rides, 1);

  routes_->list.clear();
  routes_->observers.forEach([](SavedRoutesServiceObserver& o) { o.savedRoutesDidRemove(); });
  EXPECT_EQ(scratch_.text(Key::kLastTrip), "null");
  EXPECT_EQ(reloadsOf(kLastTripWidgetSuffix).size(), 3u);
}

// Trips that come and go through the cloud mirror: the list is merged again from the store and
// the widgets follow at once, the newest trip with the points that arrived with it.
TEST_F(WidgetServiceTest, AMergedListReachesTheWidgetsWithTheNewestTripsPoints) {
  const trellium::RoutePtr mine = save(800000000);
  const auto service = makeService();
  service->update();
  ASSERT_EQ(storage_->lastTrip()->name, mine->name());

  const trellium::RoutePtr arrived = save(800100000, 600, 900);
  routes_->observers.forEach([](SavedRoutesServiceObserver& o) { o.savedRoutesDidMerge(); });
  answerPointReads();
  auto trip = storage_->lastTrip();
  ASSERT_TRUE(trip);
  EXPECT_EQ(trip->name, arrived->name());
  EXPECT_FALSE(trip->graphData.points.empty());
  EXPECT_NEAR(trip->graphData.points.back().x, 599.0 / 60, 0.1);
  EXPECT_EQ(storage_->statistics()->rides, 2);
  EXPECT_EQ(storage_->widgetData()->routeManagerState, RouteManagerState::readyToRecord);

  // Deleted on the other install: gone from the list, so from the widgets.
  routes_->list.erase(routes_->list.begin());
  stored_.erase(arrived->routeID());
  routes_->observers.forEach([](SavedRoutesServiceObserver& o) { o.savedRoutesDidMerge(); });
  EXPECT_EQ(storage_->lastTrip()->name, mine->name());
  EXPECT_EQ(storage_->statistics()->rides, 1);
}

TEST_F(WidgetServiceTest, OnlyTheNewestTripsRenameAndPreviewReachTheWidgets) {
  const trellium::RoutePtr older = save(800000000);
  save(800100000);
  const auto service = makeService();
  service->update();
  answerPointReads();
  const Trip before = *storage_->lastTrip();
  const std::size_t reloads = center_->kinds.size();

  routes_->list.back()->setName("Renamed older");
  routes_->observers.forEach([&](SavedRoutesServiceObserver& o) {
    o.savedRoutesDidUpdate(routes_->list.back());
    o.savedRoutesDidRenderPreview(routes_->list.back());
  });
  EXPECT_EQ(storage_->lastTrip(), before);
  EXPECT_EQ(center_->kinds.size(), reloads);

  routes_->list.front()->setName("Renamed newest");  // the store still has the old name
  routes_->observers.forEach(
      [&](SavedRoutesServiceObserver& o) { o.savedRoutesDidUpdate(routes_->list.front()); });
  Trip expected = before;
  expected.name = "Renamed newest";
  EXPECT_EQ(storage_->lastTrip(), expected);  // the curve is the kept one, not the entry's
  EXPECT_TRUE(pointReads_.empty()) << "a rename reads no points";

  routes_->observers.forEach(
      [&](SavedRoutesServiceObserver& o) { o.savedRoutesDidRenderPreview(routes_->list.front()); });
  EXPECT_EQ(center_->kinds.back(), widgetKind(kLastTripWidgetSuffix));
}

TEST_F(WidgetServiceTest, ATripWhosePointsHaveNotAllArrivedShowsItsHeadersFigures) {
  const trellium::RoutePtr trip = save(800000000, 20, 307);
  const auto service = makeService();
  service->update();
  answerPointReads();
  const Trip whole = *storage_->lastTrip();
  // As a trip from another install stands while its points arrive: the header whole, the
  // store holding its first 2 points so far.
  stored_[trip->routeID()] = tripWithPoints(800000000, 2, 10, 0);
  routes_->observers.forEach([](SavedRoutesServiceObserver& o) { o.savedRoutesDidMerge(); });
  answerPointReads();
  const auto shown = storage_->lastTrip();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->name, whole.name);
  EXPECT_EQ(shown->distance, whole.distance);
  EXPECT_EQ(shown->timeSummary, "00:05:07");
  EXPECT_NE(shown->graphData, whole.graphData);  // the curve of the points there are
}

TEST_F(WidgetServiceTest, ATripNotYetStoredIsSentAsItsListEntry) {
  const trellium::RoutePtr trip = tripWithPoints(800000000, 5);
  routes_->list.push_back(listEntry(*trip));
  const auto service = makeService();
  service->update();
  answerPointReads();
  EXPECT_EQ(storage_->lastTrip()->name, trip->name());
  EXPECT_TRUE(storage_->lastTrip()->graphData.points.empty());
}

TEST_F(WidgetServiceTest, SavingSendsTheStateThenTheNewTrip) {
  const auto service = makeService();
  service->update();
  const trellium::RoutePtr trip = save(800000000);
  routes_->observers.forEach([&](SavedRoutesServiceObserver& o) { o.savedRoutesDidAdd(trip); });
  EXPECT_EQ(storage_->statistics()->rides, 1);
  EXPECT_EQ(storage_->lastTrip()->name, trip->name());
  EXPECT_EQ(center_->kinds.back(), widgetKind(kLastTripWidgetSuffix));
}

// The curve is made once, from the points the recorder holds when the trip is saved, and kept
// in the last-trip payload: the next launch and a rename send it without reading a point.
TEST_F(WidgetServiceTest, ASavedTripsCurveReachesTheNextLaunchWithoutReadingItsPoints) {
  const trellium::RoutePtr trip = save(800000000, 5000, 4999);
  std::optional<Trip> sentAtSave;
  {
    const auto recording = makeService();
    routes_->observers.forEach([&](SavedRoutesServiceObserver& o) { o.savedRoutesDidAdd(trip); });
    sentAtSave = storage_->lastTrip();
  }
  ASSERT_TRUE(sentAtSave);
  ASSERT_FALSE(sentAtSave->graphData.points.empty());

  const auto launched = makeService();
  launched->update();
  routes_->list.front()->setName("Renamed");
  routes_->observers.forEach(
      [&](SavedRoutesServiceObserver& o) { o.savedRoutesDidUpdate(routes_->list.front()); });
  EXPECT_TRUE(pointReads_.empty());
  EXPECT_EQ(storage_->lastTrip()->graphData, sentAtSave->graphData);
  EXPECT_EQ(storage_->lastTrip()->name, "Renamed");
}

// A trip whose curve the payload does not keep (from the cloud; kept in another speed unit) is
// sent at once without a curve, which is made from the stored points off the main thread and
// sent when it comes back.
TEST_F(WidgetServiceTest, ACurveNotKeptIsMadeOffTheMainThreadAndSentWhenItComes) {
  save(800000000, 600, 599);
  const auto service = makeService();
  struct Row {
    const char* what;
    trellium::Units selected;
    const char* title;
  };
  const Row rows[] = {
      {"a trip from the cloud", trellium::Units::km, "km/h"},
      {"the speed unit changed", trellium::Units::miles, "mph"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    km_.settings->choose(row.selected);
    service->update();
    ASSERT_EQ(pointReads_.size(), 1u);
    EXPECT_TRUE(storage_->lastTrip()->graphData.isPending()) << "no unit: not a kept curve";
    answerPointReads();
    const GraphData curve = storage_->lastTrip()->graphData;
    EXPECT_EQ(curve.speedUnits, row.title);
    ASSERT_FALSE(curve.points.empty());
    EXPECT_NEAR(curve.points.back().x, 599.0 / 60, 0.1);
    EXPECT_DOUBLE_EQ(curve.points.back().y, 10 * trellium::unitFactors(row.selected).speed);
  }
}

// A launch that ended before its curve came leaves the trip without one; the next launch makes
// it again, while an empty curve that was made (a trip whose points give none) is kept.
TEST_F(WidgetServiceTest, ACurveThatNeverCameIsMadeAgainAndAnEmptyOneIsKept) {
  const trellium::RoutePtr trip = save(800000000, 600, 599);
  makeService()->update();
  pointReads_.clear();  // the launch ended first

  const auto next = makeService();
  next->update();
  ASSERT_EQ(pointReads_.size(), 1u);
  stored_[trip->routeID()] = tripWithPoints(800000000, 0);
  answerPointReads();
  EXPECT_EQ(storage_->lastTrip()->graphData, (GraphData{"km/h", {}}));

  makeService()->update();
  EXPECT_TRUE(pointReads_.empty());
}

TEST_F(WidgetServiceTest, ACurveThatComesAfterAnotherTripTookTheLeadIsDropped) {
  save(800000000, 600, 599);
  const auto service = makeService();
  service->update();
  const trellium::RoutePtr saved = save(800100000, 20);
  routes_->observers.forEach([&](SavedRoutesServiceObserver& o) { o.savedRoutesDidAdd(saved); });
  const std::optional<Trip> sentAtSave = storage_->lastTrip();
  answerPointReads();
  EXPECT_EQ(storage_->lastTrip(), sentAtSave);
}

TEST_F(WidgetServiceTest, ARecordingIsSentEveryTickAndPausingKeepsItsFigures) {
  const auto service = makeService();
  recorder_->announce(nullptr, RouteManagerState::recording);  // no route: nothing is sent
  EXPECT_FALSE(storage_->quickStartState());

  recorder_->announce(tripWithPoints(800000000, 0, 0, 5), RouteManagerState::recording);
  const WidgetTrackingData started{true, 5, {"0.0", "km"}, {"0", "km/h"}};
  EXPECT_EQ(storage_->quickStartState(), QuickStartState::tracking(started));

  recorder_->announce(tripWithPoints(800000000, 3, 7.6, 6), RouteManagerState::recording);
  recorder_->tellUpdate();
  EXPECT_EQ(storage_->quickStartState()->trackingData()->speed.formatted, "27");
  EXPECT_EQ(storage_->widgetData()->routeManagerState, RouteManagerState::recording);

  recorder_->announce(recorder_->route(), RouteManagerState::suspended);
  EXPECT_FALSE(storage_->quickStartState()->trackingData()->isOn);
  EXPECT_EQ(storage_->widgetData()->routeManagerState, RouteManagerState::suspended);
  EXPECT_EQ(reloadsOf(kQuickStartWidgetSuffix).size(), 3u);
}

// Counts the suite's writes when each reload is asked for.
class WidgetWriteOrderCenter final : public platform::widgets::IWidgetCenter {
 public:
  explicit WidgetWriteOrderCenter(testing_support::FileReplacements& suiteWrites)
      : suiteWrites_(suiteWrites) {}
  void reloadTimelines(const std::string& kind) override {
    reloads.emplace_back(kind, suiteWrites_.count());
  }
  std::vector<std::pair<std::string, int>> reloads;  // kind, suite writes before it

 private:
  testing_support::FileReplacements& suiteWrites_;
};

TEST_F(WidgetServiceTest, ATickWritesTheSuiteOnceWhenATextChangesAndReloadsAfterTheWrite) {
  testing_support::FileReplacements suiteWrites(scratch_.suite->file());
  ASSERT_TRUE(suiteWrites.valid());
  const auto center = std::make_shared<WidgetWriteOrderCenter>(suiteWrites);
  const auto service = makeService({17, 0}, center);
  // Two points ten metres apart, five seconds in, ten metres a second.
  recorder_->announce(tripWithPoints(800000000, 2, 10, 5), RouteManagerState::recording);
  const trellium::RoutePtr trip = recorder_->route();
  const auto pointsOf = [](int count) {
    return tripWithPoints(800000000, count, 10, 5)->locationPointsArray();
  };

  struct Row {
    const char* what;
    std::function<void(trellium::Route&)> change;
    int writes;  // of the suite, each holding both payloads
  };
  const Row rows[] = {
      {"nothing changed", [](trellium::Route&) {}, 0},
      {"ten metres on: both distance texts stay 0.0 km",
       [&](trellium::Route& route) { route.setPoints(pointsOf(3)); }, 0},
      {"a second on: both time texts change",
       [](trellium::Route& route) { route.timeInfo()->allTime += 1; }, 1},
      {"240 metres on: both distance texts change",
       [&](trellium::Route& route) { route.setPoints(pointsOf(25)); }, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const int writesBefore = suiteWrites.count();
    const std::size_t reloadsBefore = center->reloads.size();
    environment_.advance(1);  // the recorder ticks once an app second
    row.change(*trip);
    recorder_->tellUpdate();
    EXPECT_EQ(suiteWrites.count() - writesBefore, row.writes);
    ASSERT_EQ(center->reloads.size() - reloadsBefore, static_cast<std::size_t>(row.writes))
        << "the quick-start widget is reloaded only when its payload changed";
    if (row.writes == 0) continue;
    EXPECT_EQ(center->reloads.back().first, widgetKind(kQuickStartWidgetSuffix));
    EXPECT_EQ(center->reloads.back().second, suiteWrites.count()) << "reloaded after the write";
  }
  EXPECT_EQ(storage_->widgetData()->timeSummary, "00:06");
  EXPECT_EQ(storage_->widgetData()->distance, "0.2km");
  EXPECT_EQ(storage_->quickStartState()->trackingData()->distance.formatted, "0.2");
}

TEST_F(WidgetServiceTest, ATickWritesOverPayloadsChangedOrRemovedBehindTheAppsBack) {
  const auto service = makeService();
  recorder_->announce(tripWithPoints(800000000, 2, 10, 5), RouteManagerState::recording);
  const std::optional<WidgetData> ours = storage_->widgetData();
  const std::optional<QuickStartState> oursQuickStart = storage_->quickStartState();
  ASSERT_TRUE(ours && oursQuickStart);
  // Another program of the group, with a suite object of its own on the same file.
  AppGroupDefaultsStorage other(AppGroupDefaultsStorage::openSuite(scratch_.sandbox));

  struct Row {
    const char* what;
    std::function<void()> change;
  };
  const Row rows[] = {
      {"another program wrote both payloads",
       [&] {
         other.store(WidgetData{RouteManagerState::suspended, "9.9km", "10:00"});
         other.store(QuickStartState::statistics(WidgetStatisticsData{}));
       }},
      // Removed by hand, not through a suite object: read at the next check of the file.
      {"the suite's file was removed",
       [&] {
         ASSERT_TRUE(platform::files::remove(scratch_.suite->file()));
         storage_->synchronize();
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::size_t reloadsBefore = reloadsOf(kQuickStartWidgetSuffix).size();
    row.change();
    ASSERT_NE(storage_->widgetData(), ours);
    recorder_->tellUpdate();  // the trip's texts are as they were
    EXPECT_EQ(storage_->widgetData(), ours);
    EXPECT_EQ(storage_->quickStartState(), oursQuickStart);
    EXPECT_EQ(reloadsOf(kQuickStartWidgetSuffix).size(), reloadsBefore + 1);
  }
}

TEST_F(WidgetServiceTest, BeforeSystem14OnlyTheTodayWidgetsPayloadIsWritten) {
  save(800000000);
  const auto service = makeService({13, 0});
  service->update();
  recorder_->announce(tripWithPoints(800000000, 3), RouteManagerState::recording);
  std::vector<std::string> keys;
  for (const auto& [key, value] : scratch_.suite->dictionaryRepresentation()) keys.push_back(key);
  EXPECT_EQ(keys, std::vector<std::string>{"kUIKitWidgetData"});
  EXPECT_TRUE(center_->kinds.empty());
}

TEST_F(WidgetServiceTest, TheServiceListensToBothServicesUntilItIsGone) {
  auto service = makeService();
  EXPECT_EQ(recorder_->observers.size(), 1u);
  EXPECT_EQ(routes_->observers.size(), 1u);
  service.reset();
  EXPECT_EQ(recorder_->observers.size(), 0u);
  EXPECT_EQ(routes_->observers.size(), 0u);
  recorder_->announce(tripWithPoints(800000000, 3), RouteManagerState::recording);
  EXPECT_FALSE(storage_->quickStartState());
}

TEST(WidgetRepositoryTest, ATripWithoutImageOrPointsHasNoURLAndAnEmptyCurve) {
  const auto km = bridge_test::makeUnits(trellium::Units::km);
  const WidgetRepository repository(km.provider, {});
  const Trip trip =
      repository.trip(LastTripModel{tripWithPoints(800000000, 0, 0, 3725), std::nullopt});
  EXPECT_EQ(trip.timeSummary, "01:02:05");
  EXPECT_EQ(trip.distance, (ValueWithUnits{"0.0", "km"}));
  EXPECT_TRUE(trip.graphData.points.empty());
  EXPECT_EQ(platform::json::dump(trip.toJson()).find("imageURL"), std::string::npos);
  km.settings->choose(trellium::Units::miles);
  EXPECT_EQ(repository.trip(LastTripModel{tripWithPoints(800000000, 0), std::nullopt})
                .graphData.speedUnits,
            "mph");
}

}  // namespace
}  // namespace korvane
