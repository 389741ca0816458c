// The saved-trip screen: loading the trip, its values, renaming, deleting, sharing and exporting,
// over a real store in a scratch folder, the real saved-routes service and a scripted account.

#include <gtest/gtest.h>

#include <thread>

#include "app/kit/alert_presenting.hpp"
#include "app/modules/saved_trip/map_control_view.hpp"
#include "app/modules/saved_trip/saved_trip_info_pad_view_controller.hpp"
#include "app/modules/saved_trip/saved_trip_info_view_controller.hpp"
#include "app/modules/saved_trip/trip_map_and_graphs_view_controller.hpp"
#include "app/modules/trip_log/trip_log_coordinator.hpp"
#include "app/storage/app_user_settings.hpp"
#include "app/storage/local_storage.hpp"
#include "platform/cloud/testing/fake_cloud_container.hpp"
#include "platform/ui/navigation_controller.hpp"
#include "platform/ui/text_field.hpp"
#include "tests/app/modules/saved_trip/saved_trip_fixture.hpp"

namespace saved_trip_test {
namespace {

using korvane::SavedTripInfoViewController;
using korvane::TripMapAndGraphsViewController;
using trellium::RoutePtr;

// --- loading the trip ---

// The phone's screen and the tablet's read the trip alike.
class SavedTripLoadingTest : public SavedTripTest, public ::testing::WithParamInterface<bool> {};

// Opens five trips one after another from the log. A trip loads when the store holds it with at
// least as many points as were counted for it; with fewer points, or no record, the sync alert
// appears and its OK closes the screen.
TEST_P(SavedTripLoadingTest, TheStoredTripOpensWithWhatItHoldsOrTheSyncAlertSaysItIsArriving) {
  const bool tablet = GetParam();
  if (tablet) profile = platform::DeviceProfile::tablet();
  openTripLog();
  auto storage = services().savedStorage;
  auto complete = savedTrip(kSavedTripStart);
  save({complete});
  // Headers whose stored points disagree with their count, and one the store does not hold. A
  // trip whose points could not all arrive holds the count the mirror settled to what did: none,
  // or some; one holding more than its count waits for none.
  auto noPoints = savedTrip(kSavedTripStart + 1000);
  // Emptied before saveRoute, so the trip is stored with a count of zero and having no points is
  // complete for it.
  noPoints->setPoints({});
  storage->saveRoute(*noPoints);
  auto fewer = savedTrip(kSavedTripStart + 2000);
  // saveRoute records the trip while it still has 61 points; savePoints then stores only 60 of
  // them, so one is still awaited.
  storage->saveRoute(*fewer);
  auto fewerPoints = fewer->locationPointsArray();
  fewerPoints.pop_back();
  storage->savePoints(fewerPoints, fewer->routeID());
  auto more = savedTrip(kSavedTripStart + 3000);
  storage->saveRoute(*more);
  auto morePoints = more->locationPointsArray();
  // Repeats the last point, giving 62 stored against 61 counted. All 62 are expected on the
  // screen, so the surplus is neither cut off nor merged.
  morePoints.push_back(morePoints.back());
  storage->savePoints(morePoints, more->routeID());
  auto missing = savedTrip(kSavedTripStart + 4000);
  // Never saved. The points are cleared because a route that brings its own points is shown
  // without reading the store, and the missing record would go unnoticed.
  missing->setPoints({});
  // The writes above must have finished before a screen reads, or a complete trip could look like
  // one still arriving.
  waitForStore();

  struct Case {
    const char* name;
    RoutePtr header;
    bool loads;
    std::size_t points;  // shown, when it loads
  };
  // Works on a copy, so the original route keeps its points while the screen receives a header
  // without them.
  auto bare = [](const RoutePtr& r) {
    auto copy = std::make_shared<trellium::Route>(*r);
    copy->setPoints({});
    return copy;
  };
  // A 60-second drive has 61 points, because drivePoints counts from second 0 to second 60
  // inclusive.
  const Case cases[] = {{"complete", headerOf(complete), true, 61},
                        {"no points, counted so", bare(noPoints), true, 0},
                        {"one point fewer, still arriving", bare(fewer), false, 0},
                        {"one point more", bare(more), true, 62},
                        {"not stored", missing, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (tablet ? " on the tablet" : " on the phone"));
    ASSERT_TRUE(c.header);
    auto screen = details(c.header);
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->isLoading());
    EXPECT_TRUE(screen->view()->isUserInteractionEnabled());
    if (c.loads) {
      ASSERT_TRUE(screen->routeWithPoints());
      EXPECT_EQ(screen->displayedRoute()->locationPointsArray().size(), c.points);
      EXPECT_FALSE(alert());
      // Returns to the log so that the next case starts from the same place; in the alert cases
      // the OK button does this.
      navigation->popViewController(false);
      settle();
      continue;
    }
    auto shown = alert();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->alertTitle().value_or(""), text("Alert__SyncTitle"));
    EXPECT_EQ(shown->message(),
              korvane::alertMessage(text("Alert__SyncTitle"), text("Alert__RouteSyncInProgress")));
    EXPECT_EQ(shown->actionTitles(), std::vector<std::string>{text("Action__OK")});
    // OK goes back to the log.
    answer("Action__OK");
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(PhoneAndTablet, SavedTripLoadingTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // GoogleTest puts this text into the test's name, so it must be unique
                           // for each parameter and free of spaces and punctuation.
                           return info.param ? "Tablet" : "Phone";
                         });

TEST_F(SavedTripTest, ARouteWithPointsIsNotReadAndAScreenAboveDoesNotReload) {
  openTripLog();
  auto trip = savedTrip(kSavedTripStart);
  save({trip});
  // The header: read once; closing the export sheet above it neither reads nor loads again.
  auto screen = details(headerOf(trip));
  ASSERT_TRUE(screen && screen->routeWithPoints());
  // Kept as a pointer: the later comparisons ask for the very same route object, not for one with
  // equal content.
  const auto loaded = screen->displayedRoute();
  tripLog()->showExport(loaded);
  settle();
  ASSERT_TRUE(navigation->presentedViewController());
  // Dismissing the sheet makes the info screen appear again, which is the moment a second load
  // could start.
  navigation->dismiss(false);
  settle();
  EXPECT_EQ(screen->displayedRoute(), loaded);
  // A route that already has its points: the map-and-graphs screen from the info screen.
  screen->openMapAndGraphs();
  settle();
  auto map = std::dynamic_pointer_cast<TripMapAndGraphsViewController>(
      navigation->presentedViewController());
  ASSERT_TRUE(map);
  // Empty because nothing was read from the store: the route handed over already had its points,
  // and displayedRoute returns that one.
  EXPECT_FALSE(map->routeWithPoints());
  EXPECT_EQ(map->displayedRoute(), loaded);
  EXPECT_TRUE(map->mapControlView.lock()->mapView.lock()->routePolylineOverlay());
}

TEST_F(SavedTripTest, TheSpinnerRunsOnlyWhileTheStoreIsRead) {
  openTripLog();
  auto trip = savedTrip(kSavedTripStart);
  save({trip});
  // Made by hand, because details() settles before it returns and the loading state would already
  // be over.
  auto screen = SavedTripInfoViewController::make(savedTripServices());
  screen->setRoute(headerOf(trip));
  screen->onClose = [] {};
  screen->loadViewIfNeeded();
  // Starting to appear begins the read and blocks touches. The state is checked between the two
  // halves of the transition, while the read is still open.
  screen->beginAppearanceTransition(true, false);
  EXPECT_TRUE(screen->isLoading());
  EXPECT_FALSE(screen->view()->isUserInteractionEnabled());
  const auto indicator = screen->activityIndicator();
  // Nothing settles between this call and the checks, so the load has to be finished by the time
  // the transition ends.
  screen->endAppearanceTransition();
  EXPECT_FALSE(screen->isLoading());
  EXPECT_TRUE(screen->view()->isUserInteractionEnabled());
  EXPECT_EQ(screen->activityIndicator(), indicator);  // made once
  ASSERT_TRUE(screen->routeWithPoints());
}

// --- the info screen ---

TEST_F(SavedTripTest, ValuesFollowTheTripValueRules) {
  openTripLog();
  // 60 s driving and 10 s stopped; altitudes 100 to 160 m (the app's units: feet and mph).
  auto trip = savedTrip(kSavedTripStart);
  save({trip});
  auto screen = details(headerOf(trip));
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->title(), text("SavedTrip__Title"));
  EXPECT_EQ(screen->titleNameLabel.lock()->text(), trip->name());
  // The trip lasts 60 + 10 = 70 seconds, shown as 1m10s; the travel time is those 70 seconds less
  // the 10 stopped.
  EXPECT_EQ(value(screen->allTimeCell), "1m10s");
  EXPECT_EQ(value(screen->travelTimeCell), "1m00s");
  EXPECT_EQ(value(screen->stoppedTimeCell), "0m10s");
  // 160 m is about 524.9 ft and the midpoint of 100 and 160 m, 130 m, about 426.5 ft. Both are cut
  // to whole feet, not rounded.
  EXPECT_EQ(value(screen->maxAltitudeCell), "524ft");
  EXPECT_EQ(value(screen->avgAltitudeCell), "426ft");  // the midpoint, not the points' mean
  EXPECT_EQ(screen->allTimeCell.lock()->titleLabel.lock()->text(),
            text("DataCell__TimeSummaryTitle"));
  EXPECT_EQ(screen->mapAndGraphsButton.lock()->title(platform::ControlState::normal),
            text("SavedTrip__MapAndGraphs"));
  // Overall average over an all time of 0 is 0 in the speed unit.
  services().settings->setAverageSpeedType(korvane::SettingsAverageSpeedType::overall);
  // A copy, so the header listed by the service keeps its real times. With an all time of zero the
  // overall average has no valid division, and the screen must show zero instead.
  auto still = std::make_shared<trellium::Route>(*headerOf(trip));
  still->setTimeInfo(std::make_shared<trellium::RouteTimeInfo>(0, 0, 0));
  screen->showValues(*still);
  EXPECT_EQ(value(screen->avgSpeedCell), "0.0mph");
  EXPECT_EQ(value(screen->allTimeCell), "0m00s");
}

