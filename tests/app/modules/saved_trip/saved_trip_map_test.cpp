// The saved trip's map and graphs: the phone's map-and-graphs screen and the tablet's saved-trip
// screen over a trip saved through the real service and store.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/kit/kit_assets.hpp"
#include "app/kit/named_colors.hpp"
#include "app/modules/maps/map_settings_view_controller.hpp"
#include "app/modules/saved_trip/map_control_view.hpp"
#include "app/modules/saved_trip/saved_trip_info_pad_view_controller.hpp"
#include "app/modules/saved_trip/trip_map_and_graphs_view_controller.hpp"
#include "app/storage/app_user_settings.hpp"
#include "platform/ui/device.hpp"
#include "platform/ui/renderer.hpp"
#include "tests/app/modules/saved_trip/saved_trip_fixture.hpp"
#include "tests/app/modules/saved_trip/saved_trip_test_support.hpp"
#include "tests/support/render_folder.hpp"

namespace saved_trip_test {
namespace {

using korvane::SavedTripInfoPadViewController;
using korvane::SavedTripInfoViewController;
using korvane::TripMapAndGraphsGraphOption;
using korvane::TripMapAndGraphsViewController;
using Pad = SavedTripInfoPadViewController;

/// The real view model, except that the altitude option has no maximum point.
class NoAltitudeMaximum final : public korvane::TripMapAndGraphsViewModelInput {
 public:
  // The wrapped model is shared and must not be null, because the forwarding methods dereference
  // it unchecked. Selection, graph data and descriptions live in the real model alone, so this
  // wrapper keeps no state that could drift from it.
  explicit NoAltitudeMaximum(std::shared_ptr<korvane::TripMapAndGraphsViewModel> real)
      : real_(std::move(real)) {}
  void configure(trellium::RoutePtr route, std::shared_ptr<const trellium::IUnitsProvider> units,
                 std::shared_ptr<const korvane::IMainSettings> settings) override {
    real_->configure(std::move(route), std::move(units), std::move(settings));
  }
  TripMapAndGraphsGraphOption selectedGraphOption() const override {
    return real_->selectedGraphOption();
  }
  void setSelectedGraphOption(TripMapAndGraphsGraphOption option) override {
    real_->setSelectedGraphOption(option);
  }
  korvane::TripGraphConfiguration graphConfiguration() override {
    return real_->graphConfiguration();
  }
  // The completion is handed on as it is, so an answer goes from the real model straight to the
  // screen and this wrapper never sees its timing.
  void describePoint(std::size_t index, DescriptionCompletion completion) override {
    real_->describePoint(index, std::move(completion));
  }
  trellium::LocationPointPtr maxSpeedPoint() override { return real_->maxSpeedPoint(); }
  // Null stands for "this option has no maximum". The speed maximum still comes from the real
  // model, so a test can first get a marker under speed and then switch to altitude to see it go.
  trellium::LocationPointPtr maxAltitudePoint() override { return nullptr; }
  platform::AttributedString maxValueTitle() const override { return real_->maxValueTitle(); }
  platform::AttributedString maxValueDescription(
      const trellium::LocationPoint& point) const override {
    return real_->maxValueDescription(point);
  }

 private:
  std::shared_ptr<korvane::TripMapAndGraphsViewModel> real_;
};

// Shared by the phone and tablet tests. A test picks `profile` first, then calls openTripLog(),
// adjusts settings or the environment, and builds its screen last with presentMap() or pushPad().
// Both helpers end in settle(), so the checks read a finished layout.
class SavedTripMapTest : public SavedTripTest {
 protected:
  // A new model on each call, so the selected option does not carry over from one screen to the
  // next, but with the fixture's one geocoder behind it. That sharing lets a test answer address
  // requests by their index in `geocoder->requests`.
  std::shared_ptr<korvane::TripMapAndGraphsViewModel> realModel() {
    return std::make_shared<korvane::TripMapAndGraphsViewModel>(geocoder,
                                                                *screenEnvironment->screen);
  }
  /// The phone's map-and-graphs screen of a saved trip, presented as the coordinator does.
  std::shared_ptr<TripMapAndGraphsViewController> presentMap(
      std::shared_ptr<korvane::TripMapAndGraphsViewModelInput> model,
      trellium::RoutePtr trip = nullptr) {
    // A test that needs a special shape of route passes its own trip. The default one starts at
    // `nextStart`, which is not advanced here as it is in pushPad(), so two default calls in one
    // test would give two trips with the same start.
    if (!trip) trip = savedTrip(nextStart);
    // Saving comes before the screen is built because the screen receives headerOf(trip) rather
    // than the trip itself, and the route it shows goes through the store.
    save({trip});
    auto screen = TripMapAndGraphsViewController::make(savedTripServices());
    screen->setRoute(headerOf(trip));
    // The model, the map type observer and the close handler are in place before present(), so the
    // screen has its collaborators by the time its view comes up.
    screen->viewModel = std::move(model);
    screen->mapTypeObserver = korvane::MapTypeObservable::create(platform::MapType::mutedStandard);
    screen->onClose = [] {};
    screen->setModalPresentationStyle(platform::ModalPresentationStyle::fullScreen);
    navigation->present(screen, false);
    // Presented without animation and then settled, so frames, constraints and markers can be read
    // as soon as this returns.
    settle();
    return screen;
  }
  /// The tablet's saved-trip screen of a saved trip, pushed as the coordinator does.
  std::shared_ptr<Pad> pushPad(std::shared_ptr<korvane::TripMapAndGraphsViewModelInput> model) {
    // The start moves on before it is used: the first trip starts at kSavedTripStart + 1000, the
    // second at kSavedTripStart + 2000. Tests that push two screens in turn therefore save two
    // separate trips.
    auto trip = savedTrip(nextStart += 1000);
    save({trip});
    // make() chooses the screen class itself, and the cast gives null unless it chose the
    // tablet's. A test must have set the tablet profile before coming here.
    auto screen =
        std::dynamic_pointer_cast<Pad>(SavedTripInfoViewController::make(savedTripServices()));
    // EXPECT rather than ASSERT, since a fatal gtest assertion returns without a value and does
    // not compile in a function that returns one.
    EXPECT_TRUE(screen);
    screen->setRoute(headerOf(trip));
    screen->onClose = [] {};
    screen->viewModel = std::move(model);
    navigation->pushViewController(screen, false);
    settle();
    return screen;
  }
  // The locked pointers are gone when this returns, so the reference is good only while the screen
  // keeps its views. Callers hold the screen's shared pointer for as long as they use the map.
  static trellium::RouteMapView& mapOf(TripMapAndGraphsViewController& screen) {
    return *screen.mapControlView.lock()->mapView.lock();
  }

