/*
 * Runs the app on a simulated tablet and checks the trip screen from the outside. Taps, external
 * actions, device turns and location fixes go in; the recorder's state, the logged events, the
 * alerts and the laid out views are read back. The fixture's helpers look the screen up through
 * the window's tab bar controller, so a test has to launch before it touches a view. What the
 * launch depends on, such as the replayed drive, an old store on disk or the launch counter, is
 * put in place before it. Tests that launch repeatedly stop the trip and quit between rounds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/kit_assets.hpp"
#include "app/kit/named_colors.hpp"
#include "app/modules/active_trip/pad/trip_view_controller.hpp"
#include "app/modules/active_trip/phone/hud_view_controller.hpp"
#include "app/services/store_review_helper.hpp"
#include "app/storage/app_user_settings.hpp"
#include "app/storage/saved_routes_service.hpp"
#include "platform/localization/localization.hpp"
#include "platform/location/replay_file_source.hpp"
#include "platform/storekit/store_review_controller.hpp"
#include "platform/ui/animation.hpp"
#include "platform/ui/renderer.hpp"
#include "platform/ui/tab_bar_controller.hpp"
#include "tests/app/startup/shell_fixture.hpp"
#include "tests/app/storage/version1_store.hpp"

namespace shell_test {
namespace {

using korvane::ExternalAction;
using korvane::RouteManagerState;
using korvane::TripViewController;
using platform::ControlEvent;

class PadTripTest : public ShellFixture {
 protected:
  // The profile is chosen at construction, before a test body can launch the app.
  PadTripTest() { profile = platform::DeviceProfile::tablet(); }

  // Null when the window's root is some other controller. screen() uses the result unchecked, so
  // call both only once the tabs are the root.
  std::shared_ptr<platform::TabBarController> tabs() {
    return std::dynamic_pointer_cast<platform::TabBarController>(
        delegate->window()->rootViewController());
  }
  // Searched for on each call instead of being stored, so a test that quits and launches again
  // gets the screen of the running app, not the one before. Null when no tab is a trip screen.
  std::shared_ptr<TripViewController> screen() {
    for (const auto& tab : tabs()->viewControllers()) {
      if (auto found = std::dynamic_pointer_cast<TripViewController>(tab)) return found;
    }
    return nullptr;
  }
  std::shared_ptr<korvane::TripSpeedometerView> panel() { return screen()->speedometerView.lock(); }
  // The reference does not keep the map view alive: the locked pointer ends with the return, so
  // the view's owner must outlive the use. The page and its view must already exist.
  trellium::RouteMapView& map() { return *screen()->mapPage()->tripMapView.lock(); }
  // Sends the event straight to the button, not a touch through the window, so a passing tap does
  // not prove that the button is visible or within reach. It settles before returning; code that
  // must look at the state right after the event has to send it itself.
  void tap(const std::weak_ptr<platform::Button>& button) {
    button.lock()->sendActions(ControlEvent::touchUpInside);
    settle();
  }
  // One button serves three steps: the tests tap it to start, to pause and to resume, and the
  // recorder's state decides which one happens.
  void tapStart() { tap(std::static_pointer_cast<platform::Button>(panel()->startButton.lock())); }
  // A copy in logged order, so a list taken before an action stays as it was and can be compared
  // by index with one taken after.
  std::vector<std::string> events() const {
    std::vector<std::string> names;
    for (const auto& e : analytics->events()) names.push_back(e.name);
    return names;
  }
  std::shared_ptr<platform::AlertController> shownAlert() { return alert(); }
  // Keeps the order of the keys, so a comparison with an alert's action titles checks the order of
  // its buttons too.
  std::vector<std::string> texts(std::initializer_list<const char*> keys) {
    std::vector<std::string> out;
    for (const char* key : keys) out.push_back(platform::localizedString(key));
    return out;
  }
  /// Starts a trip with the start button, lets the replayed drive run `seconds`, pauses.
  void recordAndPause(int seconds) {
    tapStart();
    // A failed ASSERT returns from this helper only; the calling test carries on after it.
    ASSERT_EQ(recorder()->state(), RouteManagerState::recording);
    // With 0 seconds the loop is skipped and the trip is paused straight after its start, which is
    // how a trip with too few points is made.
    for (int second = 0; second < seconds; ++second) env.advance(1);
    settle();
    tapStart();
    ASSERT_EQ(recorder()->state(), RouteManagerState::suspended);
  }
  // Replaces the source the app gets its locations from, so it has to be called before the launch.
  void useSampleDrive() {
    replay = platform::makeReplaySourceForFile(
        std::string(KORVANE_SOURCE_DIR) + "/resources/samples/sample_drive.gpx", env.runLoop());
  }
};

TEST_F(PadTripTest, TheTripTabIsTheTripScreen) {
  launchToTabs();
  ASSERT_TRUE(screen());
  EXPECT_TRUE(screen()->isViewLoaded());
  EXPECT_EQ(map().mapType(), platform::MapType::mutedStandard) << "the stored type";
  EXPECT_EQ(
      screen()->mapPage()->followUserLocationButton.lock()->image(platform::ControlState::normal),
      korvane::imageNamed("mapFollowUserOnIcon"));
  // This test delivers no fix, and without one the label must show a dash and not a speed of zero.
  EXPECT_EQ(screen()->mapPage()->currentSpeedLabel.lock()->text(), "-");
  // That is 380 points: 820 less 60 leaves 760, and the panel takes half.
  EXPECT_EQ(screen()->speedometerWidthConstraint->constant(), (820 - 60) * 0.5);
  EXPECT_EQ(panel()->infoLabel.lock()->text(), platform::localizedString("Common__StartInfo"));
}

// Sends the actions one after another to a single running app and checks that those which do not
// fit the state change nothing, log nothing and raise no alert. Only a start when ready, a pause
// while recording and a resume while paused have an effect; ending is tried separately once the
// trip is paused.
TEST_F(PadTripTest, ExternalActionsActOnlyInTheirState) {
  launchToTabs();
  // The state expected once the action is handled, and the events that this one action adds to the
  // log.
  struct Case {
    ExternalAction action;
    RouteManagerState after;
    std::vector<std::string> newEvents;
  };
  // The order matters, since a row begins in the state the row before it left. The second start
  // finds a trip already recording, and the third finds it paused, where it must not act as a
  // resume. Inserting or moving a row changes what the later ones test.
  const Case cases[] = {
      {ExternalAction::pauseRecording, RouteManagerState::readyToRecord, {}},
      {ExternalAction::endRecording, RouteManagerState::readyToRecord, {}},
      {ExternalAction::startRecording,
       RouteManagerState::recording,
       {"route_start", "route_start_shortcut"}},
      {ExternalAction::startRecording, RouteManagerState::recording, {}},
      {ExternalAction::resumeRecording, RouteManagerState::recording, {}},
      {ExternalAction::endRecording, RouteManagerState::recording, {}},
      {ExternalAction::pauseRecording, RouteManagerState::suspended, {}},
      {ExternalAction::startRecording, RouteManagerState::suspended, {}},
      {ExternalAction::pauseRecording, RouteManagerState::suspended, {}},
      {ExternalAction::resumeRecording, RouteManagerState::recording, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.action));
    const auto before = events();
    coordinator()->handle(c.action);
    settle();
    EXPECT_EQ(recorder()->state(), c.after);
    const auto after = events();
    std::vector<std::string> added;
    // The log only grows during the loop, so the entries from the old length on are those of this
    // action. A review prompt is left out because whether a pause asks for one depends on the
    // launch count, which has its own test.
    for (std::size_t i = before.size(); i < after.size(); ++i) {
      if (after[i] != "review_prompt") added.push_back(after[i]);
    }
    EXPECT_EQ(added, c.newEvents);
    EXPECT_FALSE(shownAlert());
  }
  EXPECT_TRUE(screen()->currentUserActivity()) << "the start donated its activity";

  // While paused, the end action shows the end sheet pointing at the end button.
  coordinator()->handle(ExternalAction::pauseRecording);
  // The table ends with the trip recording, where the end action was shown to do nothing; only
  // this pause makes it count.
  settle();
  coordinator()->handle(ExternalAction::endRecording);
  settle();
  auto sheet = shownAlert();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->actionTitles(), texts({"Action__Save", "Action__Delete", "Action__Cancel"}));
  auto end = panel()->endButton.lock();
  // Shown as a popover, the sheet needs something to point at. The rectangle is in the source
  // view's own coordinates, so it is the button's bounds and not its frame.
  EXPECT_EQ(sheet->popoverPresentationController().sourceView(), end);
  EXPECT_EQ(sheet->popoverPresentationController().sourceRect(), end->bounds());
  EXPECT_TRUE(sheet->showsAsPopover());
  answer("Action__Cancel");
  EXPECT_EQ(recorder()->state(), RouteManagerState::suspended);
}

// The same action that starts a trip in the table above must here end in an alert offering the
// settings. The recorder stays ready both while the alert is up and after it is closed.
TEST_F(PadTripTest, WithLocationServicesOffAStartExplainsAndRecordsNothing) {
  launchToTabs(false);
  coordinator()->handle(ExternalAction::startRecording);
  settle();
  auto shown = shownAlert();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->title(), platform::localizedString("Alert__SignalOffTitle"));
  EXPECT_EQ(shown->actionTitles(), texts({"Alert__OpenSettings", "Action__OK"}));
  EXPECT_EQ(recorder()->state(), RouteManagerState::readyToRecord);
  // The two events count different things: one a trip that really began, the other the use of the
  // shortcut. Here they must differ, 0 against 1.
  EXPECT_EQ(eventCount("route_start"), 0);
  EXPECT_EQ(eventCount("route_start_shortcut"), 1) << "the shortcut is logged all the same";
  answer("Action__OK");
  EXPECT_EQ(recorder()->state(), RouteManagerState::readyToRecord);
}

TEST_F(PadTripTest, AStartDuringAMigrationAsksForPatience) {
  // Written before the launch, so that the app finds an old store with a trip in it and has
  // something to migrate.
  storage_test::writeVersion1Store(folder / "Documents" / "TrackedRoutes.sqlite",
                                   {{700000000, true, 3}});
  std::vector<std::function<void()>> heldLoads;
  // Keeps the loads instead of running them, which holds the app in the middle of its migration
  // for as long as the test needs. The lambda refers to the local list, so no load may be handed
  // over after the test body ends.
  storeLoadingExecutor = [&](std::function<void()> load) { heldLoads.push_back(load); };
  storeConsent();
  launch();
  // The warning stands first; the trip log, shown for a moment as the tabs are built, is no
  // longer shown when its turn comes, so only the trip screen's start asks for patience.
  answer("Action__Accept");
  EXPECT_FALSE(shownAlert());
  // Guards the setup: with the store loaded, the tap below would start a trip and the test would
  // no longer be about a migration.
  ASSERT_FALSE(coordinator()->isStoreLoaded());
  tapStart();
  auto shown = shownAlert();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->title(), "");
  EXPECT_EQ(shown->message(), platform::localizedString("Alert__DatabaseMigration"));
  EXPECT_EQ(shown->actionTitles(), texts({"Action__OK"}));
  EXPECT_EQ(recorder()->state(), RouteManagerState::readyToRecord);
  EXPECT_EQ(eventCount("route_start"), 0);
  answer("Action__OK");
  // The held loads run only after the checks, while the list is still alive, and settling lets
  // what they set off come to an end.
  for (auto& load : heldLoads) load();
  settle();
}

// The number of earlier launches doubles as the number of requests expected: with 0 stored this is
// the first launch and the pause asks for nothing, with 1 it is the second and the pause asks
// once.
TEST_F(PadTripTest, PausingAsksForAReviewFromTheSecondLaunchOn) {
  for (const std::int64_t earlier : {0, 1}) {
    SCOPED_TRACE(earlier);
    // Stored before the launch, which then adds itself to the count.
    korvane::DefaultsStorage(standardDefaults()).setAppLaunches(earlier);
    // Prompts are counted as a difference, so those logged in an earlier round do not enter this
    // one.
    const int prompts = eventCount("review_prompt");
    launchToTabs();
    tapStart();
    tapStart();
    ASSERT_EQ(recorder()->state(), RouteManagerState::suspended);
    EXPECT_EQ(delegate->services().storeReviewController->requestCount(), earlier);
    EXPECT_EQ(eventCount("review_prompt") - prompts, earlier);
    // Drops the paused trip before quitting, so the next round starts from a ready recorder and
    // its first tap starts a trip instead of resuming this one.
    recorder()->stop(korvane::RemoveData::yes);
    settle();
    quit();
  }
}

// The odometer and the data panel's Distance cell show one distance: right after each fix
// (half a second before the recorder's next second), and at once after a pause, which counts
// the trip again without the step into it; in each locale's digits and unit system.
TEST_F(PadTripTest, TheOdometerAndTheDistanceCellShowOneDistance) {
  // The override is global to the process. The destructor takes it back even when an ASSERT leaves
  // the test early, so later tests do not run in a foreign locale.
  struct LocaleGuard {
    ~LocaleGuard() { platform::Locale::setCurrentOverride(std::nullopt); }
  } restore;
  struct Row {
    const char* locale;
    trellium::Units units;
  };
  // The rows differ in unit, in decimal sign (a comma in German) and in digits (Arabic ones for
  // Egypt), so a text built without regard to the locale fails in at least one of them.
  const Row rows[] = {
      {"en_US", trellium::Units::miles},
      {"de_DE", trellium::Units::km},
      {"ar_EG", trellium::Units::km},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.locale);
    platform::Locale::setCurrentOverride(row.locale);
    launchToTabs();
    settings()->setSpeedUnitType(row.units);
    // Makes the odometer count the running trip, the same distance that the cell shows.
    settings()->setAnalogSpeedometerOdometerType(korvane::OdometerType::current);
    const auto odometer = panel()->analogSpeedometerView.lock()->odometerView.lock();
    const auto distanceCell = screen()->dataView.lock()->distanceCell.lock();
    const auto& units = *unitsProvider();
    // Compares both views with the recorder's distance, each through its own formatter, as the two
    // write it differently. It holds references into the running app, so it is made anew after
    // each launch and not used after quit().
    const auto expectOneDistance = [&](const std::string& when) {
      const double distance = recorder()->route()->additionalInfo().distance;
      EXPECT_EQ(odometer->currentText(), odometer->digitsText(distance).text) << when;
      EXPECT_EQ(distanceCell->value().string(), units.distanceText(distance, 1, "")) << when;
    };
    // The tenths of the odometer's unit.
    const auto tenths = [&](double metres) {
      // Cuts off and does not round: with a factor of 0.001 for kilometres, 1,290 metres give 12.9
      // and so 12 tenths.
      return std::floor(metres * units.factors().distance * 10);
    };

    tapStart();
    ASSERT_EQ(recorder()->state(), RouteManagerState::recording);
    // Northwards at 160 km/h, until a step has turned the tenths over, so that the pause, which
    // takes that step back, shows a different distance.
    double before = 0;
    // Runs at least 12 fixes, then goes on until the last one has changed the tenths. A step of
    // 0.0004 degrees of latitude is about 44.5 metres, and the two half seconds make it one
    // second, matching the 44.5 m/s in the fix. A tenth of a kilometre therefore turns over every
    // two or three steps, a tenth of a mile about every four.
    for (int fix = 0;
         fix < 12 || tenths(before) == tenths(recorder()->route()->additionalInfo().distance);
         ++fix) {
      // Ends the loop with a failure if the distance never grows, which would otherwise keep it
      // running for ever.
      ASSERT_LT(fix, 200);
      // Holds the distance as it was without the coming step, the value the pause must return to.
      before = recorder()->route()->additionalInfo().distance;
      env.advance(0.5);
      source->deliverAt(env.now(), {platform::Location{
                                       env.now(), {48.1 + fix * 4e-4, 11.5}, 500, 5, 5, 44.5, 0}});
      env.runUntilIdle();
      expectOneDistance("after fix " + std::to_string(fix));
      env.advance(0.5);
      env.runUntilIdle();
    }
    // Sent without the tap helper, which would settle first; the two texts have to agree right
    // after the pause.
    panel()->startButton.lock()->sendActions(ControlEvent::touchUpInside);
    env.runUntilIdle();
    ASSERT_EQ(recorder()->state(), RouteManagerState::suspended);
    // The loop ended on a step that changed the tenths, so this equality can hold only if the
    // pause really took that step out.
    EXPECT_EQ(tenths(recorder()->route()->additionalInfo().distance), tenths(before))
        << "the pause took the last step back";
    expectOneDistance("paused");

    recorder()->stop(korvane::RemoveData::yes);
    settle();
    quit();
  }
}

// Follows a trip that is too short from the end button through Save, the refusal and Delete to the
// final question. Choosing Delete alone discards nothing; the trip goes only with Yes.
TEST_F(PadTripTest, ATripWithoutEnoughPointsIsResumedOrDeleted) {
  launchToTabs();
  recordAndPause(0);
  // Guards the setup: the test of a saved trip asserts the other side, more than two points, and
  // gets no refusal.
  ASSERT_LE(recorder()->route()->locationPointsArray().size(), 2u);
  tap(panel()->endButton);
  answer("Action__Save");
  auto shown = shownAlert();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->message(), platform::localizedString("Alert__NotEnoughData"));
  EXPECT_EQ(eventCount("alert_no_data_impression"), 1);
  answer("Action__Delete");
  EXPECT_EQ(eventCount("alert_no_data_delete"), 1);
  ASSERT_TRUE(shownAlert());
  EXPECT_EQ(shownAlert()->actionTitles(), texts({"Action__Cancel", "Action__Yes"}));
  answer("Action__Yes");
  EXPECT_EQ(recorder()->state(), RouteManagerState::readyToRecord);
  EXPECT_EQ(eventCount("route_discarded"), 1);
  EXPECT_TRUE(routesService()->routes().empty());
}

// The recorder is ready and the event is logged as soon as Save is answered, while the message is
// looked for only after the writes are finished and the route is in the service.
TEST_F(PadTripTest, ASavedTripIsStoredBeforeItIsSaidSaved) {
  useSampleDrive();
  launchToTabs();
  recordAndPause(30);
  ASSERT_GT(recorder()->route()->locationPointsArray().size(), 2u);
  tap(panel()->endButton);
  // Cleared after the end sheet is up, so that the animations found below come from answering it
  // and not from starting or pausing.
  platform::Animator::main().clearLog();
  answer("Action__Save");
  const auto& animations = platform::Animator::main().log();
  EXPECT_TRUE(std::any_of(animations.begin(), animations.end(), [](const auto& record) {
    return record.duration == TripViewController::kAnimationDuration;
  })) << "the panel and the tab bar animate back";
  EXPECT_EQ(recorder()->state(), RouteManagerState::readyToRecord);
  EXPECT_EQ(eventCount("route_recorded"), 1);
  finishWrites();
  EXPECT_EQ(routesService()->routes().size(), 1u);
  ASSERT_TRUE(shownAlert());
  EXPECT_EQ(shownAlert()->message(), platform::localizedString("Alert__SuccessfullySavedRoute"));
  answer("Action__OK");
  EXPECT_FALSE(shownAlert());
  // The end animates the panel, shows the tab bar, takes the line off and resets the values.
  EXPECT_TRUE(map().mapView()->overlays().empty());
  EXPECT_FALSE(map().startRouteAnnotation());
  EXPECT_EQ(screen()->dataView.lock()->distanceCell.lock()->value().string(), "-");
}

// The question is opened for one trip and answered when another has taken its place. The answer
// must apply to the trip it was asked about, or to none.
TEST_F(PadTripTest, AConfirmationThatOutlivedItsTripChangesNothing) {
  useSampleDrive();
  launchToTabs();
  recordAndPause(20);
  tap(panel()->endButton);
  answer("Action__Delete");
  // Held by the test, so it can still be answered after its trip is gone.
  auto confirmation = shownAlert();
  ASSERT_TRUE(confirmation);
  // Meanwhile the trip is ended elsewhere (the watch) and a new one is started and paused.
  recorder()->stop(korvane::RemoveData::no);
  settle();
  recorder()->start();
  // Paused like the old trip, so the recorder is in the very state the question was asked in. A
  // check of the state alone would let the answer through; only comparing the trip itself stops
  // it.
  recorder()->pause();
  settle();
  const auto newTrip = recorder()->route();
  const int discarded = eventCount("route_discarded");
  // Answered on the alert the test holds, since by now it need not be the one on screen.
  ASSERT_TRUE(confirmation->answer(platform::localizedString("Action__Yes")));
  settle();
  EXPECT_EQ(recorder()->state(), RouteManagerState::suspended);
  EXPECT_EQ(recorder()->route(), newTrip) << "the new trip is neither stopped nor discarded";
  EXPECT_EQ(eventCount("route_discarded"), discarded);
}

// Checks both sides of one rule: a control tapped during an edit stores the typed name first, and
// a control tapped without an edit leaves the name alone.
TEST_F(PadTripTest, ControlsCommitANameOnlyWhileItIsEdited) {
  useSampleDrive();
  launchToTabs();
  recordAndPause(10);
  ASSERT_FALSE(panel()->routeNameView.lock()->isHidden());
  tap(panel()->editNameButton);
  auto field = panel()->accessoryTextField();
  // Emptied first, as the text is inserted into what the field already holds and the name would
  // otherwise be a mix of both.
  field->clear();
  field->insertText("Harbour loop");
  tapStart();  // resume
  EXPECT_EQ(recorder()->state(), RouteManagerState::recording);
  EXPECT_EQ(recorder()->route()->name(), "Harbour loop") << "stored before resuming";

  // End that trip, start another and pause it: it keeps its default name.
  tapStart();
  tap(panel()->endButton);
  answer("Action__Save");
  finishWrites();
  answer("Action__OK");
  ASSERT_EQ(recorder()->state(), RouteManagerState::readyToRecord);
  // No edit is open in this trip. If starting or pausing stored whatever the field held, the name
  // typed for the last trip could end up on this one.
  recordAndPause(5);
  EXPECT_NE(recorder()->route()->name(), "Harbour loop");
  EXPECT_EQ(panel()->routeNameValueLabel.lock()->text(), recorder()->route()->name());
}

TEST_F(PadTripTest, TheTabBarHidesWhileRecording) {
  launchToTabs();
  auto bar = tabs()->tabBar();
  // The vertical axis points down, so a bar moved off the foot of the screen has a larger top edge
  // than this one.
  const double shownY = bar->frame().minY();
  tapStart();
  EXPECT_GT(bar->frame().minY(), shownY) << "hidden while recording";
  tabs()->setSelectedIndex(static_cast<std::size_t>(korvane::MainTabs::settings));
  settle();
  platform::Animator::main().clearLog();
  // Not settled on purpose of the check below: the bar has to be away as soon as the tab opens,
  // without waiting for an animation.
  tabs()->setSelectedIndex(static_cast<std::size_t>(korvane::MainTabs::trip));
  EXPECT_GT(bar->frame().minY(), shownY) << "at once when the tab opens";
  tapStart();
  EXPECT_EQ(bar->frame().minY(), shownY) << "paused: shown again";
}

// Turned while recording, the tab bar came back to the new foot and was hidden again, but the
// panels and the map kept ending above where it had been: an empty strip of about 80 points.
// Whatever the turn, the areas reach down to the screen's foot while the bar is hidden.
TEST_F(PadTripTest, TurnedWhileRecordingTheAreasReachTheFootWhereTheTabBarWas) {
  launchToTabs();
  tapStart();
  ASSERT_EQ(recorder()->state(), RouteManagerState::recording);
  for (const auto orientation :
       {platform::DeviceOrientation::landscapeLeft, platform::DeviceOrientation::portrait,
        platform::DeviceOrientation::landscapeRight}) {
    SCOPED_TRACE(std::to_string(static_cast<int>(orientation)));
    app->device().setOrientation(orientation);
    app->attemptRotationToDeviceOrientation();
    settle();
    const auto window = delegate->window();
    const auto& bar = tabs()->tabBar();
    // The hiding must survive the turn: measured against the new height, the bar's top edge lies
    // at or below the window's foot.
    EXPECT_GE(bar->frame().minY(), window->bounds().height()) << "the bar is away";
    // The areas' margin and the home indicator's inset lie below them, nothing as tall as a bar.
    const double foot = window->bounds().height() - window->safeAreaInsets().bottom;
    // Side by side when turned, every area; upright, the map under the two panels.
    const bool turned = platform::isLandscape(orientation);
    std::vector<std::shared_ptr<platform::View>> lowest{screen()->mapPage()->view()};
    if (turned) lowest.insert(lowest.end(), {panel(), screen()->dataView.lock()});
    for (const auto& area : lowest) {
      // Converting to no view gives window coordinates, which makes areas with different parents
      // comparable with the foot.
      const double bottom = area->convert(area->bounds(), nullptr).maxY();
      EXPECT_LE(bottom, foot);
      // Together with the line above this leaves a narrow band: an area may end a little above the
      // foot, but by less than the bar's height.
      EXPECT_LT(foot - bottom, bar->frame().height()) << "a strip where the bar was";
    }
  }
}

TEST_F(PadTripTest, ExpandingTheMapCoversTheScreenAndTheStatusBarFollowsTheMapType) {
  launchToTabs();
  auto s = screen();
  EXPECT_FALSE(s->mapPage()->expandButton.lock()->isHidden()) << "the tablet's map expands";
  tap(s->mapPage()->expandButton);
  EXPECT_TRUE(s->isMapExpanded());
  EXPECT_EQ(s->mapPage()->expandButton.lock()->image(platform::ControlState::normal),
            korvane::imageNamed("mapCollapseIcon"));
  // Square corners and a frame equal to the whole view show that the map covers everything, not
  // just that the flag was set.
  EXPECT_EQ(map().layer()->cornerRadius(), 0);
  EXPECT_EQ(map().frame(), s->view()->bounds());
  EXPECT_FALSE(s->mapPage()->speedPanel.lock()->isHidden()) << "shown once the animation ended";
  EXPECT_FALSE(s->mapPage()->gpsSignalLevelView.lock()->isHidden());
  EXPECT_EQ(s->preferredStatusBarStyle(), platform::StatusBarStyle::darkContent)
      << "muted standard map in light mode";

  // Satellite from the map settings: light content, the other colour, the type stored.
  s->showGPSSignal();  // a sheet in between does not matter
  settle();
  s->dismiss(false);
  settle();
  s->mapPage()->mapSettingsButtonAction();
  settle();
  // Kept for the comparison further down, where opening the settings again must bring back this
  // very object.
  auto sheet = s->presentedViewController();
  ASSERT_TRUE(sheet);
  s->mapPage()
      ->mapSettingsButtonAction();  // presenting again while shown is refused, no second sheet
  s->dismiss(false);
  settle();
  s->mapPage()->mapTypeDidChange(platform::MapType::satellite);
  EXPECT_EQ(s->preferredStatusBarStyle(), platform::StatusBarStyle::lightContent);
  EXPECT_EQ(s->mapPage()->statusBarPlaceholder.lock()->currentOption(),
            korvane::StatusBarPlaceholderOption::other);
  // The setting holds the raw value of the map type, not the enumerator, so the comparison
  // converts it.
  EXPECT_EQ(settings()->mapType(), platform::rawValue(platform::MapType::satellite));
  s->mapPage()->mapSettingsButtonAction();
  settle();
  EXPECT_EQ(s->presentedViewController(), sheet) << "the same sheet, kept";
  s->dismiss(false);
  settle();

  // Leaving the tab collapses the map; the box and bars hide at once.
  s->reset();
  EXPECT_FALSE(s->isMapExpanded());
  EXPECT_TRUE(s->mapPage()->speedPanel.lock()->isHidden());
  EXPECT_EQ(map().layer()->cornerRadius(), TripViewController::kMapCornerRadius);
}

TEST_F(PadTripTest, TheMapShowsTheSpeedAndTheFollowButtonCycles) {
  launchToTabs();
  settings()->setSpeedUnitType(trellium::Units::km);
  // The fix has a speed of 3.6 m/s, which is 12.96 km/h. The label reads 12.9, so the digits are
  // cut off; rounding would give 13.0.
  source->deliverAt(env.now(), {platform::Location{env.now(), {48.1, 11.5}, 500, 5, 5, 3.6, 90}});
  settle();
  EXPECT_EQ(screen()->mapPage()->currentSpeedLabel.lock()->text(), "12.9km/h");
  // Following is on after the launch, so the first tap adds the heading, the second switches it
  // off and the third brings it back on. The drag below therefore starts from a map that follows
  // the user.
  const char* icons[] = {"mapFollowUserHeadingIcon", "mapFollowUserOffIcon", "mapFollowUserOnIcon"};
  for (const char* icon : icons) {
    tap(screen()->mapPage()->followUserLocationButton);
    EXPECT_EQ(
        screen()->mapPage()->followUserLocationButton.lock()->image(platform::ControlState::normal),
        korvane::imageNamed(icon));
  }
  const auto m = map().convert(map().bounds(), nullptr);
  // Drags from the middle of the map, in window coordinates, 40 points right and 20 down. Moving
  // the map by hand must end the following, or the next fix would pull it back.
  delegate->window()->pan({{m.midX(), m.midY()}, {m.midX() + 40, m.midY() + 20}});
  settle();
  EXPECT_EQ(map().trackingMode(), trellium::FollowUserTrackingMode::off);
  EXPECT_EQ(
      screen()->mapPage()->followUserLocationButton.lock()->image(platform::ControlState::normal),
      korvane::imageNamed("mapFollowUserOffIcon"));
}

TEST_F(PadTripTest, WithTheVerticalLockLandscapeChangesNothing) {
  launchToTabs();
  settings()->setOrientationLockType(korvane::OrientationLockType::vertical);
  auto background = screen()->backgroundImageView.lock();
  const auto picture = background->image();
  // The layouts are switched by constraint priority, so an unchanged priority means the upright
  // layout is still in force.
  const float portrait = screen()->portraitConstraints.front()->priority();
  app->device().setOrientation(platform::DeviceOrientation::landscapeLeft);
  settle();
  EXPECT_EQ(background->image(), picture);
  EXPECT_EQ(screen()->portraitConstraints.front()->priority(), portrait);
  // Needed besides the comparison above, which would also pass if the upright constraints had been
  // off from the start.
  EXPECT_EQ(screen()->portraitConstraints.front()->priority(), TripViewController::kOnPriority);
}

// The appearance sheet (nine scale presets under the dial choice) takes the screen's height less
// a margin in either orientation, not the action sheets' fixed size that ends at the scale header.
TEST_F(PadTripTest, TheAppearanceSheetIsAsTallAsTheScreenAllows) {
  launchToTabs();
  auto s = screen();
  for (const auto orientation :
       {platform::DeviceOrientation::portrait, platform::DeviceOrientation::landscapeLeft}) {
    SCOPED_TRACE(static_cast<int>(orientation));
    app->device().setOrientation(orientation);
    app->attemptRotationToDeviceOrientation();
    settle();
    s->showAppearance();
    settle();
    auto sheet = s->presentedViewController();
    ASSERT_TRUE(sheet);
    const platform::Rect window = delegate->window()->bounds();
    // Upright the window is 1180 points high and the sheet 1100; turned it is 820 and the sheet
    // 740. Both are above 620, so a sheet of one fixed height cannot pass in both rounds.
    EXPECT_EQ(sheet->view()->frame().height(), window.height() - 80);
    EXPECT_GT(sheet->view()->frame().height(), 620);
    // Closed before the next round, so that the sheet is presented again and measured in the new
    // orientation.
    s->dismiss(false);
    settle();
  }
}

// The signal sheet must come back as the same object when it is opened again, while the head-up
// display must be a different one.
TEST_F(PadTripTest, SheetsAreKeptAndTheHeadUpDisplayIsNewEachTime) {
  launchToTabs();
  auto s = screen();
  s->showGPSSignal();
  settle();
  const auto gps = s->presentedViewController();
  ASSERT_TRUE(gps);
  EXPECT_EQ(gps->modalPresentationStyle(), platform::ModalPresentationStyle::formSheet);
  s->dismiss(false);
  settle();
  s->showGPSSignal();
  settle();
  EXPECT_EQ(s->presentedViewController(), gps);
  s->dismiss(false);
  settle();
  s->showAppearance();
  settle();
  ASSERT_TRUE(s->presentedViewController());
  s->dismiss(false);
  settle();

  s->showHUD();
  settle();
  // Holding on to the first display also keeps its address taken, so the comparison at the end
  // cannot be misled by a new object placed where the old one was.
  auto first = std::dynamic_pointer_cast<korvane::HUDViewController>(s->presentedViewController());
  ASSERT_TRUE(first);
  EXPECT_EQ(first->modalPresentationStyle(), platform::ModalPresentationStyle::fullScreen);
  EXPECT_EQ(first->modalTransitionStyle(), platform::ModalTransitionStyle::crossDissolve);
  EXPECT_TRUE(s->isHUDShown());
  EXPECT_EQ(first->view()->frame(), delegate->window()->bounds()) << "turned, it covers the screen";
  EXPECT_TRUE(s->prefersStatusBarHidden());
  first->closeButtonAction();
  settle();
  EXPECT_FALSE(s->presentedViewController());
  EXPECT_FALSE(s->isHUDShown());
  s->showHUD();
  settle();
  EXPECT_NE(s->presentedViewController(), first) << "made new each time";
}

// The head-up display opened upright and then turned (and turned back) still covers the whole
// window with its close and flip buttons on screen; it once stayed a strip a third as wide.
TEST_F(PadTripTest, TheHeadUpDisplayFollowsTurnsAndKeepsItsButtonsOnScreen) {
  launchToTabs();
  auto s = screen();
  for (const auto opened :
       {platform::DeviceOrientation::portrait, platform::DeviceOrientation::landscapeLeft}) {
    app->device().setOrientation(opened);
    app->attemptRotationToDeviceOrientation();
    settle();
    s->showHUD();
    settle();
    auto hud = std::dynamic_pointer_cast<korvane::HUDViewController>(s->presentedViewController());
    ASSERT_TRUE(hud);
    // Ends with the orientation it was opened in, so the way back is checked as well as the turns
    // away. One display stays open for all four turns.
    for (const auto turned :
         {platform::DeviceOrientation::landscapeLeft, platform::DeviceOrientation::portrait,
          platform::DeviceOrientation::landscapeRight, opened}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(opened)) + " then " +
                   std::to_string(static_cast<int>(turned)));
      app->device().setOrientation(turned);
      app->attemptRotationToDeviceOrientation();
      settle();
      const platform::Rect window = delegate->window()->bounds();
      EXPECT_EQ(hud->view()->frame(), window);
      // Judged by the window's shape and not by the device. Both landscape turns are thus held to
      // the same transform, the one for landscape left.
      const bool portrait = window.height() > window.width();
      EXPECT_EQ(hud->view()->transform(),
                korvane::HUDViewController::transform(
                    platform::UserInterfaceIdiom::pad,
                    portrait ? platform::DeviceOrientation::portrait
                             : platform::DeviceOrientation::landscapeLeft));
      for (const auto& button : {hud->closeButton.lock(), hud->invertButton.lock()}) {
        // The display's view carries a transform, so the button's own frame says nothing about the
        // screen; the box is taken through to window coordinates.
        const platform::Rect box = button->convert(button->bounds(), nullptr);
        // Negative insets widen the window by half a point on each side, which allows for rounding
        // in the transform.
        EXPECT_TRUE(window.insetBy(-0.5, -0.5).contains(box)) << box.x() << "," << box.y();
      }
    }
    hud->closeButtonAction();
    settle();
  }
}

TEST_F(PadTripTest, TheReplayedDriveShowsOnTheWholeScreen) {
  useSampleDrive();
  launchToTabs();
  tapStart();
  for (int second = 0; second < 90; ++second) env.advance(1);
  settle();
  const auto route = recorder()->route();
  ASSERT_TRUE(route);
  // Makes sure that the drive really moved, or the checks below could agree on an empty trip.
  ASSERT_GT(route->additionalInfo().distance, 100);
  const auto& fix = locationService()->locationObserver()->value();
  ASSERT_TRUE(fix && fix->locationPoint());
  const double factor = unitsProvider()->factors().speed;
  auto dial = panel()->analogSpeedometerView.lock()->scaleView.lock();
  // The expected angle is worked out from the latest fix with the dial's own function, unit factor
  // and top of scale, so it tests that the dial got this fix, not the formula itself.
  EXPECT_FLOAT_EQ(dial->previousSpeedAngle(),
                  korvane::AnalogSpeedometerScaleView::angle(fix->locationPoint()->speed(), factor,
                                                             dial->maxScaleValue));
  auto data = screen()->dataView.lock();
  EXPECT_EQ(data->distanceCell.lock()->value().string(),
            unitsProvider()->distanceText(route->additionalInfo().distance, 1, ""));
  EXPECT_NE(data->locationValue.lock()->attributedText().string(), "-");
  ASSERT_TRUE(map().routePolylineOverlay()) << "the line on the map";

  const auto light = platform::Renderer::render(*delegate->window());
  // The window is 820 by 1180 points, drawn at two pixels to the point.
  EXPECT_EQ(light->pixelWidth(), 1640);
  EXPECT_EQ(light->pixelHeight(), 2360);
  EXPECT_TRUE(light->writePNG(folder / "pad_trip_light.png"));
  app->setUserInterfaceStyle(platform::UserInterfaceStyle::dark);
  settle();
  const auto dark = platform::Renderer::render(*delegate->window());
  EXPECT_TRUE(dark->writePNG(folder / "pad_trip_dark.png"));
  // Nothing but the interface style is changed between the two pictures, so equal bytes would mean
  // that the dark style never reached the drawing.
  EXPECT_NE(dark->encodePNG(), light->encodePNG());
}

}  // namespace
}  // namespace shell_test