TEST_F(SavedTripTest, RenameStoresTheTypedNameOrTheDefaultTitle) {
  openTripLog();
  auto trip = savedTrip(kSavedTripStart);
  save({trip});
  auto screen = details(headerOf(trip));
  ASSERT_TRUE(screen);
  struct Case {
    std::string typed;
    std::string stored;
  };
  // Only a truly empty field falls back to the default name. Three spaces count as a typed name
  // and are stored untrimmed.
  const Case cases[] = {{"Alpine pass", "Alpine pass"}, {"", trip->defaultName()}, {"   ", "   "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    screen->showRenameAlert();
    settle();
    auto shown = alert();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->alertTitle().value_or(""), text("Action__EnterName"));
    ASSERT_EQ(shown->textFields().size(), 1u);
    auto& field = *shown->textFields().front();
    // The placeholder stays the default name even in the second round, when the trip is already
    // called "Alpine pass".
    EXPECT_EQ(field.placeholder(), trip->defaultName());
    EXPECT_EQ(field.delegate(), std::dynamic_pointer_cast<platform::TextFieldDelegate>(screen));
    field.setText(c.typed);
    answer("Action__OK");
    EXPECT_EQ(screen->titleNameLabel.lock()->text(), c.stored);
    EXPECT_EQ(screen->navigationItem()->backButtonTitle(), c.stored);
    // Looked up afresh each time, so the service's list must show the new name at once, before the
    // store is waited for.
    EXPECT_EQ(headerOf(trip)->name(), c.stored);
  }
  waitForStore();
  // Reads the record back from the store itself, without points. The last case ran most recently,
  // so its three spaces are what must be there.
  auto stored = services().savedStorage->extendedRoute(trip->routeID(), korvane::WithPoints::no);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->model()->name(), "   ");
}

