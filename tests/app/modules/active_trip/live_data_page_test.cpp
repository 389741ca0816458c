/*
 * Feeds the live data page from its two sources and reads back the text of its cells. Published
 * fixes drive speed, altitude, heading and location, while the recorder's announcements and update
 * ticks drive the five route cells. Further tests cover what happens off screen, how late or
 * failed geocoder answers are treated, and whether long durations fit their tiles. The last two
 * tests call the page's static layout functions directly and need no window.
 */
#include <gtest/gtest.h>

#include "app/kit/trip_value_rules.hpp"
#include "app/modules/active_trip/phone/active_route_data_view_controller.hpp"
#include "platform/foundation/locale.hpp"
#include "platform/graphics/text_layout.hpp"
#include "platform/localization/localization.hpp"
#include "platform/location/testing/scripted_geocoder.hpp"
#include "tests/app/modules/active_trip/trip_pages_test_support.hpp"
#include "tracking/formatter.hpp"

namespace korvane {
namespace {

using platform::DeviceOrientation;
using platform::InterfaceOrientationMask;
using testing::tripOf;
using Insets = ActiveRouteDataViewController::Insets;

class LiveDataPageTest : public ::testing::Test, public testing::TripPagesEnvironment {
 protected:
  // Without a geocode function the page writes coordinates, which is what most tests here read.
  void show(ReverseGeocode geocode = {}) {
    page = ActiveRouteDataViewController::make(liveDataServices(std::move(geocode)),
                                               [this] { ++gpsOpened; });
    window->setRootViewController(page);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
  }
  static std::string value(const std::weak_ptr<DataViewCell>& cell) {
    return cell.lock()->value().string();
  }
  std::string locationText() const { return page->locationLabel.lock()->attributedText().string(); }
  // The order is travel time, maximum speed, stopped time, average speed, distance. Expected lists
  // must follow it, and routeDisabled() uses the same one.
  std::vector<std::string> routeValues() const {
    return {value(page->travelTimeCell), value(page->maxSpeedCell), value(page->stoppedTimeCell),
            value(page->avgSpeedCell), value(page->distanceCell)};
  }
  std::vector<bool> routeDisabled() const {
    std::vector<bool> disabled;
    for (const auto& cell : {page->travelTimeCell, page->maxSpeedCell, page->stoppedTimeCell,
                             page->avgSpeedCell, page->distanceCell}) {
      disabled.push_back(cell.lock()->isDisabled());
    }
    return disabled;
  }

  /// The fixes' coordinate as the page writes it.
  static std::string coordinatesText() {
    // Must equal the coordinate publishFix() sends when none is given. The text comes from the
    // same formatter as the page's, so the tests check which coordinate is shown, not how it is
    // written.
    const auto dms = trellium::dmsText({48.137154, 11.576124});
    return dms.latitude + ", " + dms.longitude;
  }

