/*
 * Drives a route map view inside a real window and checks what its map then shows: region, camera,
 * markers, line and flags. Fixes enter through updateUserLocation(), whole routes through
 * showRoute() or updateRouteLine(), and touches through the window; results are read back from the
 * map or from the delegate's counters. The order of calls matters throughout, because the first
 * fix, the tracking mode and the route map type decide what later calls may move. The fixture
 * starts each test with a fresh view in renderingRoute mode.
 */
#include "tracking/route_map/route_map_view.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "platform/foundation/testing/task_environment.hpp"
#include "platform/ui/animation.hpp"
#include "platform/ui/pan_gesture_recognizer.hpp"
#include "platform/ui/window.hpp"
#include "tracking/location_point_calculator.hpp"
#include "tracking/route_map/gradident_polyline_renderer.hpp"
#include "tracking/route_map/route_map_annotation_views.hpp"

namespace trellium {
namespace {

using platform::Coordinate2D;

// The defaults describe an ordinary moving fix, so a test names just the values it depends on,
// such as the heading or a stopping type.
LocationPointPtr routeMapFix(double latitude, double longitude, double heading = 90,
                             PointType type = PointType::moving(), double speed = 10) {
  return std::make_shared<LocationPoint>(type, 0, 3, 3, speed, 400,
                                         Coordinate2D{latitude, longitude}, heading);
}

// The route is created empty and gets its points afterwards.
// ShowRouteDrawsFlagsAndFitsClearRouteTakesThemAway reads the bounding box from additionalInfo(),
// so the statistics have to follow setPoints() and not stay at the default value passed in here.
std::shared_ptr<Route> routeOf(std::vector<LocationPointPtr> points) {
  auto route = std::make_shared<Route>(std::make_shared<LocationPointCalculator>(),
                                       RouteAdditionalInfo(), std::make_shared<RouteTimeInfo>(),
                                       std::vector<LocationPointPtr>{}, 700'000'000);
  route->setPoints(std::move(points));
  return route;
}

class Owner : public RouteMapViewDelegate {
 public:
  int drags = 0;
  int loads = 0;
  void didUserDragMap() override { ++drags; }
  void didFinishLoading() override { ++loads; }
};

class RouteMapViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The animator is reached through a shared accessor, so entries logged by an earlier test
    // could otherwise show up in this one.
    platform::Animator::main().clearLog();
    window->addSubview(view);
    window->makeKeyAndVisible();
    view->setDelegate(owner);
    view->setLocationImage(platform::Image::blank(20, 20));
    view->setStartImage(platform::Image::blank(16, 24));
    view->setFinishImage(platform::Image::blank(16, 24));
    view->setRouteMapType(RouteMapType::renderingRoute);
    view->mapView()->setTileSource(nullptr);
  }
  const platform::MapView& map() const { return *view->mapView(); }

  platform::testing::TaskEnvironment environment;
  std::shared_ptr<platform::Window> window =
      platform::Window::create(platform::Rect::make(0, 0, 390, 844));
  std::shared_ptr<RouteMapView> view = RouteMapView::create(platform::Rect::make(0, 0, 390, 844));
  std::shared_ptr<Owner> owner = std::make_shared<Owner>();
  // The points run steadily north-east, so the first and the last are opposite corners of the
  // bounding box as well as the places of the two flags.
  const std::shared_ptr<Route> drive =
      routeOf({routeMapFix(47.370, 8.540), routeMapFix(47.372, 8.543), routeMapFix(47.375, 8.546),
               routeMapFix(47.377, 8.550)});
};

