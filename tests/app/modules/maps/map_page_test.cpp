/*
 * These tests run the live map page against a recorder, a location stream, a map type stream and
 * settings that the harness supplies. Most of them call open(), which puts a new page into a stub
 * tab container, then push a value into one of the streams or touch the window and read the map,
 * the labels and the status bar back. The last test instead lets a real trip coordinator build the
 * page and its settings popup, to show that both work on one map type stream. What the recorder
 * holds, and the listeners that must hear a fix before the page does, have to be in place before
 * open().
 */
#include <gtest/gtest.h>

#include "app/kit/kit_assets.hpp"
#include "app/kit/main_tabs.hpp"
#include "app/kit/named_colors.hpp"
#include "app/modules/active_trip/phone/phone_trip_coordinator.hpp"
#include "app/modules/active_trip/phone/phone_trip_host.hpp"
#include "app/modules/maps/map_settings_popup_view_controller.hpp"
#include "app/modules/maps/map_view_controller.hpp"
#include "platform/maps/map_point.hpp"
#include "tests/app/modules/active_trip/paused_trip_test_support.hpp"
#include "tests/app/modules/maps/map_screen_harness.hpp"

namespace korvane {
namespace {

using platform::MapType;
using testing::pausedTrip;
using trellium::FollowUserTrackingMode;
using trellium::LocationPointObservingValue;

// A tab container that counts the status-bar updates it is asked for; nothing else is used.
class CountingTabsContainer : public platform::ViewController,
                              public ITabsViewContainer,
                              public IPhoneTripHost {
 public:
  void handle(ExternalAction) override {}
  bool isHUDShown() const override { return false; }
  void setHUDShown(bool) override {}
  std::shared_ptr<ISwitchableContainer> switchableContainer() const override { return nullptr; }
  void setSwitchableContainer(std::weak_ptr<ISwitchableContainer>) override {}
  const std::optional<std::vector<std::shared_ptr<platform::ViewController>>>& viewControllers()
      const override {
    // The result is a reference, so an empty member has to stand behind it; setViewControllers()
    // stores nothing there.
    return controllers_;
  }
  void setViewControllers(
      std::optional<std::vector<std::shared_ptr<platform::ViewController>>>) override {}
  std::shared_ptr<IPausedTripPulleyController> pausedRoutePulley() const override {
    return nullptr;
  }
  void setPausedRoutePulley(std::shared_ptr<IPausedTripPulleyController>) override {}
  std::shared_ptr<TripControls> tripControls() const override { return nullptr; }
  void setOnTabSelected(std::function<void(int)>) override {}
  void selectTab(MainTabs) override {}
  void updateVisibleController() override {}
  std::shared_ptr<platform::ViewController> asViewController() override {
    // Works only for an object owned by a shared_ptr, which is why the tests create the container
    // with make_shared.
    return shared_from_this();
  }

 private:
  std::optional<std::vector<std::shared_ptr<platform::ViewController>>> controllers_;
};

// The trip tab's screens, real only where the map lives: the live map page and its popup.
class MapOnlyTripFactory final : public IPhoneTripCoordinatorFactory {
 public:
  // Keeps a real factory for the two screens under test; the other methods give bare view
  // controllers or null, which is enough for the coordinator to start.
  explicit MapOnlyTripFactory(PhoneTripServices services) : real_(std::move(services)) {}
  std::shared_ptr<platform::ViewController> makeLiveData(std::function<void()>) override {
    return std::make_shared<platform::ViewController>();
  }
  std::shared_ptr<platform::ViewController> makeSpeedometer(std::shared_ptr<SignalObservable>,
                                                            std::function<void()>,
                                                            std::function<void()>,
                                                            std::function<void()>) override {
    return std::make_shared<platform::ViewController>();
  }
  std::shared_ptr<platform::ViewController> makeLiveMap(
      std::shared_ptr<MapTypeObservable> typeObserver, std::function<void()> onGPSSignal,
      std::function<void()> onMapSettings) override {
    // The real page is returned and also remembered, so the test can reach its outlets. If the
    // real factory made some other type, the cast would give null, which the test checks for
    // before using the page.
    livePage = std::dynamic_pointer_cast<MapViewController>(real_.makeLiveMap(
        std::move(typeObserver), std::move(onGPSSignal), std::move(onMapSettings)));
    return livePage;
  }
  std::shared_ptr<IPausedTripPulleyController> makePausedTripSheet(
      double, std::shared_ptr<TripControls>) override {
    return nullptr;
  }
  std::shared_ptr<IHUDViewController> makeHUD(std::function<void()>) override { return nullptr; }
  std::shared_ptr<platform::ViewController> makeGPSSignalPopup(std::function<void()>) override {
    return std::make_shared<platform::ViewController>();
  }
  std::shared_ptr<platform::ViewController> makeMapSettingsPopup(
      std::shared_ptr<MapTypeObservable> typeObserver, std::function<void()> onClose) override {
    // Counted on every request, so a coordinator that made a new popup at each opening would be
    // noticed.
    ++popupsMade;
    popup = std::dynamic_pointer_cast<MapSettingsPopupViewController>(
        real_.makeMapSettingsPopup(std::move(typeObserver), std::move(onClose)));
    return popup;
  }
  std::shared_ptr<platform::ViewController> makeSpeedometerAppearance(
      std::shared_ptr<SignalObservable>, std::function<void()>) override {
    return std::make_shared<platform::ViewController>();
  }