  std::shared_ptr<ActiveRouteDataViewController> page;
  int gpsOpened = 0;
};

// One placeholder for each cell in routeValues().
const std::vector<std::string> kPlaceholders(5, "-");

TEST_F(LiveDataPageTest, PointsFillTheLocationValuesAndTheEndOfUpdatesClearsThem) {
  show();
  EXPECT_EQ(value(page->currentSpeedCell), "-");
  EXPECT_EQ(locationText(), "-");
  EXPECT_EQ(routeValues(), kPlaceholders);
  EXPECT_EQ(value(page->currentSpeedCell), "-");
  // 10 m/s is 36.0 km/h, a course of 90 degrees is east, and 512.34 m is shown with one decimal as
  // 512.3.
  publishFix(10, 90, 512.34);
  EXPECT_EQ(value(page->currentSpeedCell), "36.0km/h");
  EXPECT_EQ(value(page->altitudeCell), "512.3m");
  EXPECT_EQ(page->headingLabel.lock()->attributedText().string(),
            platform::localizedString("CompassDirections__E"));
  EXPECT_EQ(locationText(), coordinatesText());
  EXPECT_EQ(routeValues(), kPlaceholders) << "route cells follow the recorder, not the fixes";

  // The end of updates is sent as a value of its own; all four location values must go back to the
  // placeholder rather than keep the last fix.
  location->locationObserver()->notify(
      trellium::LocationPointObservingValue::disabledLocationUpdates());
  EXPECT_EQ(value(page->currentSpeedCell), "-");
  EXPECT_EQ(value(page->altitudeCell), "-");
  EXPECT_EQ(page->headingLabel.lock()->attributedText().string(), "-");
  EXPECT_EQ(locationText(), "-");
}

TEST_F(LiveDataPageTest, RouteTicksFollowTheValueRules) {
  show();
  // 12345 m gives 12.3km, the maximum of 25 m/s gives 90.0km/h and the moving average of 11 m/s
  // gives 39.6km/h.
  auto trip = tripOf(12345, 3723, 25, 11);
  // Travel time is the whole time less the stopped time: 3783 - 60 = 3723 s, shown as 1h2m3s, with
  // 1m stopped.
  trip->setTimeInfo(std::make_shared<trellium::RouteTimeInfo>(0, 3723 + 60, 60));
  settings->setAverageSpeedType(SettingsAverageSpeedType::moving);
  recorder->announce(trip, RouteManagerState::recording);
  recorder->tellUpdate();
  EXPECT_EQ(routeValues(),
            (std::vector<std::string>{"1h2m3s", "90.0km/h", "1m", "39.6km/h", "12.3km"}));
  settings->setAverageSpeedType(SettingsAverageSpeedType::overall);
  // The overall average needs the whole time as its divisor, so a trip that has just begun, with 0
  // s, must give 0.0 and not an infinite or undefined number.
  trip->setTimeInfo(std::make_shared<trellium::RouteTimeInfo>(0, 0, 0));
  recorder->tellUpdate();
  EXPECT_EQ(value(page->avgSpeedCell), "0.0km/h") << "all time 0: no division";
  const auto text = page->travelTimeCell.lock()->value();
  EXPECT_EQ(text.string(), "0s");
}

// Every duration the page shows fits its tile, an hour and more included, in the locales whose
// words are long (German's "1Std.,2Min.und3Sek.") or of another script: it shrinks to the tile
// rather than losing its seconds to an ellipsis.
TEST_F(LiveDataPageTest, DurationsOfAnHourAndMoreFitTheirTilesInEveryLocale) {
  // The locale override is global and would leak into later tests. A destructor resets it even
  // when an ASSERT leaves the test early.
  struct LocaleGuard {
    ~LocaleGuard() { platform::Locale::setCurrentOverride(std::nullopt); }
  } restore;
  show();
  for (const double width : {390.0, 375.0}) {  // the phone and the small phone
    window->setFrame(platform::Rect::make(0, 0, width, width == 375 ? 667 : 844));
    for (const char* locale : {"en_US", "de_DE", "ar_EG"}) {
      platform::Locale::setCurrentOverride(locale);
      // From an exact hour up to 10 h 59 min 59 s, so that short forms and ones with two digits in
      // each part are both tried.
      for (const double seconds : {3600.0, 3723.0, 9610.0, 36000.0 + 3599}) {
        SCOPED_TRACE(std::string(locale) + " " + std::to_string(seconds) + " s at " +
                     std::to_string(width));
        auto trip = tripOf(12345, seconds);
        // With twice the seconds as whole time and the seconds as stopped time, travel and stopped
        // time come out equal, so both cells can be checked against one text. For 3723 that is
        // 7446 - 3723 = 3723.
        trip->setTimeInfo(std::make_shared<trellium::RouteTimeInfo>(0, 2 * seconds, seconds));
        recorder->announce(trip, RouteManagerState::recording);
        recorder->tellUpdate();
        window->layoutIfNeeded();
        for (const auto& cell : {page->travelTimeCell, page->stoppedTimeCell}) {
          EXPECT_EQ(value(cell), TripValueRules::durationText(seconds));
          auto label = cell.lock()->valueLabel.lock();
          const double room = label->bounds().width();
          // Stops here if the tile was not laid out, as the measurements below would mean nothing
          // in a label without width.
          ASSERT_GT(room, 50);
          // Lays out the label's fitted text again in the label's width, on one line and with its
          // line break mode. The height is left open, so a text that is too tall shows up in
          // usedRect() instead of being cut.
          platform::TextLayout shown(label->fittedText(room));
          shown.setContainerSize(platform::Size{room, platform::kGreatestFiniteMagnitude});
          shown.setMaximumNumberOfLines(1);
          shown.setLineBreakMode(label->lineBreakMode());
          EXPECT_FALSE(shown.isTruncated()) << value(cell) << " in " << room << " pt";
          // Half a point is allowed for rounding in the text measurement.
          EXPECT_LE(shown.usedRect().width(), room + 0.5);
          EXPECT_LE(shown.usedRect().height(), label->bounds().height() + 0.5);
        }
      }
    }
  }
}

TEST_F(LiveDataPageTest, OffScreenNothingIsFormattedAndTheReturnShowsTheLatestValues) {
  show();
  auto trip = tripOf(1000, 60);
  recorder->announce(trip, RouteManagerState::recording);
  recorder->tellUpdate();
  publishFix(10, 90, 512.34);
  // Kept to compare with after the off-screen changes.
  const auto shown = routeValues();

  window->setRootViewController(nullptr);  // another page or tab picked
  // Changes the trip in place, so the page's return must read the trip again to show 2m5s for 125
  // s.
  trip->setTimeInfo(std::make_shared<trellium::RouteTimeInfo>(0, 125, 0));
  recorder->tellUpdate();
  publishFix(20, 180, 600);
  EXPECT_EQ(routeValues(), shown) << "off screen nothing is formatted";
  EXPECT_EQ(value(page->currentSpeedCell), "36.0km/h");

  // No tick or fix follows the return: appearing alone must bring in what was missed, 20 m/s as
  // 72.0km/h and 180 degrees as south.
  window->setRootViewController(page);
  EXPECT_EQ(value(page->travelTimeCell), "2m5s");
  EXPECT_EQ(value(page->currentSpeedCell), "72.0km/h");
  EXPECT_EQ(value(page->altitudeCell), "600.0m");
  EXPECT_EQ(page->headingLabel.lock()->attributedText().string(),
            platform::localizedString("CompassDirections__S"));

  // Updates that ended while away clear the location values on the return.
  window->setRootViewController(nullptr);
  location->locationObserver()->notify(
      trellium::LocationPointObservingValue::disabledLocationUpdates());
  window->setRootViewController(page);
  EXPECT_EQ(value(page->currentSpeedCell), "-");
  EXPECT_EQ(locationText(), "-");
  // A trip that ended while away leaves the placeholders.
  window->setRootViewController(nullptr);
  // A tick followed by the end, both off screen: the return must go by the end and not by the
  // missed tick.
  recorder->tellUpdate();
  recorder->announce(nullptr, RouteManagerState::readyToRecord);
  window->setRootViewController(page);
  EXPECT_EQ(routeValues(), kPlaceholders);
}

TEST_F(LiveDataPageTest, PausingDisablesTheRouteCellsAndTheEndResetsThem) {
  show();
  auto trip = tripOf(1000);
  recorder->announce(trip, RouteManagerState::recording);
  recorder->tellUpdate();
  // A pause greys out the route cells only. Speed and altitude come from the fixes, which go on
  // during a pause, so they stay enabled.
  recorder->announce(trip, RouteManagerState::suspended);
  EXPECT_EQ(routeDisabled(), std::vector<bool>(5, true));
  EXPECT_FALSE(page->currentSpeedCell.lock()->isDisabled());
  EXPECT_FALSE(page->altitudeCell.lock()->isDisabled());
  // Resuming enables the cells again without a tick, and the distance shown before the pause is
  // still there.
  recorder->announce(trip, RouteManagerState::recording);
  EXPECT_EQ(routeDisabled(), std::vector<bool>(5, false));
  EXPECT_EQ(value(page->distanceCell), "1.0km");
  // The end resets both the text and the disabled look.
  recorder->announce(nullptr, RouteManagerState::readyToRecord);
  EXPECT_EQ(routeDisabled(), std::vector<bool>(5, false));
  EXPECT_EQ(routeValues(), kPlaceholders);
}

TEST_F(LiveDataPageTest, GeocoderAnswersApplyOnlyToTheLatestRequest) {
  settings->setLocationType(SettingsLocationType::address);
  using Answer = std::function<void(GeocodeAnswer)>;
  // Holds the callback of each request, in the order asked, so the test can answer late and out of
  // order.
  std::vector<Answer> pending;
  show([&](platform::Coordinate2D, Answer answer) { pending.push_back(std::move(answer)); });
  publishFix(5);
  // The same place again, yet a second request: the page itself does not cache. That is done by
  // the function makeReverseGeocode() returns, as the next test shows.
  publishFix(6);
  ASSERT_EQ(pending.size(), 2u);
  // The newer request is answered first, which makes the older answer below a stale one.
  pending[1](std::vector<std::string>{"Marienplatz 1, München"});
  EXPECT_EQ(locationText(), "Marienplatz 1, München");
  pending[0](std::vector<std::string>{"Somewhere older"});
  EXPECT_EQ(locationText(), "Marienplatz 1, München") << "a stale answer changes nothing";

  publishFix(7);
  // This is the latest request, so the text stays because the answer is empty and not because it
  // is stale.
  pending[2](std::vector<std::string>{});
  EXPECT_EQ(locationText(), "Marienplatz 1, München") << "an answer without a line changes nothing";
  publishFix(8);
  // A failure keeps the last address on screen and goes to the log.
  pending[3](platform::Failure{std::string("network down")});
  EXPECT_EQ(locationText(), "Marienplatz 1, München");
  EXPECT_TRUE(
      log->contains(trellium::LogPriority::error, "Failed to reverse geocode network down"));

  // Back on coordinates, a new appearance re-renders the last coordinate.
  settings->setLocationType(SettingsLocationType::coordinates);
  // Called directly to stand for a new appearance; no fix arrives after the setting changed.
  page->viewWillAppear(false);
  EXPECT_EQ(locationText(), coordinatesText());
}

TEST_F(LiveDataPageTest, TheAppsGeocoderNamesTheStreetOncePerPlace) {
  settings->setLocationType(SettingsLocationType::address);
  // A null geocoder gives an empty function, the same as the default of show().
  EXPECT_FALSE(makeReverseGeocode(nullptr))
      << "without the app's geocoder the page shows coordinates";
  auto platformGeocoder = std::make_shared<platform::ScriptedGeocoder>();
  show(makeReverseGeocode(platformGeocoder));

  publishFix(5);
  ASSERT_EQ(platformGeocoder->pendingCount(), 1u);
  // Two places for one request: the first has just a town and is passed over, the second gives
  // street and town, without the country.
  platformGeocoder->complete(0, {{.locality = "München"}, {"Marienplatz", "München", "Germany"}});
  EXPECT_EQ(locationText(), "Marienplatz, München") << "a place without a street gives no line";
  publishFix(6);
  EXPECT_EQ(platformGeocoder->requestCount(), 1u) << "the same place is answered from the cache";
  EXPECT_EQ(locationText(), "Marienplatz, München");

  // Another coordinate is needed to get past the cache. Index 0 is now this request, since the
  // answered one is no longer pending.
  publishFix(7, 90, 512.34, {48.2, 11.6});
  platformGeocoder->fail(0, {"offline"});
  EXPECT_EQ(locationText(), "Marienplatz, München");
  EXPECT_TRUE(log->contains(trellium::LogPriority::error, "Failed to reverse geocode offline"));
}

TEST_F(LiveDataPageTest, TheSignalViewOpensThePopup) {
  show();
  // Runs the tap handler directly, which must reach the hook given to make() in show().
  page->gpsSignalLevelView.lock()->onTap();
  EXPECT_EQ(gpsOpened, 1);
}

TEST(LiveDataLayout, InsetsFollowTheMaskAndTheDevice) {
  using platform::InterfaceOrientation;
  struct Case {
    InterfaceOrientationMask mask;
    DeviceOrientation device;
    InterfaceOrientation window;
    std::optional<Insets> insets;
  };
  // A portrait mask wins over a device held sideways. With both landscapes allowed, an upright
  // device leaves the choice to the window. With all orientations allowed, the device decides. No
  // insets come back for an unknown device orientation, or for the single landscape mask with an
  // upright device and window.
  const Case cases[] = {
      {InterfaceOrientationMask::portrait(), DeviceOrientation::landscapeLeft,
       InterfaceOrientation::portrait, Insets{16, 18}},
      {InterfaceOrientationMask::landscape(), DeviceOrientation::portrait,
       InterfaceOrientation::portrait, Insets{0, 18}},
      // Held upright under the landscape lock, a window turned right stays so.
      {InterfaceOrientationMask::landscape(), DeviceOrientation::portrait,
       InterfaceOrientation::landscapeLeft, Insets{16, 2}},
      {InterfaceOrientationMask::landscape(), DeviceOrientation::landscapeRight,
       InterfaceOrientation::landscapeLeft, Insets{16, 2}},
      {InterfaceOrientationMask::all(), DeviceOrientation::landscapeLeft,
       InterfaceOrientation::portrait, Insets{0, 18}},
      {InterfaceOrientationMask::all(), DeviceOrientation::unknown, InterfaceOrientation::portrait,
       std::nullopt},
      {InterfaceOrientationMask::allButUpsideDown(), DeviceOrientation::portrait,
       InterfaceOrientation::portrait, Insets{16, 18}},
      {InterfaceOrientationMask::landscapeRight(), DeviceOrientation::portrait,
       InterfaceOrientation::portrait, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ActiveRouteDataViewController::insetsFor(c.mask, c.device, c.window), c.insets)
        << c.mask.rawValue << " " << static_cast<int>(c.device) << " "
        << static_cast<int>(c.window);
  }
}

TEST(LiveDataLayout, SizesGrowWithTheScreenUpToTheirCaps) {
  // The argument is the screen height divided by 568, so 1 gives the base sizes.
  const auto small = ActiveRouteDataViewController::sizesFor(568.0 / 568);
  EXPECT_DOUBLE_EQ(small.title, 12);
  EXPECT_DOUBLE_EQ(small.value, 28);
  EXPECT_DOUBLE_EQ(small.unit, 14);
  EXPECT_DOUBLE_EQ(small.heading, 19);
  EXPECT_DOUBLE_EQ(small.location, 12);
  // The factor is about 1.43. Title and location grow from 12 to 17.15 and the heading from 19 to
  // 27.16, but the value would reach 40.0 and is capped at 38, and the unit would reach 20.0 and
  // is capped at 19.
  const auto large = ActiveRouteDataViewController::sizesFor(812.0 / 568);
  EXPECT_NEAR(large.title, 17.15, 0.01);
  EXPECT_DOUBLE_EQ(large.value, 38);
  EXPECT_DOUBLE_EQ(large.unit, 19);
  EXPECT_NEAR(large.heading, 27.16, 0.01);
  EXPECT_NEAR(large.location, 17.15, 0.01);
}

}  // namespace
}  // namespace korvane