TEST_F(RouteMapViewTest, ModesSetTheSwitchesAndDecideWhatHappens) {
  // The columns vary independently: viewRoute counts drags although scrolling is off, and
  // viewRouteNonInteractive moves the marker although it ignores drags. None of them can be
  // derived from another.
  struct Row {
    RouteMapType mode;
    bool interactive;  // zoom and scroll
    bool fixesMoveMarker;
    bool dragsCount;
    bool drawsLine;
  };
  const Row rows[] = {
      {RouteMapType::locationMonitoring, true, true, true, false},
      {RouteMapType::renderingRoute, true, true, true, true},
      {RouteMapType::viewRoute, false, false, true, true},
      {RouteMapType::viewRouteNonInteractive, false, true, false, true},
  };
  for (const Row& row : rows) {
    // A new view and a new delegate per mode, so that a marker, a line or a drag count left by one
    // mode cannot satisfy the checks of the next.
    const auto fresh = RouteMapView::create(platform::Rect::make(0, 0, 390, 844));
    const auto watcher = std::make_shared<Owner>();
    fresh->setDelegate(watcher);
    window->addSubview(fresh);
    fresh->setRouteMapType(row.mode);
    const platform::MapView& m = *fresh->mapView();
    const int mode = static_cast<int>(row.mode);
    EXPECT_EQ(m.isZoomEnabled(), row.interactive) << mode;
    EXPECT_EQ(m.isScrollEnabled(), row.interactive) << mode;
    EXPECT_EQ(m.showsCompass(), !row.interactive) << mode;
    EXPECT_FALSE(m.isRotateEnabled() || m.isPitchEnabled() || m.showsScale() || m.showsTraffic() ||
                 m.showsUserLocation())
        << mode;
    EXPECT_TRUE(m.showsBuildings() && m.showsPointsOfInterest()) << mode;

    fresh->updateUserLocation(*routeMapFix(47.37, 8.54));
    EXPECT_EQ(fresh->userLocationAnnotation() != nullptr, row.fixesMoveMarker) << mode;
    fresh->updateRouteLine(*drive);
    EXPECT_EQ(fresh->routePolylineOverlay() != nullptr, row.drawsLine) << mode;
    EXPECT_TRUE(fresh->startRouteAnnotation()) << "the start flag comes in every mode";

    window->pan({{100, 400}, {150, 400}, {200, 400}});
    EXPECT_EQ(watcher->drags, row.dragsCount ? 1 : 0) << mode;
    // Each new view covers the same area of the window, so the old one is taken out before the
    // next mode's view receives its pan.
    fresh->removeFromSuperview();
  }
}

TEST_F(RouteMapViewTest, OnlyADragsEndSwitchesFollowingOffTurnsNorthUpAndTells) {
  view->setTrackingMode(FollowUserTrackingMode::onWithHeading);
  view->updateUserLocation(*routeMapFix(47.37, 8.54, 120));
  EXPECT_EQ(map().camera().heading, 120) << "the map turns with the heading";
  // The touch is sent in separate steps, unlike the single pan() above, so that the state can be
  // checked while the finger is still down.
  const auto touch = window->beginTouch({100, 400});
  window->moveTouch(touch, {150, 400});
  window->moveTouch(touch, {200, 400});
  EXPECT_EQ(view->trackingMode(), FollowUserTrackingMode::onWithHeading) << "still dragging";
  EXPECT_EQ(owner->drags, 0);
  window->endTouch(touch);
  EXPECT_EQ(view->trackingMode(), FollowUserTrackingMode::off);
  // Leaving onWithHeading must also undo the turn of 120 degrees set by the fix, or the map would
  // stay rotated with nothing left to update it.
  EXPECT_EQ(map().camera().heading, 0);
  EXPECT_EQ(owner->drags, 1);
}