  // Owning pointers: the page and the popup live on after the coordinator is gone, which the end
  // of the trip tab test depends on.
  std::shared_ptr<MapViewController> livePage;
  std::shared_ptr<MapSettingsPopupViewController> popup;
  int popupsMade = 0;

 private:
  PhoneTripCoordinatorFactory real_;
};

// Adds to the harness the page, its container and counters for the two hooks the page is given.
// The tests reach the streams through publish() and tellRecorderObservers().
class MapPageTest : public testing::MapScreenHarness {
 protected:
  /// Opens the page inside a tab container, with `stored` as the stored and streamed map type.
  void open(MapType stored = MapType::mutedStandard) {
    // The type goes into both the settings and the stream, so the two agree at the start as they
    // would after an earlier choice was stored.
    settings->setMapType(platform::rawValue(stored));
    typeObserver = MapTypeObservable::create(stored);
    page = MapViewController::make(
        mapServices(), typeObserver, [this] { ++signalTaps; }, [this] { ++settingsTaps; });
    // Every call makes a new container and a new page, so a test may change the environment and
    // call open() again.
    tabs = std::make_shared<CountingTabsContainer>();
    window->setRootViewController(tabs);
    // The container is already the window's root, so embedding the page brings it into a live
    // window; the layout that follows gives its views frames to be tapped.
    tabs->embedChild(page, *tabs->view());
    window->layoutIfNeeded();
  }
  // Looks the map up at every call, so after a second open() it is the new page's map. It needs a
  // loaded page, as the pointer is not checked.
  trellium::RouteMapView& map() { return *page->tripMapView.lock(); }
  std::shared_ptr<const platform::Image> followIcon() {
    return page->followUserLocationButton.lock()->image(platform::ControlState::normal);
  }
  // Feeds the service's own stream, so a value reaches every subscriber without a location source.
  void publish(std::optional<LocationPointObservingValue> value) {
    locationService->locationObserver()->notify(std::move(value));
  }
  void tellRecorderObservers(RouteManagerState state, trellium::RoutePtr route) {
    // The state goes out before the update, and a null route stands for a trip that has ended,
    // which gets no update call.
    recorder->announce(route, state);
    if (route) recorder->tellUpdate();
  }