  double nextStart = kSavedTripStart;
  // Answers when a test calls answer(), in whatever order the test likes. This is what makes late
  // and out-of-order addresses repeatable.
  std::shared_ptr<korvane::testing::ScriptedGeocoder> geocoder =
      std::make_shared<korvane::testing::ScriptedGeocoder>();
};

// --- the phone ---

TEST_F(SavedTripMapTest, TheMapDrawsFromTheEnvironmentsTileSource) {
  openTripLog();
  const auto tiles = std::make_shared<korvane::testing::EmptyTileSource>();
  // Set before the screen is made, as the map takes its source while it is being built. The check
  // then compares pointers, so an equal but separate source would not pass.
  screenEnvironment->tileSource = tiles;
  auto screen = presentMap(realModel());
  EXPECT_EQ(mapOf(*screen).mapView()->tileSource(), tiles);
}

// Drives the expand button through a full round trip. The same button does both directions, so the
// second tap also shows that the first one left the screen in the expanded state.
TEST_F(SavedTripMapTest, ExpandingTakesTheGraphAwayAndCollapsingGivesItBack) {
  openTripLog();
  auto screen = presentMap(realModel());
  // The graph's area reaches down to the screen's edge, so its height is the fixed part plus the
  // bottom safe area: 350 points and the inset. On a phone without a bottom inset the sum is just
  // the fixed part.
  const double full =
      TripMapAndGraphsViewController::kGraphHeight + screen->view()->safeAreaInsets().bottom;
  // Locked once and read again after each tap. The screen has to change the constant of this very
  // constraint; replacing it with a new one would leave these checks looking at the old object.
  auto height = screen->graphHeightConstraint.lock();
  EXPECT_EQ(height->constant(), full);
  auto control = screen->mapControlView.lock();
  control->expandStateButton.lock()->sendActions(platform::ControlEvent::touchUpInside);
  settle();
  // Collapsing to zero height is not enough by itself, so the graph must be hidden as well, and
  // the map control must take up the whole height of the view.
  EXPECT_EQ(height->constant(), 0);
  EXPECT_TRUE(screen->tripGraph.lock()->isHidden());
  EXPECT_EQ(control->frame().height(), screen->view()->bounds().height());
  EXPECT_EQ(control->expandStateButton.lock()->image(platform::ControlState::normal),
            korvane::imageNamed("tripMapCollapseIcon"));
  control->expandStateButton.lock()->sendActions(platform::ControlEvent::touchUpInside);
  settle();
  EXPECT_EQ(height->constant(), full);
}

// 350 points left the small phone's chart 52 points, its plot about 25 with the value labels
// on each other; the map there gives the chart the least height it needs. The 390-point phone
// keeps 350 and its inset, its chart already that tall.
class SavedTripChartHeightTest : public SavedTripMapTest,
                                 public ::testing::WithParamInterface<platform::DeviceProfile> {};

TEST_P(SavedTripChartHeightTest, TheChartKeepsAUsableHeightAndTheMapTheLargerPart) {
  profile = GetParam();
  openTripLog();
  auto screen = presentMap(realModel());
  // Forces the pending layout pass, since the chart's height is read from its bounds and not from
  // a constraint.
  screen->view()->layoutIfNeeded();
  // Three levels deep: the screen's graph panel, the picker inside it, and the chart inside the
  // picker. The height that matters is the innermost one, what is left after the panel's other
  // rows have taken their share.
  const auto chart = screen->tripGraph.lock()->graphView.lock()->graphView.lock();
  ASSERT_TRUE(chart);
  EXPECT_GE(chart->bounds().height(), TripMapAndGraphsViewController::kMinimumChartHeight);
  // A lower bound, not an equality: the small phone may raise the constant above the usual height
  // to give its chart room, but no phone may go below it.
  EXPECT_GE(screen->graphHeightConstraint.lock()->constant(),
            TripMapAndGraphsViewController::kGraphHeight + screen->view()->safeAreaInsets().bottom);
  EXPECT_GT(screen->mapControlView.lock()->frame().height(), profile.screenHeight / 3);
}

INSTANTIATE_TEST_SUITE_P(Phones, SavedTripChartHeightTest,
                         ::testing::Values(platform::DeviceProfile::phone(),
                                           platform::DeviceProfile::phoneClassic()),
                         [](const auto& info) {
                           // gtest needs parameter names that are unique and made of letters,
                           // digits or underscores. Anything not called "phone" becomes
                           // "SmallPhone", so a third profile in the list needs a name of its own
                           // here or the two would clash.
                           return info.param.name == "phone" ? std::string("Phone")
                                                             : std::string("SmallPhone");
                         });

TEST_F(SavedTripMapTest, AnOptionWithoutAMaximumRemovesTheMarkerOnThePhone) {
  openTripLog();
  // The screen opens on speed, whose maximum the wrapper passes through, so the button press below
  // does produce a marker to lose.
  auto screen = presentMap(std::make_shared<NoAltitudeMaximum>(realModel()));
  auto control = screen->mapControlView.lock();
  control->maxValueButton.lock()->sendActions(platform::ControlEvent::touchUpInside);
  ASSERT_TRUE(mapOf(*screen).maxRouteAnnotation());
  // Option 1 is altitude and option 0 speed. With no altitude maximum the old marker must be
  // removed; leaving it would show the speed maximum on a map coloured by altitude.
  screen->didSelectGraphOption(1);
  EXPECT_FALSE(mapOf(*screen).maxRouteAnnotation());
  EXPECT_EQ(mapOf(*screen).routeDisplayType(), trellium::RouteDisplayType::altitude);
  // Back to speed: its maximum shows again.
  screen->didSelectGraphOption(0);
  EXPECT_TRUE(mapOf(*screen).maxRouteAnnotation());
}

TEST_F(SavedTripMapTest, AStaleAddressNeverOverwritesANewerOne) {
  openTripLog();
  // With addresses chosen, each described point waits for the geocoder. With coordinates the
  // description would be there at once and no request could go stale.
  services().settings->setLocationType(korvane::SettingsLocationType::address);
  auto screen = presentMap(realModel());
  auto graph = screen->tripGraph.lock()->graphView.lock();
  graph->plusTapped();  // entry 1
  graph->plusTapped();  // entry 2, the latest
  ASSERT_GE(geocoder->requests.size(), 2u);
  // Counted from the end, because opening the screen may already have asked for the first entry.
  // With three requests, 0 to 2, the latest is 2 and the stale one is 1.
  const std::size_t latest = geocoder->requests.size() - 1;
  // The newer request is answered first and the older one afterwards, the order in which a screen
  // that applies each answer as it comes would end on the wrong address.
  geocoder->answer(latest, std::vector<std::string>{"Later Street"});
  const auto marker = mapOf(*screen).pointRouteAnnotation();
  ASSERT_TRUE(marker);
  const auto where = marker->coordinate();
  geocoder->answer(latest - 1, std::vector<std::string>{"Earlier Street"});
  auto description = screen->tripGraph.lock()->locationDescriptionView.lock();
  EXPECT_EQ(description->locationViewCell.lock()->value().string(), "Later Street");
  EXPECT_EQ(mapOf(*screen).pointRouteAnnotation()->coordinate(), where);
  // Ties the marker to the request that was answered: staying still is not enough, it has to stand
  // on the coordinate the latest request asked about.
  EXPECT_EQ(where, geocoder->requests[latest].coordinate);
}

TEST_F(SavedTripMapTest, TheMapTypeSetsThePlaceholderAndTheStatusBarStyle) {
  openTripLog();
  auto screen = presentMap(realModel());
  auto strip = screen->statusBarPlaceholder.lock();
  EXPECT_EQ(strip->currentOption(), korvane::StatusBarPlaceholderOption::standard);
  EXPECT_EQ(screen->preferredStatusBarStyle(), platform::StatusBarStyle::darkContent);
  // Changing the preferred style has no effect until the system is told to ask again, so the count
  // is taken before the map type changes and must have grown afterwards.
  const int updates = screen->statusBarAppearanceUpdateCount();
  screen->mapTypeObserver->notify(platform::MapType::satellite);
  EXPECT_EQ(mapOf(*screen).mapType(), platform::MapType::satellite);
  EXPECT_EQ(strip->currentOption(), korvane::StatusBarPlaceholderOption::other);
  EXPECT_EQ(screen->preferredStatusBarStyle(), platform::StatusBarStyle::lightContent);
  EXPECT_GT(screen->statusBarAppearanceUpdateCount(), updates);
  // Back to the muted map before going dark. Otherwise the light content could still be due to the
  // satellite map and the check would say nothing about the dark appearance.
  screen->mapTypeObserver->notify(platform::MapType::mutedStandard);
  screenEnvironment->setStyle(platform::UserInterfaceStyle::dark);
  settle();
  EXPECT_EQ(screen->preferredStatusBarStyle(), platform::StatusBarStyle::lightContent);
  // A phone with a sensor housing shows the status bar.
  EXPECT_FALSE(screen->prefersStatusBarHidden());
}

TEST_F(SavedTripMapTest, APhoneWithAHomeButtonHidesTheStatusBar) {
  profile = platform::DeviceProfile::phoneClassic();
  openTripLog();
  auto screen = presentMap(realModel());
  EXPECT_TRUE(screen->prefersStatusBarHidden());
}

// --- the phone's screen as drawn ---

double colorDistance(const platform::Color& a, const platform::Color& b) {
  // The sum of the three channel differences, alpha left out. With channels from 0 to 1 it runs
  // from 0 to 3: (0.2, 0.5, 0.9) against (0.1, 0.5, 0.7) gives 0.1 + 0 + 0.2 = 0.3. The thresholds
  // in the picture tests are on this scale.
  return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue);
}

/// Draws the screen at 2 pixels a point (and writes the PNG into a render folder) and reads
/// pixels of it at points of its views.
class ScreenPicture {
 public:
  static constexpr double kScale = 2;
  // The image is taken here and does not follow later changes, while at() converts points through
  // the views as they stand when it is called. Read a picture before the layout changes again.
  // Each picture also needs its own name, as the name becomes the PNG's file name.
  ScreenPicture(platform::ViewController& screen, const std::string& name)
      : root_(*screen.view()), image_(platform::Renderer::render(root_, kScale)) {
    EXPECT_TRUE(platform::Renderer::writePNG(
        root_, kScale,
        korvane::testing_support::RenderFolder("saved-trip-map").path() / (name + ".png")));
  }
  platform::Color at(const platform::View& view, platform::Point point) const {
    // Points go from the given view to the root and then to pixels, with the fraction cut off: a
    // root point of (10.3, 5.5) reads pixel (20, 11). The point has to lie inside the root view,
    // since nothing here clamps it.
    const auto p = view.convert(point, &root_);
    return image_->pixel(static_cast<int>(p.x * kScale), static_cast<int>(p.y * kScale));
  }
  /// The nearest distance to `color` of the pixels within `radius` points of `point`.
  double nearest(const platform::View& view, platform::Point point, double radius,
                 const platform::Color& color) const {
    // Starts at the largest possible distance, so the first sample already replaces it or equals
    // it. The samples form a square one point apart: radius 1 reads 3 x 3 = 9 places, radius 40
    // reads 81 x 81 = 6561.
    double best = 3;
    for (double dx = -radius; dx <= radius; dx += 1) {
      for (double dy = -radius; dy <= radius; dy += 1) {
        best = std::min(best, colorDistance(at(view, {point.x + dx, point.y + dy}), color));
      }
    }
    return best;
  }

