/*
 * Feeds the tablet's data panel with trips, fixes and address answers, and reads back the text and
 * dimming of its cells. Values from the trip and values from the location (altitude, heading,
 * place) are kept apart, each group with its own update and reset. Address lookups go through a
 * function handed to the panel, so the last test can hold the answers back and deliver them in an
 * order of its choosing.
 */
#include "app/modules/active_trip/pad/trip_data_view.hpp"

#include <gtest/gtest.h>

#include "platform/localization/localization.hpp"
#include "tests/app/modules/active_trip/trip_pages_test_support.hpp"
#include "tracking/formatter.hpp"

namespace korvane {
namespace {

using testing::tripOf;

class TripDataViewTest : public ::testing::Test, public testing::TripPagesEnvironment {
 protected:
  // The empty function in the services means there is no geocoder, so the place shows as
  // coordinates. Both resets give each test a panel that starts without values.
  TripDataViewTest() {
    window->addSubview(panel);
    panel->setServices({unitsProvider, settings, log, {}});
    panel->resetLocationValues();
    panel->resetRouteValues();
  }
  static std::string value(const std::weak_ptr<DataViewCell>& cell) {
    return cell.lock()->value().string();
  }
  // The expected lists must follow this order: whole time, travel time, maximum, stopped time,
  // average, distance.
  std::vector<std::string> routeValues() const {
    return {value(panel->timeSummaryCell), value(panel->travelTimeCell),
            value(panel->maxSpeedCell),    value(panel->stoppedTimeCell),
            value(panel->avgSpeedCell),    value(panel->distanceCell)};
  }
  // Altitude is sixth and distance last here, unlike in routeValues(), so the two lists can't be
  // matched by index.
  std::vector<bool> disabled() const {
    std::vector<bool> flags;
    for (const auto& cell :
         {panel->timeSummaryCell, panel->travelTimeCell, panel->maxSpeedCell,
          panel->stoppedTimeCell, panel->avgSpeedCell, panel->altitudeCell, panel->distanceCell}) {
      flags.push_back(cell.lock()->isDisabled());
    }
    return flags;
  }
  std::string locationText() const {
    return panel->locationValue.lock()->attributedText().string();
  }
  static trellium::LocationPoint fix(double altitude, double heading = 90) {
    return trellium::LocationPoint(trellium::PointType::moving(), 800000100, 3, 5, 10, altitude,
                                   {48.137154, 11.576124}, heading);
  }

  std::shared_ptr<TripDataView> panel = TripDataView::create(platform::Rect::make(0, 0, 380, 520));
};

TEST_F(TripDataViewTest, RouteValuesUseFixedSizesAndAltitudesHaveNoFraction) {
  auto trip = tripOf(12345, 3723 + 60, 25, 11);
  // 3783 s in all less 60 s stopped leaves 3723 s of travel: 1h3m3s, 1m and 1h2m3s. Speeds are
  // multiplied by 3.6, so the maximum of 25 gives 90.0 and the moving average of 11 gives 39.6.
  trip->setTimeInfo(std::make_shared<trellium::RouteTimeInfo>(0, 3723 + 60, 60));
  settings->setAverageSpeedType(SettingsAverageSpeedType::moving);
  panel->update(*trip);
  EXPECT_EQ(routeValues(),
            (std::vector<std::string>{"1h3m3s", "1h2m3s", "90.0km/h", "1m", "39.6km/h", "12.3km"}));
  const auto distance = panel->distanceCell.lock()->value();
  EXPECT_EQ(distance.attributes(0).font->pointSize(), TripDataView::kValueSize)
      << "no screen scaling on the tablet";

  settings->setAverageSpeedType(SettingsAverageSpeedType::overall);
  trip->setTimeInfo(std::make_shared<trellium::RouteTimeInfo>(0, 0, 0));
  panel->update(*trip);
  EXPECT_EQ(value(panel->avgSpeedCell), "0.0km/h") << "all time 0: no division";

  panel->update(fix(123.9));
  EXPECT_EQ(value(panel->altitudeCell), "123m") << "rounded toward zero, no fraction digit";
  // fix() uses a heading of 90 degrees unless told otherwise, which is east.
  EXPECT_EQ(panel->headingValue.lock()->attributedText().string(),
            platform::localizedString("CompassDirections__E"));
  const auto dms = trellium::dmsText({48.137154, 11.576124});
  EXPECT_EQ(locationText(), dms.latitude + ", " + dms.longitude);
}

TEST_F(TripDataViewTest, ResettingAndDimmingTouchOnlyTheirOwnValues) {
  panel->update(*tripOf(1000));
  panel->update(fix(512));
  const auto route = routeValues();

  panel->resetLocationValues();
  EXPECT_EQ(value(panel->altitudeCell), "-");
  EXPECT_EQ(panel->headingValue.lock()->attributedText().string(), "-");
  EXPECT_EQ(locationText(), "-");
  EXPECT_EQ(routeValues(), route) << "the route values stay";

  // The location values were just reset, so a fix refills them before the dimming and the route
  // reset are shown to leave them alone.
  panel->update(fix(512));
  panel->setDisabled(true);
  EXPECT_EQ(disabled(), (std::vector<bool>{true, true, true, true, true, false, true}))
      << "the six route cells, not the altitude";
  EXPECT_EQ(value(panel->altitudeCell), "512m");
  panel->setDisabled(false);
  EXPECT_EQ(disabled(), std::vector<bool>(7, false));

  panel->resetRouteValues();
  EXPECT_EQ(routeValues(), std::vector<std::string>(6, "-"));
  EXPECT_EQ(value(panel->altitudeCell), "512m") << "the location values stay";
}

TEST_F(TripDataViewTest, AStaleGeocoderAnswerChangesNothing) {
  settings->setLocationType(SettingsLocationType::address);
  using Answer = std::function<void(GeocodeAnswer)>;
  // Answers are stored in the order of their lookups and called by hand: 0 and 1 belong to the two
  // fixes, 2 and 3 to the updateData() calls below.
  std::vector<Answer> pending;
  panel->setServices({unitsProvider, settings, log, [&](platform::Coordinate2D, Answer answer) {
                        pending.push_back(std::move(answer));
                      }});
  panel->update(fix(500));
  panel->update(fix(501));
  ASSERT_EQ(pending.size(), 2u);
  // The newer lookup is answered first, so the older answer arrives late and must not replace its
  // text.
  pending[1](std::vector<std::string>{"Marienplatz 1, München"});
  EXPECT_EQ(locationText(), "Marienplatz 1, München");
  pending[0](std::vector<std::string>{"Somewhere older"});
  EXPECT_EQ(locationText(), "Marienplatz 1, München") << "a stale answer changes nothing";

  panel->updateData({48.2, 11.6});
  pending[2](std::vector<std::string>{});
  EXPECT_EQ(locationText(), "Marienplatz 1, München") << "an answer without lines";
  panel->updateData({48.3, 11.6});
  // A failed lookup keeps the last address on show, as an empty one does, and also writes its
  // reason to the log.
  pending[3](platform::Failure{std::string("offline")});
  EXPECT_EQ(locationText(), "Marienplatz 1, München");
  EXPECT_TRUE(log->contains(trellium::LogPriority::error, "Failed to reverse geocode offline"));
}

}  // namespace
}  // namespace korvane