  std::shared_ptr<MapTypeObservable> typeObserver;
  std::shared_ptr<CountingTabsContainer> tabs;
  std::shared_ptr<MapViewController> page;
  int signalTaps = 0;
  int settingsTaps = 0;
};

TEST_F(MapPageTest, LoadingSetsTheMapUpFromTheSettings) {
  open(MapType::hybrid);
  EXPECT_EQ(page->currentSpeedTitleLabel.lock()->text(), "Speed");
  EXPECT_EQ(page->currentSpeedLabel.lock()->text(), "-");
  EXPECT_EQ(map().mapType(), MapType::hybrid);
  EXPECT_EQ(map().routeMapType(), trellium::RouteMapType::renderingRoute);
  EXPECT_EQ(map().routeLineWidth(), trellium::RouteLineWidthType::basedOnMapRoads());
  EXPECT_EQ(map().startAndFinishAnnotationAnchorPoint(), (platform::Point{0.5, 0.5}));
  EXPECT_EQ(map().startImage(), imageNamed("startRouteFlag"));
  EXPECT_EQ(map().finishImage(), imageNamed("endRouteFlag"));
  // Asserted before the first and the last colour are read by index.
  ASSERT_EQ(map().gradientColors().size(), 5u);
  EXPECT_EQ(map().gradientColors()[0], speedGradientColors()[0].resolved(false));
  EXPECT_EQ(map().gradientColors()[4], speedGradientColors()[4].resolved(false));
  EXPECT_EQ(map().locationImage(), image(ImageKeys::icUserLocation));
  EXPECT_EQ(map().trackingMode(), FollowUserTrackingMode::on);
  EXPECT_EQ(followIcon(), imageNamed("mapFollowUserOnIcon"));
  EXPECT_EQ(page->statusBarPlaceholder.lock()->currentOption(), StatusBarPlaceholderOption::other);
  std::vector<const RouteRecorderObserver*> observers;
  recorder->observers.forEach(
      [&](const RouteRecorderObserver& observer) { observers.push_back(&observer); });
  // Compares addresses, so the page must be registered exactly once and be the only observer.
  EXPECT_EQ(observers, (std::vector<const RouteRecorderObserver*>{page.get()}));
}

TEST_F(MapPageTest, TheMapDrawsUnderTheLineFromTheEnvironmentsTileSource) {
  open();
  EXPECT_EQ(map().mapView()->tileSource(), nullptr) << "none given: the plain fill";
  const auto tiles = std::make_shared<testing::EmptyTileSource>();
  // Set between the two calls because the page takes its tile source as it is built; the first
  // page is not expected to change.
  screenEnvironment.tileSource = tiles;
  open();
  EXPECT_EQ(map().mapView()->tileSource(), tiles);
}

TEST_F(MapPageTest, TheFollowButtonCyclesAndADragTurnsFollowingOff) {
  open();
  struct Step {
    FollowUserTrackingMode mode;
    const char* icon;
  };
  // Loading leaves following on, so the first tap adds the heading, the second turns it off and
  // the third is back at the start.
  const Step cycle[] = {
      {FollowUserTrackingMode::onWithHeading, "mapFollowUserHeadingIcon"},
      {FollowUserTrackingMode::off, "mapFollowUserOffIcon"},
      {FollowUserTrackingMode::on, "mapFollowUserOnIcon"},
  };
  for (const Step& step : cycle) {
    SCOPED_TRACE(step.icon);
    tapView(*page->followUserLocationButton.lock());
    EXPECT_EQ(map().trackingMode(), step.mode);
    EXPECT_EQ(followIcon(), imageNamed(step.icon));
  }
  // The cycle has just ended with following on, so the change to off can only be the work of this
  // drag.
  window->pan({{100, 400}, {150, 420}, {200, 440}});
  EXPECT_EQ(map().trackingMode(), FollowUserTrackingMode::off);
  EXPECT_EQ(followIcon(), imageNamed("mapFollowUserOffIcon"));
}

TEST_F(MapPageTest, LocationValuesMoveTheMarkerAndShowTheSpeed) {
  open();
  // 3.6 m/s times 3.6 is 12.96 km/h. Cutting after one decimal gives 12.9 where rounding to the
  // nearest would give 13.0.
  publish(LocationPointObservingValue::point(fix(48.137, 11.575, 3.6)));
  const auto& text = page->currentSpeedLabel.lock()->attributedText();
  EXPECT_EQ(text.string(), "12.9km/h") << "12.96 rounded down, the unit right after the number";
  EXPECT_EQ(text.attributes(0).font->pointSize(), MapViewController::kSpeedValueSize);
  // The first character belongs to the number and the last to the unit, so these two checks cover
  // both font sizes in the one text.
  EXPECT_EQ(text.attributes(text.length() - 1).font->pointSize(),
            MapViewController::kSpeedUnitSize);
  auto marker = map().userLocationAnnotation();
  ASSERT_TRUE(marker);
  // A copy of the position, so it can be compared after the next value even though the marker is
  // the same object.
  const platform::Coordinate2D where = marker->coordinate();
  EXPECT_NEAR(where.latitude, 48.137, 1e-9);

  publish(LocationPointObservingValue::disabledLocationUpdates());
  EXPECT_EQ(page->currentSpeedLabel.lock()->text(), "-");
  EXPECT_EQ(map().userLocationAnnotation(), marker);
  EXPECT_EQ(map().userLocationAnnotation()->coordinate(), where) << "the marker stays";
}

TEST_F(MapPageTest, TheRecordersTripIsDrawnAndGoesWhenTheTripEnds) {
  // The recorder has its trip before the page exists and announces nothing afterwards, so the page
  // must ask for the state while it loads.
  recorder->hold(pausedTrip(3), RouteManagerState::suspended);
  open();
  EXPECT_EQ(map().locationImage(), image(ImageKeys::icPausedUserLocation))
      << "a paused trip shows the paused marker at once";
  ASSERT_TRUE(map().routePolylineOverlay()) << "the recorder's trip is drawn at once";
  EXPECT_EQ(map().routePolylineOverlay()->pointCount(), 3u);
  // Gives the map a user marker, which the last step needs in order to show that it outlives the
  // trip.
  publish(LocationPointObservingValue::point(fix(48.0, 11.0, 2)));

  tellRecorderObservers(RouteManagerState::recording, pausedTrip(4));
  ASSERT_TRUE(map().routePolylineOverlay());
  // Still one overlay after a second trip of four points: the new line replaces the three-point
  // one and is not laid over it.
  EXPECT_EQ(map().mapView()->overlays().size(), 1u);
  EXPECT_TRUE(map().startRouteAnnotation());
  EXPECT_EQ(map().locationImage(), image(ImageKeys::icUserLocation));

  const auto marker = map().userLocationAnnotation();
  tellRecorderObservers(RouteManagerState::readyToRecord, nullptr);
  EXPECT_TRUE(map().mapView()->overlays().empty());
  EXPECT_FALSE(map().startRouteAnnotation());
  EXPECT_FALSE(map().finishRouteAnnotation());
  // Without this, a marker that was missing both before and after would pass the comparison as
  // null against null.
  ASSERT_TRUE(marker);
  EXPECT_EQ(map().userLocationAnnotation(), marker) << "the user marker stays";
}

// The line was redrawn only with the recorder's once-a-second call while the marker moved with
// each fix, so at 165 km/h it ended about 35 points behind the arrow. A fix the trip takes now
// reaches the line with the marker; one it leaves out changes nothing.
TEST_F(MapPageTest, AFixTheTripTakesReachesTheLineWithTheMarker) {
  // The recorder and the listener below share this one trip, so a point appended by the listener
  // is in the route the page draws.
  const trellium::RoutePtr trip = pausedTrip(3);
  recorder->hold(trip, RouteManagerState::recording);
  // As the app's recorder does, a listener that started before the page appends what it takes.
  bool tripTakesFixes = true;
  // Subscribed ahead of open() so that the point is in the trip by the time the page hears the
  // same value. The subscription is declared after the locals it captures by reference, so it ends
  // before they do.
  const platform::Subscription taking =
      locationService->locationObserver()->subscribe([&](const LocationPointObservingValue& value) {
        if (tripTakesFixes && value.locationPoint()) trip->append(value.locationPoint());
      });
  open();
  // Brings up the first line of three points, the state from which the next fix has to extend it.
  recorder->tellUpdate();
  ASSERT_TRUE(map().routePolylineOverlay());
  ASSERT_EQ(map().routePolylineOverlay()->pointCount(), 3u);

  // 46 m/s is 165.6 km/h, the speed at which a late line is easy to see.
  const trellium::LocationPointPtr taken = fix(48.0027, 11.0, 46);
  publish(LocationPointObservingValue::point(taken));
  ASSERT_TRUE(map().routePolylineOverlay());
  EXPECT_EQ(map().routePolylineOverlay()->points().back(),
            platform::mapPointForCoordinate(taken->coordinate()))
      << "the line ends at the fix the marker moved to, before the recorder's next call";
  EXPECT_EQ(map().userLocationAnnotation()->coordinate(), taken->coordinate());

  tripTakesFixes = false;
  // Holding the old overlay makes the comparison exact: if the page drew the line again it would
  // be another object, even with the same points.
  const auto line = map().routePolylineOverlay();
  publish(LocationPointObservingValue::point(fix(48.0036, 11.0, 46)));
  EXPECT_EQ(map().routePolylineOverlay(), line) << "a fix the trip left out draws nothing";
}

TEST_F(MapPageTest, ChoosingSatelliteStoresItAndRepaintsTheStatusBar) {
  open();
  EXPECT_EQ(page->statusBarPlaceholder.lock()->currentOption(),
            StatusBarPlaceholderOption::standard);
  EXPECT_EQ(page->preferredStatusBarStyle(), platform::StatusBarStyle::darkContent);
  // Loading may already have asked for updates, so the count is taken here and only the increase
  // of one is checked.
  const int updates = tabs->statusBarAppearanceUpdateCount();

  typeObserver->notify(MapType::satellite);
  EXPECT_EQ(map().mapType(), MapType::satellite);
  EXPECT_EQ(settings->mapType(), platform::rawValue(MapType::satellite));
  const auto strip = page->statusBarPlaceholder.lock();
  EXPECT_EQ(strip->currentOption(), StatusBarPlaceholderOption::other);
  EXPECT_EQ(strip->layer()->backgroundColor(),
            statusBarPlaceholderColor(StatusBarPlaceholderOption::other).resolved(false));
  EXPECT_EQ(page->preferredStatusBarStyle(), platform::StatusBarStyle::lightContent);
  EXPECT_EQ(tabs->statusBarAppearanceUpdateCount(), updates + 1);

  // The style changes first and the type second. In light the muted map had dark status bar
  // content, so the light content below comes from the dark style and not from the map type alone.
  screenEnvironment.setStyle(platform::UserInterfaceStyle::dark);
  typeObserver->notify(MapType::mutedStandard);
  EXPECT_EQ(page->preferredStatusBarStyle(), platform::StatusBarStyle::lightContent)
      << "the muted standard map in the dark";
}

TEST_F(MapPageTest, ButtonsReachTheHooksAndTheMap) {
  open();
  const double span = map().mapView()->region().span.latitudeDelta;
  tapView(*findButton("map.zoomIn"));
  EXPECT_LT(map().mapView()->region().span.latitudeDelta, span);
  tapView(*findButton("map.zoomOut"));
  // Zooming in and out again goes through floating-point arithmetic, so the span is compared
  // within a billionth of itself and not for equality.
  EXPECT_NEAR(map().mapView()->region().span.latitudeDelta, span, span * 1e-9);
  tapView(*findButton("map.settings"));
  EXPECT_EQ(settingsTaps, 1);
  // The badge reports taps only while it is clickable, so a counted tap also shows that the page
  // has made it so.
  tapView(*page->gpsSignalLevelView.lock());
  EXPECT_EQ(signalTaps, 1);
}

// The signal badge stands on its dark plate over the map, light or dark: bare, its white glyph
// and bars vanished on a light map and it read as no signal.
TEST_F(MapPageTest, TheSignalBadgeStandsOnItsDarkPlate) {
  open();
  auto badge = page->gpsSignalLevelView.lock();
  ASSERT_TRUE(badge->isCustom());
  auto plate = badge->customBGImageView.lock();
  ASSERT_TRUE(plate && plate->image());
  EXPECT_FALSE(plate->isHidden());
  EXPECT_TRUE(badge->standardBGView.lock()->isHidden());
  // Equal sizes mean the plate reaches every edge of the badge and no glyph stands outside it.
  EXPECT_EQ(plate->frame().size, badge->bounds().size);
}

TEST_F(MapPageTest, AGonePageHearsNothing) {
  open();
  // One call has to end all three subscriptions. The recorder's list is looked at directly; the
  // other two are tried with a value, after which the speed and the map type must be as open()
  // left them.
  page->stopObserving();
  EXPECT_TRUE(recorder->observers.empty());
  publish(LocationPointObservingValue::point(fix(48.0, 11.0, 3.6)));
  EXPECT_EQ(page->currentSpeedLabel.lock()->text(), "-");
  typeObserver->notify(MapType::satellite);
  EXPECT_EQ(map().mapType(), MapType::mutedStandard);
}

TEST_F(MapPageTest, TheTripTabSharesTheStoredMapTypeBetweenThePageAndItsPopup) {
  // Only the settings are written here. The test makes no stream of its own, so the hybrid type on
  // the page must have come through the coordinator.
  settings->setMapType(platform::rawValue(MapType::hybrid));
  tabs = std::make_shared<CountingTabsContainer>();
  window->setRootViewController(tabs);
  auto factory = std::make_shared<MapOnlyTripFactory>(phoneTripServices());
  auto coordinator = std::make_shared<PhoneTripCoordinator>(tabs, nullptr, factory, settings,
                                                            screenEnvironment.value());
  coordinator->start();
  page = factory->livePage;
  ASSERT_TRUE(page);
  // The container ignores the controllers it is handed, so the coordinator's page never reaches
  // the window by itself and is embedded by hand.
  tabs->embedChild(page, *tabs->view());
  window->layoutIfNeeded();
  EXPECT_EQ(map().mapType(), MapType::hybrid) << "the stream starts with the stored type";

  tapView(*findButton("map.settings"));
  ASSERT_TRUE(factory->popup);
  EXPECT_EQ(tabs->presentedViewController(), factory->popup);
  auto segments = factory->popup->content()->segmentedControl.lock();
  // Segment 1 is the satellite choice, as the map type after the tap confirms. The tap needs
  // window coordinates, so the segment's centre is converted from the control's own.
  const platform::Rect satellite = segments->segmentFrame(1);
  window->tap(segments->convert(platform::Point{satellite.midX(), satellite.midY()}, window.get()));
  EXPECT_EQ(map().mapType(), MapType::satellite) << "the popup's choice reaches the page at once";

  tapView(*findButton("mapSettings.close"));
  // Gives the dismissal time to finish; the popup counts as presented until then.
  env.advance(0.3);
  EXPECT_FALSE(tabs->presentedViewController());
  tapView(*findButton("map.settings"));
  EXPECT_EQ(tabs->presentedViewController(), factory->popup);
  EXPECT_EQ(factory->popupsMade, 1) << "made once and kept";
  // The reopened popup still shows the choice made before it was closed, because it is the same
  // object.
  EXPECT_EQ(factory->popup->content()->segmentedControl.lock()->selectedSegmentIndex(), 1);

  // Closed without animation, so nothing is presented when the button is tapped again and the last
  // check looks at that tap alone.
  tabs->dismiss(false);
  // Only the coordinator goes. The factory and the fixture keep the page, so its settings button
  // still works and calls a hook whose target no longer exists.
  coordinator.reset();
  tapView(*findButton("map.settings"));
  EXPECT_FALSE(tabs->presentedViewController()) << "the hook does nothing once the tab is gone";
}

}  // namespace
}  // namespace korvane