 private:
  // A reference, not an owner: the screen must outlive the picture because at() still converts
  // through this view.
  platform::View& root_;
  std::shared_ptr<const platform::Image> image_;
};

TEST_F(SavedTripMapTest, TheDrawnScreenShowsTheLineTheGraphAndTheMarkers) {
  openTripLog();
  auto screen = presentMap(realModel());
  auto& map = mapOf(*screen);
  auto& platformMap = *map.mapView();
  const auto& points = screen->displayedRoute()->locationPointsArray();
  // In the map view's own coordinates, which is what ScreenPicture::at() expects together with
  // that view. It is worked out once, so the later speed and altitude samples look at the same
  // spot of the route.
  const auto middle = platformMap.pointForCoordinate(points[points.size() / 2]->coordinate());
  auto picker = screen->tripGraph.lock()->graphView.lock();
  auto& graph = *picker->graphView.lock();
  const auto& entries = graph.data()->dataSet(0)->entries();
  // The highest value of the speed line, or the first of several equal ones. A peak is a place
  // where the line surely passes, and the transformer below turns it into a point of the chart.
  const auto fastest = std::max_element(entries.begin(), entries.end(),
                                        [](const auto& a, const auto& b) { return a.y < b.y; });
  const auto onLine = graph.transformer(platform::charts::AxisDependency::right)
                          ->pixelForValues(fastest->x, fastest->y);
  // The named colour depends on the appearance, so it is resolved with the chart's own traits
  // before being compared with pixels.
  const auto blue =
      graph.traitCollection().resolve(korvane::color(korvane::NamedColor::kvLightBlue));

  // Speed: the route in speed colours on the map, the graph's line in light blue below it.
  const ScreenPicture speed(*screen, "saved-trip-map-speed");
  // A corner of the map away from the route serves as the plain map colour. It is compared with
  // the route here and with the expanded screen further down.
  const auto background = speed.at(platformMap, {5, 5});
  const auto speedLine = speed.at(platformMap, middle);
  EXPECT_GT(colorDistance(speedLine, background), 0.3);
  // Looks one point around the peak and allows some difference, since a thin line is blended with
  // its background at the edges and the pixel is cut to a whole number.
  EXPECT_LT(speed.nearest(graph, onLine, 1, blue), 0.25);
  // The graph lies in the lower part, below the map.
  const auto* root = screen->view().get();
  // The two views have different parents, so the graph's top and the map's bottom are both
  // converted to the root before they are compared.
  EXPECT_GE(picker->convert(platform::Point{0, 0}, root).y,
            map.convert(platform::Point{0, map.bounds().height()}, root).y);

  // Altitude with the maximum marker: the line recoloured, the marker's picture at the maximum.
  auto segments = screen->tripGraph.lock()->segmentedControl.lock();
  segments->setSelectedSegmentIndex(1);
  // Setting the index from code does not tell the screen; the valueChanged event has to be sent as
  // a finger would cause it.
  segments->sendActions(platform::ControlEvent::valueChanged);
  screen->mapControlView.lock()->maxValueButton.lock()->sendActions(
      platform::ControlEvent::touchUpInside);
  settle();
  const auto maximum = screen->viewModel->maxAltitudePoint();
  ASSERT_TRUE(maximum);
  const auto markerImage = korvane::imageNamed("maxPointRouteBG");
  // The middle pixel of the marker's picture stands for the whole picture when looking for it on
  // the map.
  const auto markerColor =
      markerImage->pixel(markerImage->pixelWidth() / 2, markerImage->pixelHeight() / 2);
  const ScreenPicture altitude(*screen, "saved-trip-map-altitude");
  EXPECT_GT(colorDistance(altitude.at(platformMap, middle), speedLine), 0.1);
  // A wide search, because the picture need not be centred on its coordinate. The narrow colour
  // limit makes up for it: the exact marker colour has to be somewhere within 40 points.
  EXPECT_LT(altitude.nearest(platformMap, platformMap.pointForCoordinate(maximum->coordinate()), 40,
                             markerColor),
            0.1);

  // Expanded: the map reaches the bottom; no graph is drawn.
  screen->mapControlView.lock()->expandStateButton.lock()->sendActions(
      platform::ControlEvent::touchUpInside);
  settle();
  const ScreenPicture expanded(*screen, "saved-trip-map-expanded");
  const auto bounds = screen->view()->bounds();
  // Sixty points above the bottom edge lies inside the graph's area while it is shown, so finding
  // the plain map colour there means the map has taken that area over.
  const auto low = expanded.at(*screen->view(), {10, bounds.height() - 60});
  EXPECT_LT(colorDistance(low, background), 0.1);
  EXPECT_GT(expanded.nearest(*screen->view(), {bounds.width() / 2, bounds.height() - 200}, 3, blue),
            0.25);
}

// The value callouts over the saved trip's map, on each phone and the tablet, light and dark: as
// the screen opens, the graph's first entry stands on the start badge's point and its callout is
// raised clear of the badge; the altitude maximum of a climbing drive is its last point, and its
// callout stands clear of the finish badge. On the dark map each callout's box shows an outline
// lighter than the map around it.
struct CalloutCase {
  // Serves as the test's suffix and as part of the PNG's file name, so it must be unique among the
  // cases and hold just letters and digits.
  const char* name;
  platform::DeviceProfile (*profile)();
  bool dark;
};

class SavedTripCalloutTest : public SavedTripMapTest,
                             public ::testing::WithParamInterface<CalloutCase> {
 protected:
  /// The labelled markers of `map` and the badges they must leave uncovered.
  static void expectClearOfTheBadges(trellium::RouteMapView& map, const std::string& when) {
    const auto& shown = *map.mapView();
    // Frames of the annotations' views are in the map view's space, so two of them can be compared
    // without converting.
    const auto frameOf = [&shown](const std::shared_ptr<trellium::RouteMapAnnotation>& marker) {
      return shown.viewForAnnotation(*marker)->frame();
    };
    for (const auto& marker : {map.pointRouteAnnotation(), map.maxRouteAnnotation()}) {
      // The maximum marker is absent until its button is used, so on opening there are two pairs
      // to check, the point marker against both badges, and later four.
      if (!marker) continue;
      for (const auto& badge : {map.startRouteAnnotation(), map.finishRouteAnnotation()}) {
        EXPECT_FALSE(frameOf(marker).intersects(frameOf(badge)))
            << marker->type().textualDescription() << " covers a badge " << when;
      }
    }
  }
  /// The outline along the middle of the marker's left side stands out from the map beside it.
  static void expectOutlined(const ScreenPicture& picture, trellium::RouteMapView& map,
                             const std::shared_ptr<trellium::RouteMapAnnotation>& marker) {
    const auto& shown = *map.mapView();
    const platform::Rect box = shown.viewForAnnotation(*marker)->frame();
    // Four points left of the box, at mid-height, where the map itself shows.
    const platform::Color outside = picture.at(shown, {box.minX() - 4, box.midY()});
    double brightest = 0;
    // Steps of half a point are single pixels at scale 2, so this reads four neighbouring pixels
    // from the box's left edge and keeps the brightest, wherever the thin outline falls among
    // them.
    for (double x = box.minX(); x < box.minX() + 2; x += 0.5) {
      const platform::Color edge = picture.at(shown, {x, box.midY()});
      brightest = std::max(brightest, edge.red + edge.green + edge.blue);
    }
    // The difference is signed, so an outline darker than the map fails too. Out of a possible 3,
    // 0.9 means 0.3 a channel on average: an outside sum of 0.4 needs an edge above 1.3.
    EXPECT_GT(brightest - (outside.red + outside.green + outside.blue), 0.9)
        << marker->type().textualDescription() << " merges with the dark map";
  }
};

TEST_P(SavedTripCalloutTest, CalloutsStandClearOfTheBadgesAndOutlinedOnTheDarkMap) {
  const CalloutCase& c = GetParam();
  profile = c.profile();
  openTripLog();
  // Coordinates describe a point at once; an address would wait for the geocoder.
  services().settings->setLocationType(korvane::SettingsLocationType::coordinates);
  if (c.dark) {
    screenEnvironment->setStyle(platform::UserInterfaceStyle::dark);
    settle();
  }
  // The same checks for both kinds of device; what differs is how the altitude maximum is brought
  // up, and that is passed in. An ASSERT in here leaves the lambda and not the test, which is
  // harmless as the call is the last step of either branch.
  const auto check = [&](platform::ViewController& screen, trellium::RouteMapView& map,
                         const std::function<void()>& showAltitudeMaximum) {
    ASSERT_TRUE(map.pointRouteAnnotation() && map.startRouteAnnotation());
    expectClearOfTheBadges(map, "as the screen opens");
    // Marker and badge share one coordinate, so the check for overlap above is a real one: the
    // callout is clear because it is raised, not because it stands elsewhere.
    EXPECT_EQ(map.pointRouteAnnotation()->coordinate(), map.startRouteAnnotation()->coordinate())
        << "the first entry is the start";
    showAltitudeMaximum();
    settle();
    ASSERT_TRUE(map.maxRouteAnnotation() && map.finishRouteAnnotation());
    EXPECT_EQ(map.maxRouteAnnotation()->coordinate(), map.finishRouteAnnotation()->coordinate())
        << "the climbing drive's maximum is its end";
    expectClearOfTheBadges(map, "with the altitude maximum");
    if (c.dark) {
      const ScreenPicture picture(screen, std::string("callouts-") + c.name);
      expectOutlined(picture, map, map.pointRouteAnnotation());
    }
  };
  if (profile.model.isPad()) {
    auto screen = pushPad(realModel());
    check(*screen, *screen->tripMapView.lock(), [&] {
      screen->graphSegmentedControl.lock()->setSelectedSegmentIndex(1);
      screen->graphSegmentedControl.lock()->sendActions(platform::ControlEvent::valueChanged);
      screen->maxAnnotationButtonAction();
    });
  } else {
    auto screen = presentMap(realModel());
    check(*screen, mapOf(*screen), [&] {
      // Altitude is chosen before the button is pressed, so the marker first appears at the
      // altitude maximum and never at the speed one.
      screen->didSelectGraphOption(1);
      screen->mapControlView.lock()->maxValueButton.lock()->sendActions(
          platform::ControlEvent::touchUpInside);
    });
  }
}

INSTANTIATE_TEST_SUITE_P(
    DevicesAndAppearances, SavedTripCalloutTest,
    ::testing::Values(CalloutCase{"phone", &platform::DeviceProfile::phone, false},
                      CalloutCase{"phoneDark", &platform::DeviceProfile::phone, true},
                      CalloutCase{"smallPhone", &platform::DeviceProfile::phoneClassic, false},
                      CalloutCase{"smallPhoneDark", &platform::DeviceProfile::phoneClassic, true},
                      CalloutCase{"tablet", &platform::DeviceProfile::tablet, false},
                      CalloutCase{"tabletDark", &platform::DeviceProfile::tablet, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A long drive heading south starts at the top of the fitted map: on each phone the callout
// raised over its start badge stands below the status-bar band, not veiled by it.
class SavedTripCalloutBandTest : public SavedTripMapTest,
                                 public ::testing::WithParamInterface<platform::DeviceProfile> {
 protected:
  /// Two and a half hours southwards, a fix every 10 seconds.
  static trellium::RoutePtr southboundDrive(double start) {
    // 900 steps of 10 seconds are 9000 seconds, two and a half hours. The loop includes both ends,
    // so the route has 901 points.
    constexpr int kFixes = 900;
    std::vector<trellium::LocationPointPtr> points;
    for (int i = 0; i <= kFixes; ++i) {
      // The latitude falls by 0.002 a step, from 47.4 to 47.4 - 900 x 0.002 = 45.6, and the
      // longitude from 8.5 to 7.96. Being far longer north to south than wide, the route puts its
      // start at the top of the fitted map.
      points.push_back(std::make_shared<trellium::LocationPoint>(
          trellium::PointType::moving(), start + 10.0 * i, 3.0, 4.0, 25.0 + i % 5, 400.0 + i % 50,
          platform::Coordinate2D{47.4 - i * 2e-3, 8.5 - i * 6e-4}, 190.0));
    }
    auto route = std::make_shared<trellium::Route>(
        std::make_shared<trellium::LocationPointCalculator>(), trellium::RouteAdditionalInfo(),
        std::make_shared<trellium::RouteTimeInfo>(0, 10.0 * kFixes, 0),
        std::vector<trellium::LocationPointPtr>{}, start);
    route->setPoints(std::move(points));
    return route;
  }
};

TEST_P(SavedTripCalloutBandTest, TheStartCalloutStandsBelowTheStatusBarBand) {
  profile = GetParam();
  openTripLog();
  // Coordinates describe a point at once; an address would wait for the geocoder.
  services().settings->setLocationType(korvane::SettingsLocationType::coordinates);
  auto screen = presentMap(realModel(), southboundDrive(nextStart));
  auto& map = mapOf(*screen);
  ASSERT_TRUE(map.pointRouteAnnotation());
  const auto callout = map.mapView()->viewForAnnotation(*map.pointRouteAnnotation());
  ASSERT_TRUE(callout);
  const auto band = screen->statusBarPlaceholder.lock();
  // Converting to a null view gives window coordinates, as in UIKit. The band and the callout sit
  // in different branches of the view tree and can be compared only there.
  const platform::Rect bandBox = band->convert(band->bounds(), nullptr);
  const platform::Rect box = callout->convert(callout->bounds(), nullptr);
  // A band of no height would let the comparison below pass without showing anything, so that case
  // stops the test.
  ASSERT_GT(bandBox.height(), 0);
  EXPECT_GE(box.minY(), bandBox.maxY()) << "the callout's top runs under the band";
}

INSTANTIATE_TEST_SUITE_P(Phones, SavedTripCalloutBandTest,
                         ::testing::Values(platform::DeviceProfile::phone(),
                                           platform::DeviceProfile::phoneClassic()),
                         [](const auto& info) {
                           return info.param.name == "phone" ? std::string("Phone")
                                                             : std::string("SmallPhone");
                         });

// --- the tablet ---

class SavedTripPadTest : public SavedTripMapTest {
 protected:
  void SetUp() override {
    SavedTripMapTest::SetUp();
    // Set after the base SetUp() and before any test body, so openTripLog() in each test already
    // finds the tablet and pushPad() gets the tablet's screen.
    profile = platform::DeviceProfile::tablet();
  }
};

TEST_F(SavedTripPadTest, TheMapDrawsFromTheEnvironmentsTileSource) {
  openTripLog();
  const auto tiles = std::make_shared<korvane::testing::EmptyTileSource>();
  screenEnvironment->tileSource = tiles;
  auto screen = pushPad(realModel());
  EXPECT_EQ(screen->tripMapView.lock()->mapView()->tileSource(), tiles);
}

TEST_F(SavedTripPadTest, ConstraintSetsFollowOrientationAndExpansion) {
  openTripLog();
  auto screen = pushPad(realModel());
  EXPECT_TRUE(Pad::isOn(screen->portraitConstraints));
  // The arrangement is made of two layers: a set for the whole screen by orientation, and a set
  // for the map by orientation and expansion. Each change below is checked on both.
  EXPECT_TRUE(Pad::isOn(screen->collapsedPortraitMapConstraints));
  EXPECT_FALSE(Pad::isOn(screen->landscapeConstraints));
  EXPECT_EQ(screen->mapButtonsSideConstraint.front()->constant(), 14);
  // Expanded: the map's set on, the buttons further in, the navigation bar gone.
  screen->mapExpandCollapseButtonAction();
  settle();
  EXPECT_TRUE(Pad::isOn(screen->expandedMapConstraints));
  // A set that is off keeps its constraints and drops them to kOffPriority, so switching means
  // raising one set and lowering another.
  EXPECT_EQ(screen->collapsedPortraitMapConstraints.front()->priority(), Pad::kOffPriority);
  EXPECT_EQ(screen->mapButtonsSideConstraint.front()->constant(), 20);
  EXPECT_TRUE(navigation->isNavigationBarHidden());
  // Turning while expanded changes nothing; collapsing applies the orientation of then.
  screenEnvironment->turn(platform::DeviceOrientation::landscapeLeft);
  settle();
  // The window is landscape by now, yet the portrait set stays on under the expanded map. It must
  // be the collapse that reads the orientation anew, not a value remembered from before expanding.
  EXPECT_TRUE(Pad::isOn(screen->portraitConstraints));
  screen->mapExpandCollapseButtonAction();
  settle();
  EXPECT_TRUE(Pad::isOn(screen->landscapeConstraints));
  EXPECT_TRUE(Pad::isOn(screen->collapsedLandscapeMapConstraints));
  EXPECT_FALSE(Pad::isOn(screen->expandedMapConstraints));
  EXPECT_FALSE(navigation->isNavigationBarHidden());
  // A reset while expanded shows the navigation bar again.
  screen->mapExpandCollapseButtonAction();
  settle();
  // Called without collapsing first. The navigation bar belongs to the navigation controller and
  // outlasts this screen, so a reset that left it hidden would hide it for the screen underneath
  // as well.
  screen->reset();
  settle();
  EXPECT_FALSE(screen->isMapExpanded());
  EXPECT_FALSE(navigation->isNavigationBarHidden());
}

// Under each lock, turned sideways and then upright, upside down or laid flat, the tablet's
// saved trip takes the arrangement of the window it stands in: upside down after landscape is a
// portrait window, laid flat the window keeps its orientation.
struct PadTurnCase {
  std::string name;
  korvane::OrientationLockType lock;
  std::vector<platform::DeviceOrientation> turns;
};

class SavedTripPadTurnTest : public SavedTripPadTest,
                             public ::testing::WithParamInterface<PadTurnCase> {};

TEST_P(SavedTripPadTurnTest, TheArrangementIsTheWindowsAfterTheTurns) {
  const PadTurnCase& c = GetParam();
  openTripLog();
  services().settings->setOrientationLockType(c.lock);
  // The lock has to reach three places before the screen is pushed: the stored setting, the
  // environment that carries out the turns, and the orientation control. Otherwise the window
  // could turn in a way the lock forbids.
  screenEnvironment->allowed = korvane::orientationMask(c.lock, platform::UserInterfaceIdiom::pad);
  orientationControl->orientation().applyOrientationMask(screenEnvironment->allowed);
  auto screen = pushPad(realModel());
  for (const auto turned : c.turns) {
    screenEnvironment->turn(turned);
    settle();
  }
  const platform::Rect window = screenEnvironment->screen->bounds();
  // The expectation comes from the window's shape and not from the last turn. With no lock,
  // landscape right and then face up leaves a wide window, so the landscape set must be on
  // although the device no longer reports a landscape orientation.
  EXPECT_EQ(Pad::isOn(screen->landscapeConstraints), window.width() > window.height());
  EXPECT_EQ(Pad::isOn(screen->portraitConstraints), window.width() < window.height());
}

std::vector<PadTurnCase> padTurnCases() {
  using D = platform::DeviceOrientation;
  using L = korvane::OrientationLockType;
  const std::pair<const char*, std::vector<D>> sequences[] = {
      {"RightThenUpright", {D::landscapeRight, D::portrait}},
      {"LeftThenUpright", {D::landscapeLeft, D::portrait}},
      {"LeftThenUpsideDown", {D::landscapeLeft, D::portraitUpsideDown}},
      {"RightThenUpsideDown", {D::landscapeRight, D::portraitUpsideDown}},
      {"RightThenFaceUp", {D::landscapeRight, D::faceUp}},
  };
  const std::pair<const char*, L> locks[] = {
      {"NoLock", L::auto_}, {"AlwaysPortrait", L::vertical}, {"AlwaysLandscape", L::horizontal}};
  std::vector<PadTurnCase> cases;
  // Every lock with every sequence: 3 x 5 = 15 cases. The joined names, such as
  // "NoLockRightThenUpright", are unique because the parts are unique within their lists.
  for (const auto& [lockName, lock] : locks) {
    for (const auto& [turnsName, turns] : sequences) {
      cases.push_back({std::string(lockName) + turnsName, lock, turns});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(LocksAndTurns, SavedTripPadTurnTest, ::testing::ValuesIn(padTurnCases()),
                         [](const auto& info) { return info.param.name; });

TEST_F(SavedTripPadTest, TheVerticalLockIgnoresLandscape) {
  openTripLog();
  // Just the setting changes here, before the screen is pushed; the environment's allowed mask is
  // left as it stands.
  services().settings->setOrientationLockType(korvane::OrientationLockType::vertical);
  auto screen = pushPad(realModel());
  screenEnvironment->turn(platform::DeviceOrientation::landscapeLeft);
  settle();
  EXPECT_TRUE(Pad::isOn(screen->portraitConstraints));
}

TEST_F(SavedTripPadTest, TheMarkerIsTheSelectedOptionsMaximumOrNone) {
  openTripLog();
  // Speed to altitude with the marker shown: the altitude maximum replaces the speed one.
  auto screen = pushPad(realModel());
  auto map = screen->tripMapView.lock();
  screen->maxAnnotationButtonAction();
  ASSERT_TRUE(map->maxRouteAnnotation());
  // Kept as a value, since the marker is about to be replaced and the new one has to stand
  // somewhere else.
  const auto speedMaximum = map->maxRouteAnnotation()->coordinate();
  auto segments = screen->graphSegmentedControl.lock();
  segments->setSelectedSegmentIndex(1);
  segments->sendActions(platform::ControlEvent::valueChanged);
  ASSERT_TRUE(map->maxRouteAnnotation());
  EXPECT_NE(map->maxRouteAnnotation()->coordinate(), speedMaximum);
  EXPECT_EQ(map->gradientColors().front(),
            korvane::altitudeGradientColors().front().resolved(false));
  // An option without a maximum: no marker (never the other option's).
  navigation->popViewController(false);
  settle();
  auto other = pushPad(std::make_shared<NoAltitudeMaximum>(realModel()));
  auto otherMap = other->tripMapView.lock();
  // Pressed while speed is selected, to have a marker on the map that the switch to altitude must
  // take away.
  other->maxAnnotationButtonAction();
  ASSERT_TRUE(otherMap->maxRouteAnnotation());
  auto otherSegments = other->graphSegmentedControl.lock();
  otherSegments->setSelectedSegmentIndex(1);
  otherSegments->sendActions(platform::ControlEvent::valueChanged);
  EXPECT_FALSE(otherMap->maxRouteAnnotation());
}

TEST_F(SavedTripPadTest, AStaleAddressNeverOverwritesANewerOne) {
  openTripLog();
  services().settings->setLocationType(korvane::SettingsLocationType::address);
  auto screen = pushPad(realModel());
  auto graph = screen->tripGraph.lock();
  graph->plusTapped();
  graph->plusTapped();
  ASSERT_GE(geocoder->requests.size(), 2u);
  const std::size_t latest = geocoder->requests.size() - 1;
  geocoder->answer(latest, std::vector<std::string>{"Later Street"});
  geocoder->answer(latest - 1, std::vector<std::string>{"Earlier Street"});
  EXPECT_EQ(screen->locationDescriptionView.lock()->locationViewCell.lock()->value().string(),
            "Later Street");
  EXPECT_EQ(screen->tripMapView.lock()->pointRouteAnnotation()->coordinate(),
            geocoder->requests[latest].coordinate);
  // An answer after the screen is gone reaches nothing.
  navigation->popViewController(false);
  screen.reset();
  settle();
  graph.reset();
  geocoder->answer(0, std::vector<std::string>{"Gone Street"});
}

TEST_F(SavedTripPadTest, TheMapTypeIsTheScreensOwnAndTheStatusBarFollowsIt) {
  openTripLog();
  auto screen = pushPad(realModel());
  // Read before the map type is changed and compared at the end: picking a type on this screen
  // must not write it to the settings.
  const auto stored = services().settings->mapType();
  EXPECT_EQ(screen->tripMapView.lock()->mapType(), platform::MapType::mutedStandard);
  // Collapsed: light content whatever the map.
  EXPECT_EQ(screen->preferredStatusBarStyle(), platform::StatusBarStyle::lightContent);
  screen->mapExpandCollapseButtonAction();
  settle();
  EXPECT_EQ(screen->preferredStatusBarStyle(), platform::StatusBarStyle::darkContent);
  screen->mapSettingsButtonAction();
  settle();
  ASSERT_TRUE(screen->presentedViewController());
  EXPECT_EQ(screen->presentedViewController()->modalPresentationStyle(),
            platform::ModalPresentationStyle::formSheet);
  // Notifies through the screen's own observer, the channel a choice of map type comes in by. The
  // map, the strip and the status bar have to follow from this one call.
  screen->mapTypeObserver()->notify(platform::MapType::hybrid);
  EXPECT_EQ(screen->tripMapView.lock()->mapType(), platform::MapType::hybrid);
  EXPECT_EQ(screen->mapStatusBarPlaceholder.lock()->currentOption(),
            korvane::StatusBarPlaceholderOption::other);
  EXPECT_EQ(screen->preferredStatusBarStyle(), platform::StatusBarStyle::lightContent);
  // Closing twice dismisses the sheet once and leaves the screen in place.
  auto settings = std::dynamic_pointer_cast<korvane::MapSettingsViewController>(
      screen->presentedViewController());
  ASSERT_TRUE(settings);
  settings->onClose();
  settle();
  settings->onClose();
  settle();
  EXPECT_FALSE(screen->presentedViewController());
  EXPECT_EQ(navigation->topViewController(), screen);
  EXPECT_EQ(services().settings->mapType(), stored);
  // The next trip opens on the muted standard map again.
  screen->reset();
  navigation->popViewController(false);
  settle();
  // A separate screen with its own observer: the hybrid type chosen above must not reach it.
  auto next = pushPad(realModel());
  EXPECT_EQ(next->tripMapView.lock()->mapType(), platform::MapType::mutedStandard);
}

}  // namespace
}  // namespace saved_trip_test
