// The saved-trip map controls: the route's colours by graph option, the three flags and their
// icons, and the owner's operations behind each button.

#include "app/modules/saved_trip/map_control_view.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "app/kit/kit_assets.hpp"
#include "app/kit/named_colors.hpp"
#include "platform/ui/animation.hpp"
#include "tests/app/modules/saved_trip/saved_trip_test_support.hpp"

namespace korvane {
namespace {

using GraphOption = TripMapAndGraphsGraphOption;

// Passes false for each of the five dynamic colours, because gradientColors() holds plain colours
// and a dynamic one has to be settled before the two can be compared. The order is kept, since
// vector equality compares position by position.
std::vector<platform::Color> lightColors(const std::array<platform::DynamicColor, 5>& colors) {
  std::vector<platform::Color> resolved;
  for (const auto& color : colors) resolved.push_back(color.resolved(false));
  return resolved;
}

/// An owner that does what the screen does with the flags and records what it was asked.
class RecordingOwner final : public MapControlViewDelegate {
 public:
  // Weak, so the recorder never keeps the view alive. The methods below lock it and use the result
  // unchecked, which works while the fixture's own shared pointer holds the view.
  std::weak_ptr<MapControlView> control;
  // The lambda captures this object's address, so a copied RecordingOwner would go on counting in
  // the original. The fixture creates one through make_shared and shares only the pointer.
  std::function<void()> close = [this] { ++closes; };
  // Stays empty in these tests. Calling an empty std::function throws std::bad_function_call, so
  // the settings button has to check the hook before it uses it.
  std::function<void()> settings;
  trellium::RoutePtr route;
  int closes = 0;
  std::vector<std::string> calls;

  std::shared_ptr<MapControlView> controlView() const override { return control.lock(); }
  const std::function<void()>& closeHook() const override { return close; }
  const std::function<void()>& mapSettingsHook() const override { return settings; }
  // The owner, not the view, completes a centring: it fits the route, raises the flag and then
  // asks for the icon. The flag must change before updateLocationButton, or the button would be
  // redrawn from the old value.
  void centerRoute() override {
    calls.push_back("centerRoute");
    auto view = control.lock();
    view->mapView.lock()->fitRoute(*route);
    view->isCentered = true;
    view->updateLocationButton();
  }
  // Records the call and starts no animation, so an animation logged after a tap on the expand
  // button comes from the view itself.
  void toggleMapExpanded() override { calls.push_back("toggleMapExpanded"); }
  // Reads the flag at the moment of the call, so the record also proves the order: from a hidden
  // maximum, a tap gives "show" only if the view flips isMaxValueShowing to true before it tells
  // the owner.
  void updateMaxValueAnnotation() override {
    calls.push_back(control.lock()->isMaxValueShowing ? "show" : "hide");
  }
};

class MapControlViewTest : public ::testing::Test {
 protected:
  // The delegate is left unset here; tests that need the owner attached do it themselves. The
  // animation log belongs to a shared animator, so it is cleared last, after creation and layout,
  // and then holds only what the test causes.
  MapControlViewTest() {
    control = MapControlView::create(platform::Rect::make(0, 0, 390, 460));
    control->layoutIfNeeded();
    owner->control = control;
    owner->route = testing::sampleDrive();
    platform::Animator::main().clearLog();
  }
  // The result is a shared pointer, so comparing it with imageNamed checks for the same image
  // object and relies on one name giving the same object each time.
  std::shared_ptr<const platform::Image> icon(const std::weak_ptr<platform::Button>& button) {
    return button.lock()->image(platform::ControlState::normal);
  }
  trellium::RouteMapView& map() { return *control->mapView.lock(); }

