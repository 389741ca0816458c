// The trip log's statistics screen: its figures, averages and sizes made from its bundle, and its
// totals over the stored trips as the launched app's log opens it.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/kit/app_formatter.hpp"
#include "app/modules/trip_log/statistics_info_view_controller.hpp"
#include "app/storage/app_user_settings.hpp"
#include "tests/app/modules/stored_trips_fixture.hpp"
#include "tests/app/modules/trip_log/trip_log_fixture.hpp"

namespace shell_test {
namespace {

using namespace trip_log_test;

/// A saved trip's header as the store gives it: figures without points.
RoutePtr tripHeader(double creationTime, double distance, double allTime, double movingSpeed,
                    double minElevation, double maxElevation) {
  return std::make_shared<trellium::Route>(
      std::make_shared<trellium::LocationPointCalculator>(),
      trellium::RouteAdditionalInfo(distance, 0, 0, 0, 0, 0, movingSpeed * 2, movingSpeed,
                                    minElevation, maxElevation, 0, 0),
      std::make_shared<trellium::RouteTimeInfo>(0, allTime, 0),
      std::vector<trellium::LocationPointPtr>{}, creationTime);
}

/// The screen made from its bundle and pushed over the trip log, without a launch.
class StatisticsScreenTest : public korvane::testing::StoredTripsFixture {
 protected:
  std::shared_ptr<korvane::StatisticsInfoViewController> open(std::vector<RoutePtr> routes) {
    auto screen = korvane::StatisticsInfoViewController::make(
        {services().settings, services().unitsProvider, services().environment}, std::move(routes),
        {});
    navigation->pushViewController(screen, false);
    settle();
    return screen;
  }
  /// The sizes of the number and of the unit after it.
  static std::pair<double, double> sizes(const std::weak_ptr<korvane::DataViewCell>& cell) {
    const auto runs = cell.lock()->value().runs();
    return {runs.front().attributes.font->pointSize(), runs.back().attributes.font->pointSize()};
  }
  void expectFigureSizes(bool phone);
};

TEST_F(StatisticsScreenTest, NoTripsGiveZerosWithUnits) {
  openTripLog();
  auto screen = open({});
  EXPECT_EQ(screen->title(), text("Statistics__Title"));
  // The host's locale (en_US) gives miles and feet.
  EXPECT_EQ(value(screen->allTimeCell), "0m00s");
  EXPECT_EQ(value(screen->distanceCell), "0.0mi");
  EXPECT_EQ(value(screen->travelTimeCell), "0m00s");
  EXPECT_EQ(value(screen->maxSpeedCell), "0mph");
  EXPECT_EQ(value(screen->avgSpeedCell), "0mph");
  EXPECT_EQ(value(screen->maxAltitudeCell), "0ft");
  EXPECT_EQ(value(screen->avgAltitudeCell), "0ft");
  EXPECT_EQ(value(screen->tripsCountCell), "0");
  EXPECT_EQ(screen->tripsCountCell.lock()->title(), text("DataCell__TripCount"));
}

TEST_F(StatisticsScreenTest, AveragesAreMeansOverTripsAndFollowTheSetting) {
  openTripLog();
  // 1 km in 100 s (10 m/s, moving 12) and 1 km in 1000 s (1 m/s, moving 2): the mean of the
  // trips' speeds is 5.5 m/s (12.3 mph); total distance over total time would be 4.1 mph.
  const std::vector<RoutePtr> trips = {tripHeader(kTripStart, 1000, 100, 12, 100, 200),
                                       tripHeader(kTripStart + 3600, 1000, 1000, 2, 0, 100)};
  auto settings = services().settings;
  settings->setAverageSpeedType(korvane::SettingsAverageSpeedType::overall);
  auto screen = open(trips);
  EXPECT_EQ(value(screen->avgSpeedCell), "12mph");
  EXPECT_EQ(value(screen->avgAltitudeCell), "328ft");  // midpoints 150 and 50 m: 100 m
  EXPECT_EQ(value(screen->tripsCountCell), "2");
  navigation->popViewController(false);
  settings->setAverageSpeedType(korvane::SettingsAverageSpeedType::moving);
  EXPECT_EQ(value(open(trips)->avgSpeedCell), "15mph");  // (12 + 2) / 2 m/s
}

void StatisticsScreenTest::expectFigureSizes(bool phone) {
  profile = phone ? platform::DeviceProfile::phone() : platform::DeviceProfile::tablet();
  openTripLog();
  auto screen = open({tripHeader(kTripStart, 1000, 100, 12, 100, 200)});
  const std::pair<double, double> large = phone ? std::pair{38.0, 23.0} : std::pair{28.0, 14.0};
  EXPECT_EQ(sizes(screen->allTimeCell), large);
  EXPECT_EQ(sizes(screen->distanceCell), large);
  EXPECT_EQ(sizes(screen->travelTimeCell), (std::pair{28.0, 14.0}));
  EXPECT_EQ(sizes(screen->maxSpeedCell), (std::pair{28.0, 14.0}));
  EXPECT_EQ(sizes(screen->avgSpeedCell), (std::pair{28.0, 15.0}));
  EXPECT_EQ(sizes(screen->tripsCountCell), (std::pair{28.0, 28.0}));
}

TEST_F(StatisticsScreenTest, FigureSizesOnThePhone) {
  expectFigureSizes(true);
}
TEST_F(StatisticsScreenTest, FigureSizesOnTheTablet) {
  expectFigureSizes(false);
}

/// The screen as a tap on the launched app's statistics row opens it.
class StatisticsFromTheLogTest : public TripLogTest {
 protected:
  static std::string value(const std::weak_ptr<korvane::DataViewCell>& cell) {
    return cell.lock()->value().string();
  }
};

// The totals the trip log's statistics screen shows are the sums over the trips the store holds:
// read back from the store, each trip's distance, all time, travel and stopped time add up to the
// screen's figures and texts (trips with stops, of different lengths and speeds).
TEST_F(StatisticsFromTheLogTest, TotalsAreSumsOverTheStoredTrips) {
  openTripLog();
  saveTrips({makeTrip(kTripStart, 60, 10, 100, 0), makeTrip(kTripStart + 3600, 1250, 27, 300, 95),
             makeTrip(kTripStart + 7200, 30, 3.5, 50, 400),
             makeTrip(kTripStart + 86400, 3700, 14, 120, 12)});
  leaveTripLog();
  showTripLog();
  tapItem({0, 0});
  auto screen = std::dynamic_pointer_cast<korvane::StatisticsInfoViewController>(
      tripLogNavigation()->topViewController());
  ASSERT_TRUE(screen);

  const auto stored = services().savedStorage->fetchAllRoutes();
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->size(), 4u);
  double distance = 0, allTime = 0, travelTime = 0, stoppedTime = 0;
  for (const auto& trip : *stored) {
    distance += trip->additionalInfo().distance;
    allTime += trip->timeInfo()->allTime;
    travelTime += trip->timeInfo()->travelledTime();
    stoppedTime += trip->timeInfo()->stoppedTime;
  }
  ASSERT_GT(distance, 0);
  const auto& shown = screen->statistics();
  EXPECT_EQ(shown.tripsCount, 4);
  EXPECT_NEAR(shown.distance, distance, 1e-6 * distance);
  EXPECT_DOUBLE_EQ(shown.totalTime, allTime);
  EXPECT_DOUBLE_EQ(shown.travelTime, travelTime);
  EXPECT_DOUBLE_EQ(shown.stoppedTime, stoppedTime);
  EXPECT_DOUBLE_EQ(allTime, 60 + 1250 + 95 + 30 + 400 + 3700 + 12);

  const auto units = unitsProvider();
  auto time = [](double seconds) {
    return korvane::AppFormatter::timeSummary(korvane::AppFormatter::Hours::fromAnHour, "",
                                              seconds);
  };
  EXPECT_EQ(value(screen->distanceCell), units->distanceText(distance, 1, ""));
  EXPECT_EQ(value(screen->allTimeCell), time(allTime));
  EXPECT_EQ(value(screen->travelTimeCell), time(travelTime));
  EXPECT_EQ(value(screen->stoppedTimeCell), time(stoppedTime));
  EXPECT_EQ(value(screen->allTimeCell), "1h32m27s");
}

}  // namespace
}  // namespace shell_test