TEST_F(SavedTripTest, DeleteRemovesTheOpeningHeaderWithTheAccountsWording) {
  struct Case {
    platform::CloudAccountStatus status;
    std::optional<std::string> title;
    const char* message;
  };
  openTripLog();
  const Case cases[] = {
      {platform::CloudAccountStatus::noAccount, std::string(), "Alert__DeleteRouteTitle"},
      {platform::CloudAccountStatus::available, text("Alert__DeleteRoute"),
       "Alert__DeleteRouteInICloud"}};
  double start = kSavedTripStart;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The start moves on by 1000 seconds before each trip is made, so the second case does not
    // reuse the start of the trip deleted in the first.
    auto trip = savedTrip(start += 1000);
    save({trip});
    auto screen = details(headerOf(trip));
    ASSERT_TRUE(screen && screen->routeWithPoints());
    // Set before the menu is used, since the status the account reports decides the wording of the
    // confirmation.
    cloud->setAccountStatus(c.status);
    screen->showMoreMenu();
    settle();
    auto menu = alert();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->preferredStyle(), platform::AlertControllerStyle::actionSheet);
    EXPECT_EQ(menu->actionTitles(),
              (std::vector<std::string>{text("Action__Name"), text("Action__Share"),
                                        text("Action__Export"), text("Action__DeleteTrip"),
                                        text("Action__Cancel")}));
    answer("Action__DeleteTrip");
    // The scripted account holds its answer until told to deliver it. Delivery happens on another
    // thread, so the screen has to cope with an answer from outside its own; join ensures it has
    // been given before settle runs what follows from it.
    std::thread([this] { cloud->deliverAnswers(); }).join();
    settle();
    auto confirm = alert();
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->alertTitle().value_or(""), c.title.value_or(""));
    EXPECT_EQ(confirm->message(), korvane::alertMessage(c.title, text(c.message)));
    EXPECT_EQ(confirm->actionTitles(),
              (std::vector<std::string>{text("Action__Cancel"), text("Action__Yes")}));
    answer("Action__Yes");
    // headerOf returns null once the service no longer lists the trip, so this checks the list and
    // the next line the navigation.
    EXPECT_FALSE(headerOf(trip));
    EXPECT_EQ(navigation->viewControllers().size(), 1u);  // onClose popped the screen
  }
}