TEST_F(RouteMapViewTest, TheFirstFixOpensTheRegionAndFollowingCentresAndTurns) {
  EXPECT_FALSE(view->isInitialUserRegion()) << "no routeMapFix, no region";
  view->updateUserLocation(*routeMapFix(47.37, 8.54, 45));
  EXPECT_TRUE(view->isInitialUserRegion());
  EXPECT_EQ(map().region().center, (Coordinate2D{47.37, 8.54}));
  const platform::CoordinateSpan opened = map().region().span;
  // A degree of latitude is about 111 km, so 500 m is 0.5 / 111 = 0.0045 degrees. Longitude is not
  // compared here, since its degrees shrink towards the poles.
  EXPECT_NEAR(opened.latitudeDelta, 0.0045, 0.0001) << "500 m";
  const auto markerView = map().viewForAnnotation(*view->userLocationAnnotation());
  ASSERT_TRUE(markerView);
  // In a rotation transform b is the sine of the angle, so a heading of 45 degrees gives about
  // 0.707.
  EXPECT_NEAR(markerView->transform().b, std::sin(45 * M_PI / 180), 1e-12) << "marker turned";

  // A second fix moves the marker in 0.8 s, centres the map, keeps the span.
  platform::Animator::main().clearLog();
  view->updateUserLocation(*routeMapFix(47.371, 8.541, 90));
  EXPECT_EQ(view->userLocationAnnotation()->coordinate(), (Coordinate2D{47.371, 8.541}));
  EXPECT_EQ(map().region().center, (Coordinate2D{47.371, 8.541}));
  EXPECT_EQ(map().region().span, opened);
  const auto& log = platform::Animator::main().log();
  ASSERT_FALSE(log.empty());
  // The log was cleared just before this fix, so its first entry is the marker's move and its last
  // the marker's turn. Another animation added before or after them would shift what these two
  // checks read.
  EXPECT_EQ(log.front().duration, 0.8);
  EXPECT_EQ(log.back().options, platform::AnimationOptions::curveLinear) << "the turn is linear";

  // A stopping point moves the marker but leaves its turn.
  view->updateUserLocation(*routeMapFix(47.372, 8.542, 270, PointType::stopping()));
  EXPECT_EQ(view->userLocationAnnotation()->coordinate(), (Coordinate2D{47.372, 8.542}));
  // At 90 degrees b is 1; had the stopping fix's heading of 270 been applied, b would be -1.
  EXPECT_NEAR(markerView->transform().b, 1, 1e-12) << "still turned to 90 degrees";

  // Following off, then on: the map centres on the marker at once.
  view->setTrackingMode(FollowUserTrackingMode::off);
  // Moves the map well away from the marker, so that the centring checked below can come only from
  // switching following on again.
  view->mapView()->setCenter({47.0, 8.0});
  view->setTrackingMode(FollowUserTrackingMode::on);
  EXPECT_EQ(map().region().center, (Coordinate2D{47.372, 8.542}));
}

TEST_F(RouteMapViewTest, WithFollowingOffTheFirstFixOpensNoRegion) {
  // Has to come before the fix: the test above shows that a new view follows without being told
  // to, and would open the region.
  view->setTrackingMode(FollowUserTrackingMode::off);
  const platform::CoordinateRegion before = map().region();
  view->updateUserLocation(*routeMapFix(47.37, 8.54));
  EXPECT_FALSE(view->isInitialUserRegion());
  EXPECT_EQ(map().region(), before);
}

// Before any fix the map shows the whole world, where a trip's line is a dot: the owner may open
// the first fix's region around a place of its own (a recovered trip's end), once, while
// following; the first fix still opens its own region on the user.
TEST_F(RouteMapViewTest, APlaceBeforeTheFirstFixOpensTheFixesRegionOnce) {
  view->showPlaceBeforeFirstFix({47.37, 8.54});
  EXPECT_EQ(map().region().center, (Coordinate2D{47.37, 8.54}));
  EXPECT_NEAR(map().region().span.latitudeDelta, 0.0045, 0.0001) << "500 m";
  // The place borrows the size of the first fix's region but does not count as that fix. If it
  // did, the real fix below would not open a region of its own.
  EXPECT_FALSE(view->isInitialUserRegion());
  // Changes the region, so that a second call that wrongly took effect would be visible in the
  // span as well as in the centre.
  view->zoomIn();
  const platform::CoordinateRegion zoomed = map().region();
  view->showPlaceBeforeFirstFix({47.0, 8.0});
  EXPECT_EQ(map().region(), zoomed) << "once: the user's zoom stays";
  view->updateUserLocation(*routeMapFix(47.38, 8.55));
  EXPECT_TRUE(view->isInitialUserRegion());
  EXPECT_EQ(map().region().center, (Coordinate2D{47.38, 8.55}));
  EXPECT_NEAR(map().region().span.latitudeDelta, 0.0045, 0.0001) << "the fix's own region";

  // Two separate reasons for ignoring the place: a fix has already opened the region, or following
  // is off and the map has to stay where the user left it.
  for (const bool firstFixCame : {true, false}) {
    auto fresh = RouteMapView::create(platform::Rect::make(0, 0, 390, 600));
    window->addSubview(fresh);
    if (firstFixCame) {
      fresh->updateUserLocation(*routeMapFix(47.38, 8.55));
    } else {
      fresh->setTrackingMode(FollowUserTrackingMode::off);
    }
    const platform::CoordinateRegion before = fresh->mapView()->region();
    fresh->showPlaceBeforeFirstFix({47.0, 8.0});
    EXPECT_EQ(fresh->mapView()->region(), before)
        << (firstFixCame ? "after the first fix" : "while not following");
  }
}