  std::shared_ptr<MapControlView> control;
  std::shared_ptr<RecordingOwner> owner = std::make_shared<RecordingOwner>();
};

TEST_F(MapControlViewTest, WakingSetsUpTheMapForAFinishedTrip) {
  EXPECT_EQ(map().delegate(), control);
  EXPECT_EQ(map().routeMapType(), trellium::RouteMapType::renderingRoute);
  EXPECT_EQ(map().mapType(), platform::MapType::mutedStandard);
  EXPECT_EQ(map().startImage(), imageNamed("startRouteFlag"));
  EXPECT_EQ(map().finishImage(), imageNamed("endRouteFlag"));
  // The round badges stand centred on the line's ends, not on a corner beside them.
  EXPECT_EQ(map().startAndFinishAnnotationAnchorPoint(), (platform::Point{0.5, 0.5}));
  const auto point = imageNamed("pointRouteBG");
  EXPECT_EQ(map().pointAnnotationConfig().image, point);
  // The annotation is 10 points wider than its image and just as high: an image 40 points wide
  // would get a 50-point annotation.
  EXPECT_EQ(map().pointAnnotationConfig().size,
            (platform::Size{point->size().width + 10, point->size().height}));
  EXPECT_EQ(map().maxValueAnnotationConfig().image, imageNamed("maxPointRouteBG"));
  // The nib's icons are the initial flags'.
  EXPECT_EQ(icon(control->locationButton), imageNamed("mapFollowUserOnIcon"));
  EXPECT_EQ(icon(control->expandStateButton), imageNamed("tripMapExpandIcon"));
  EXPECT_EQ(icon(control->maxValueButton), imageNamed("tripMapShowMaxIcon"));
}

// A fitted route stays clear of every control: of the close button on the left as of the button
// column on the right (the start flag once stood under the close button).
TEST_F(MapControlViewTest, TheFittedRouteStaysClearOfTheControlsOnBothSides) {
  control->showRoute(*owner->route, GraphOption::speed);
  // Called on the owner directly, since no delegate is attached. The route must be shown first and
  // the layout run afterwards, so that the positions read below belong to the fitted map.
  owner->centerRoute();
  control->layoutIfNeeded();
  auto& shown = *control->mapView.lock()->mapView();
  const double left = control->closeButton.lock()->frame().maxX();
  const double right = control->settingsButton.lock()->frame().minX();
  // If the two edges met or crossed, every x would lie at or beyond one of them and the count
  // below would say nothing about the fit.
  ASSERT_LT(left, right);
  int underControls = 0;
  for (const auto& point : owner->route->locationPointsArray()) {
    const platform::Point at = shown.pointForCoordinate(point->coordinate());
    // The condition adds 1 or 0. A point exactly on an edge counts as covered: with edges at 60
    // and 330, x = 60 is counted and x = 61 is not.
    underControls += at.x <= left || at.x >= right;
  }
  EXPECT_EQ(underControls, 0);
}

TEST_F(MapControlViewTest, AltitudeThenSpeedRecoloursWithoutMovingTheMap) {
  control->showRoute(*owner->route, GraphOption::altitude);
  EXPECT_EQ(map().routeDisplayType(), trellium::RouteDisplayType::altitude);
  EXPECT_EQ(map().gradientColors(), lightColors(altitudeGradientColors()));
  ASSERT_TRUE(map().routePolylineOverlay());
  // Taken after the first showing and compared after updateRoute, which may change the colours and
  // display type but must not fit the route again and lose the user's position.
  const auto region = map().mapView()->region();
  control->updateRoute(*owner->route, GraphOption::speed);
  EXPECT_EQ(map().routeDisplayType(), trellium::RouteDisplayType::speed);
  EXPECT_EQ(map().gradientColors(), lightColors(speedGradientColors()));
  EXPECT_EQ(map().mapView()->region(), region);
}

TEST_F(MapControlViewTest, DragFitAndMaximumButtonsFollowTheirFlags) {
  control->delegate = owner;
  control->showRoute(*owner->route, GraphOption::speed);
  // No explicit fit has happened yet, so the comparison after the button tap also requires
  // showRoute to leave the map in the same region as the owner's fitRoute.
  const auto fitted = map().mapView()->region();
  // A finished drag: the map tells its delegate, the view.
  map().delegate()->didUserDragMap();
  // The view lowers the flag and changes the icon on its own; the list of owner calls checked
  // further down has no entry for the drag.
  EXPECT_FALSE(control->isCentered);
  EXPECT_EQ(icon(control->locationButton), imageNamed("mapFollowUserOffIcon"));
  control->locationButton.lock()->sendActions(platform::ControlEvent::touchUpInside);
  EXPECT_TRUE(control->isCentered);
  EXPECT_EQ(icon(control->locationButton), imageNamed("mapFollowUserOnIcon"));
  EXPECT_EQ(map().mapView()->region(), fitted);
  // Two taps on the maximum button: shown, then hidden, the icon alternating.
  auto maxButton = control->maxValueButton.lock();
  maxButton->sendActions(platform::ControlEvent::touchUpInside);
  EXPECT_EQ(icon(control->maxValueButton), imageNamed("tripMapHideMaxIcon"));
  maxButton->sendActions(platform::ControlEvent::touchUpInside);
  EXPECT_EQ(icon(control->maxValueButton), imageNamed("tripMapShowMaxIcon"));
  // The whole list is compared, so an extra call, a missing one or a different order fails as
  // well.
  EXPECT_EQ(owner->calls, (std::vector<std::string>{"centerRoute", "show", "hide"}));
  // Close calls the owner's hook; settings without a hook does nothing.
  control->closeButton.lock()->sendActions(platform::ControlEvent::touchUpInside);
  control->settingsButton.lock()->sendActions(platform::ControlEvent::touchUpInside);
  EXPECT_EQ(owner->closes, 1);
}

TEST_F(MapControlViewTest, ExpandIsOneAnimationOfAThirdOfASecond) {
  control->delegate = owner;
  control->expandStateButton.lock()->sendActions(platform::ControlEvent::touchUpInside);
  EXPECT_EQ(owner->calls, std::vector<std::string>{"toggleMapExpanded"});
  const auto& log = platform::Animator::main().log();
  // Exactly one entry is required, so expanding may not be split into several animations. The
  // fixture's clearing of the log makes the count start at zero.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_DOUBLE_EQ(log.front().duration, 0.3);
}

TEST_F(MapControlViewTest, WithoutADelegateEveryButtonDoesNothing) {
  // The list holds pointers to the view's weak references, so nothing is copied, and the buttons
  // stay owned by the view hierarchy.
  for (const auto* button :
       {&control->closeButton, &control->settingsButton, &control->locationButton,
        &control->maxValueButton, &control->expandStateButton}) {
    button->lock()->sendActions(platform::ControlEvent::touchUpInside);
  }
  // With an owner attached, the same call turns isCentered to false. Without one the flag keeps
  // its initial true, because nobody could centre the map again.
  control->didUserDragMap();
  EXPECT_TRUE(control->isCentered);
  EXPECT_FALSE(control->isExpanded);
  EXPECT_FALSE(control->isMaxValueShowing);
  EXPECT_EQ(icon(control->maxValueButton), imageNamed("tripMapShowMaxIcon"));
  EXPECT_TRUE(platform::Animator::main().log().empty());
  // The recorder exists in this test too but is not attached, so its counter must stay at zero.
  EXPECT_EQ(owner->closes, 0);
}

}  // namespace
}  // namespace korvane