TEST_F(SavedTripTest, ShareAndExportGetTheLoadedTripAndThePreviewIsRenderedOnce) {
  openTripLog();
  auto trip = savedTrip(kSavedTripStart);
  save({trip});
  auto service = services().routesService;
  // Saving through the fixture must already have cached a preview; otherwise there would be no
  // earlier image to compare with.
  ASSERT_TRUE(service->previewImage(trip->routeID()));
  const auto rendered = service->previewImage(trip->routeID());
  // Built and pushed by hand so that the test can set its own share and export hooks.
  auto screen = SavedTripInfoViewController::make(savedTripServices());
  RoutePtr shared;
  RoutePtr exported;
  screen->setRoute(headerOf(trip));
  screen->onClose = [] {};
  screen->onShare = [&](const RoutePtr& r) { shared = r; };
  screen->onExport = [&](const RoutePtr& r) { exported = r; };
  navigation->pushViewController(screen, false);
  waitForStore();
  // The same image object is expected after the store has finished, so a redraw would show up even
  // if the picture looked alike.
  EXPECT_EQ(service->previewImage(trip->routeID()), rendered);  // cached: not drawn again
  screen->showMoreMenu();
  settle();
  answer("Action__Share");
  screen->showMoreMenu();
  settle();
  answer("Action__Export");
  ASSERT_TRUE(shared && exported);
  // Sharing passes on the displayed route itself, with its points, not the header the screen was
  // opened with.
  EXPECT_EQ(shared, screen->displayedRoute());
  EXPECT_EQ(exported->locationPointsArray().size(), 61u);
}

TEST_F(SavedTripTest, APreviewMissingFromTheCacheIsRenderedWhenTheTripLoads) {
  openTripLog();
  auto trip = savedTrip(kSavedTripStart);
  // Stored behind the service's back: no preview is cached for it.
  auto storage = services().savedStorage;
  storage->saveRoute(*trip);
  storage->savePoints(trip->locationPointsArray(), trip->routeID());
  waitForStore();
  // The service did not take part in the saving, so it has to refresh its list first; until then
  // headerOf could find no header to open.
  services().routesService->updateRoutes();
  auto service = services().routesService;
  // Makes sure the cache starts empty, so that the preview found at the end can only have come
  // from opening the trip.
  ASSERT_FALSE(service->previewImage(trip->routeID()));
  auto screen = details(headerOf(trip));
  ASSERT_TRUE(screen && screen->routeWithPoints());
  // The preview is checked only after the pending work has finished, not right after the trip has
  // loaded.
  waitForStore();
  EXPECT_TRUE(service->previewImage(trip->routeID()));
}

TEST_F(SavedTripTest, TheTabletMoreMenuIsAPopoverAtTheBarButton) {
  profile = platform::DeviceProfile::tablet();
  openTripLog();
  auto trip = savedTrip(kSavedTripStart);
  save({trip});
  auto screen = details(headerOf(trip));
  // The log opens the tablet's own kind of screen here. It carries the trip's name as its title
  // and therefore has no separate name label.
  ASSERT_TRUE(std::dynamic_pointer_cast<korvane::SavedTripInfoPadViewController>(screen));
  EXPECT_EQ(screen->title(), trip->name());
  EXPECT_FALSE(screen->titleNameLabel.lock());
  screen->showMoreMenu();
  settle();
  auto menu = alert();
  ASSERT_TRUE(menu);
  // The popover must be tied to the very bar button item that the screen shows on the right, so
  // that it opens from there.
  EXPECT_EQ(menu->popoverPresentationController().barButtonItem(),
            screen->navigationItem()->rightBarButtonItem());
}

}  // namespace
}  // namespace saved_trip_test