TEST_F(RouteMapViewTest, ZoomStepsStayWithinTheirLimits) {
  view->mapView()->setRegion({{47.37, 8.54}, {100, 100}});
  view->zoomOut();
  EXPECT_EQ(map().region().span.latitudeDelta, 180) << "100 doubled stops at 180";
  view->mapView()->setRegion({{47.37, 8.54}, {0.000015, 0.000015}});
  view->zoomIn();
  // One step in from 0.000015 already lands on the limit and the next one stays there. Without the
  // limit repeated steps would shrink the span towards zero.
  EXPECT_EQ(map().region().span.latitudeDelta, RouteMapView::kMinimumSpan);
  view->zoomIn();
  EXPECT_EQ(map().region().span.longitudeDelta, RouteMapView::kMinimumSpan);
  EXPECT_EQ(map().region().center, (Coordinate2D{47.37, 8.54}));
}

TEST_F(RouteMapViewTest, ShowRouteDrawsFlagsAndFitsClearRouteTakesThemAway) {
  view->showRoute(*drive);
  ASSERT_TRUE(view->routePolylineOverlay());
  EXPECT_EQ(map().overlays().size(), 1u);
  EXPECT_TRUE(std::dynamic_pointer_cast<GradidentPolylineRenderer>(
      map().rendererFor(view->routePolylineOverlay())));
  EXPECT_EQ(view->startRouteAnnotation()->coordinate(), (Coordinate2D{47.370, 8.540}));
  EXPECT_EQ(view->finishRouteAnnotation()->coordinate(), (Coordinate2D{47.377, 8.550}));
  // The fit: the box grown 30 % southwards, both spans by 1.7.
  const RouteAdditionalInfo& info = drive->additionalInfo();
  // In map points y grows southwards, so minY is the northern edge and a taller rectangle reaches
  // further south. A route 100 high gives a box of 130, and 130 x 1.7 = 221 is about the height
  // shown. The centre is that of the taller box, which puts the route a little above the middle of
  // the map.
  const platform::CoordinateRegion box = platform::regionForMapRect(platform::MapRect::make(
      info.minX, info.minY, info.maxX - info.minX, (info.maxY - info.minY) * 1.3));
  EXPECT_EQ(map().region().center, box.center);
  EXPECT_DOUBLE_EQ(map().region().span.latitudeDelta, box.span.latitudeDelta * 1.7);

  // Placed before clearRoute() so that the test can tell what belongs to the route, the line and
  // both flags, from the marker that must outlive it.
  view->showPointAnnotation(platform::AttributedString("5 km/h"), {47.372, 8.543});
  view->clearRoute();
  EXPECT_TRUE(map().overlays().empty());
  EXPECT_FALSE(view->startRouteAnnotation());
  EXPECT_FALSE(view->finishRouteAnnotation());
  EXPECT_TRUE(view->pointRouteAnnotation()) << "the point marker stays";

  // The next drawing puts the whole line back with a new start flag, and no finish flag.
  view->updateRouteLine(*drive);
  EXPECT_EQ(map().overlays().size(), 1u);
  // All four points of the drive have to be there again; a line that carried on from its state
  // before clearRoute() would lack the earlier ones.
  EXPECT_EQ(view->routePolylineOverlay()->pointCount(), 4u);
  EXPECT_TRUE(view->startRouteAnnotation());
  EXPECT_FALSE(view->finishRouteAnnotation());
}

TEST_F(RouteMapViewTest, RoutesWithoutPointsOrWithOnePointNeverSetABrokenRegion) {
  const platform::CoordinateRegion before = map().region();
  // Statistics computed from an empty list hold the largest double as minimum and 0 as maximum, so
  // a box made from them is no place on a map. The three calls have to notice the missing points
  // before they use the box.
  const auto empty = routeOf({});
  view->showRoute(*empty);
  view->fitRoute(*empty);
  view->updateRouteLine(*empty);
  EXPECT_EQ(map().region(), before);
  EXPECT_TRUE(map().overlays().empty());
  EXPECT_FALSE(view->startRouteAnnotation());

  // One point gives a box of zero width and height, and enlarging zero by 1.3 and 1.7 leaves zero.
  // Both spans therefore have to be raised to kMinimumSpan.
  view->showRoute(*routeOf({routeMapFix(47.37, 8.54)}));
  EXPECT_TRUE(map().region().isFinite());
  EXPECT_EQ(map().region().span.latitudeDelta, RouteMapView::kMinimumSpan);
  EXPECT_EQ(map().region().span.longitudeDelta, RouteMapView::kMinimumSpan);
  EXPECT_EQ(view->startRouteAnnotation()->coordinate(),
            view->finishRouteAnnotation()->coordinate());
}

TEST_F(RouteMapViewTest, MarkersWithLabelsAreMadeOnceAndMoved) {
  view->setPointAnnotationConfig({platform::Image::blank(60, 30), {60, 30}});
  view->showPointAnnotation(platform::AttributedString("5 km/h"), {47.372, 8.543});
  const auto first = view->pointRouteAnnotation();
  view->showPointAnnotation(platform::AttributedString("9 km/h"), {47.373, 8.544});
  EXPECT_EQ(view->pointRouteAnnotation(), first) << "one marker, moved";
  const auto label =
      std::dynamic_pointer_cast<PointMapAnnotationView>(map().viewForAnnotation(*first));
  ASSERT_TRUE(label);
  // A label view takes its text when the coordinate is assigned, so the marker must get its new
  // text before it is moved; in the other order the label would still read 5 km/h.
  EXPECT_EQ(label->descriptionLabel()->attributedText().string(), "9 km/h");
  EXPECT_EQ(label->bounds().size, (platform::Size{60, 30}));

  view->showMaxValueAnnotation(platform::AttributedString("Max"), platform::AttributedString("88"),
                               {47.374, 8.545});
  // Just the point marker and the maximum: this test sends no fix and shows no route, so there is
  // neither a user marker nor a flag on the map.
  EXPECT_EQ(map().annotations().size(), 2u);
  view->removeMaxValueAnnotation();
  EXPECT_FALSE(view->maxRouteAnnotation());
  EXPECT_EQ(map().annotations().size(), 1u);
}

// The point marker of a graph's first entry stands on the start flag's point, and a maximum at
// the trip's end on the finish flag's: raised, neither covers a flag, at any scale of the map and
// after the map is resized; a marker away from the flags stands with its foot on its point, and
// one moved away from a flag comes down onto its point again.
TEST_F(RouteMapViewTest, LabelledMarkersStandClearOfTheFlags) {
  view->setStartAndFinishAnnotationAnchorPoint({0.5, 0.5});  // round badges, centred
  // A badge of 24 centred on its point reaches 12 above it. A label with its foot on the same
  // point would cover that upper half, so it has to be raised by about 12 or more.
  view->setStartImage(platform::Image::blank(24, 24));
  view->setFinishImage(platform::Image::blank(24, 24));
  view->setPointAnnotationConfig({platform::Image::blank(60, 30), {70, 30}});
  view->setMaxValueAnnotationConfig({platform::Image::blank(80, 44), {90, 44}});
  // The finish lies 0.0002 degrees from the start in both directions, roughly 22 m north and 15 m
  // east. At the scale that fits the route the badges are close together, so a marker raised clear
  // of one could still land on the other.
  const auto roundTrip = routeOf(
      {routeMapFix(47.370, 8.540), routeMapFix(47.375, 8.546), routeMapFix(47.3702, 8.5402)});
  const Coordinate2D middle{47.375, 8.546};
  struct Case {
    const char* what;
    // Refers to the fixture's or this test's own pointer, both of which outlive the table.
    const std::shared_ptr<Route>& route;
    Coordinate2D point;
    std::optional<Coordinate2D> maximum;
  };
  const Case cases[] = {
      {"the first entry", drive, {47.370, 8.540}, std::nullopt},
      {"the last entry and a maximum at the end",
       drive,
       {47.377, 8.550},
       Coordinate2D{47.377, 8.550}},
      {"a maximum at the start", drive, middle, Coordinate2D{47.370, 8.540}},
      {"a round trip's start, near its finish",
       roundTrip,
       {47.370, 8.540},
       Coordinate2D{47.3702, 8.5402}},
  };
  const auto frameOf = [this](const std::shared_ptr<RouteMapAnnotation>& marker) {
    // The view is used without a check, so the annotation must be on the map. Both routes have
    // points, so showRoute() has placed the two flags before a frame is asked for.
    return map().viewForAnnotation(*marker)->frame();
  };
  const auto expectClear = [&](const std::string& when) {
    for (const auto& marker : {view->pointRouteAnnotation(), view->maxRouteAnnotation()}) {
      // The first case has no maximum. Markers are compared with flags and not with each other: in
      // the second case both stand on the same coordinate.
      if (!marker) continue;
      for (const auto& flag : {view->startRouteAnnotation(), view->finishRouteAnnotation()}) {
        EXPECT_FALSE(frameOf(marker).intersects(frameOf(flag)))
            << marker->type().textualDescription() << " covers a flag " << when;
      }
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Takes away the previous case's maximum, which would otherwise be checked against this
    // route's flags. The point marker is kept and moved, so it also goes from one flag to another.
    view->removeMaxValueAnnotation();
    view->showRoute(*c.route);
    view->showPointAnnotation(platform::AttributedString("0.5 km/h"), c.point);
    if (c.maximum) {
      view->showMaxValueAnnotation(platform::AttributedString("Max"),
                                   platform::AttributedString("775 m"), *c.maximum);
    }
    expectClear("once shown");
    view->zoomIn();
    expectClear("zoomed in");
    // Two steps out after one in end a step wider than the fitted scale. Zooming moves the flags'
    // points closer together on screen while marker and badge sizes stay the same.
    view->zoomOut();
    view->zoomOut();
    expectClear("zoomed out");
    view->setFrame(platform::Rect::make(0, 0, 375, 300));  // the map of a smaller screen
    // Frames are read straight after the resize, so the pending layout has to be carried out
    // first; the same holds when the size is put back for the next case.
    window->layoutIfNeeded();
    expectClear("resized");
    view->setFrame(platform::Rect::make(0, 0, 390, 844));
    window->layoutIfNeeded();
  }

  // Away from the flags the marker's foot is on its point again.
  view->removeMaxValueAnnotation();
  view->showRoute(*drive);
  // The loop left this marker on the round trip's start, raised clear of the flag. Moving it has
  // to drop that raise, or the foot would hang above the point.
  view->showPointAnnotation(platform::AttributedString("9 km/h"), middle);
  const platform::Rect away = frameOf(view->pointRouteAnnotation());
  const platform::Point foot = map().pointForCoordinate(middle);
  // Bottom centre on the coordinate: midX and maxY of the frame meet the point, with a small
  // tolerance for the conversion to screen positions.
  EXPECT_NEAR(away.midX(), foot.x, 1e-6);
  EXPECT_NEAR(away.maxY(), foot.y, 1e-6);
}

TEST_F(RouteMapViewTest, OnlyAFullRenderingTellsTheOwner) {
  // A rendering reported as not full must leave the counter at 0; otherwise the owner would be
  // told of loading before the map is complete.
  view->mapView()->reportRendering(false);
  EXPECT_EQ(owner->loads, 0);
  view->mapView()->reportRendering(true);
  EXPECT_EQ(owner->loads, 1);
}

}  // namespace
}  // namespace trellium
