/*
 * Checks what a saved trip's graphs show and how a picked point is described. The plain tests
 * compare entries, axis settings and highest points with the points the trip was made from; the
 * fixture tests call describePoint with an entry's index and collect the descriptions handed back.
 * With coordinates the description comes inside the call, while an address goes through the
 * scripted geocoder, which the test answers by hand and also out of order. Entries carry their
 * source point as data, so the expected values are worked out from that same point.
 */
#include "app/modules/saved_trip/trip_map_and_graphs_view_model.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/modules/saved_trip/graph_axis_formatters.hpp"
#include "app/services/reverse_geocode.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "tests/app/modules/saved_trip/saved_trip_test_support.hpp"
#include "tracking/formatter.hpp"

namespace korvane {
namespace {

using testing::graphPoint;
using testing::graphRoute;
using testing::GraphSettings;
using testing::graphViewModel;
using testing::ScriptedGeocoder;
using trellium::LocationPoint;

/// A minute of points, one a second: speed and altitude rise and fall, each point elsewhere.
trellium::RoutePtr minuteTrip() {
  std::vector<trellium::LocationPointPtr> points;
  // The end is included, which makes 61 points over the 60 seconds given as the trip's time.
  for (int t = 0; t <= 60; ++t) {
    // Speed repeats after 7 points and altitude after 11, so the pair would repeat only after 77,
    // more than the trip has. At t = 10 the speed is 5 + 3 = 8 and the altitude 100 + 10 = 110.
    points.push_back(graphPoint(t, 5 + (t % 7), 100 + (t % 11),
                                platform::Coordinate2D{47.0 + t * 1e-4, 8.0 + t * 1e-4}));
  }
  return graphRoute(points, 60);
}

struct DescribedPoints {
  std::vector<TripPointDescription> descriptions;
  // The callback keeps a pointer to this object, which therefore has to stay in place and outlive
  // every answer still to come.
  TripMapAndGraphsViewModelInput::DescriptionCompletion recorder() {
    return [this](const TripPointDescription& d) { descriptions.push_back(d); };
  }
};

TEST(TripMapAndGraphsViewModelTest, AltitudeGraphHasTheSpeedGraphsEntriesWithAltitudes) {
  auto settings = std::make_shared<GraphSettings>();
  // In miles both graphs have to convert, so a raw value left in either one would be noticed.
  settings->units = trellium::Units::miles;
  auto model = graphViewModel(minuteTrip(), settings);
  const auto speeds = model->graphSpeedValues();
  const auto altitudes = model->graphAltitudeValues();
  // An empty graph would pass the loop below without a single check, and the equal sizes make the
  // shared index valid.
  ASSERT_FALSE(speeds.empty());
  ASSERT_EQ(speeds.size(), altitudes.size());
  for (std::size_t i = 0; i < speeds.size(); ++i) {
    const auto point = speeds[i].data<LocationPoint>();
    EXPECT_EQ(altitudes[i].x, speeds[i].x);
    EXPECT_EQ(altitudes[i].data<LocationPoint>(), point);
    // The factors turn metres into feet and metres per second into miles per hour: an altitude of
    // 100 is graphed as 328.084 and a speed of 5 as 11.1846815.
    EXPECT_NEAR(altitudes[i].y, point->altitude() * 3.28084, 1e-9);
    EXPECT_NEAR(speeds[i].y, point->speed() * 2.2369363, 1e-9);
  }

  // graphConfiguration follows the selected option, so the option is set before each call.
  model->setSelectedGraphOption(TripMapAndGraphsGraphOption::altitude);
  const TripGraphConfiguration altitude = model->graphConfiguration();
  EXPECT_EQ(altitude.entries.size(), speeds.size());
  EXPECT_EQ(altitude.unit, trellium::elevationTitle(trellium::Units::miles));
  // The formatter comes back as a base pointer; the cast gives null both for another formatter and
  // for none at all.
  EXPECT_NE(dynamic_cast<const AltitudeFormatter*>(altitude.valueFormatter.get()), nullptr);
  EXPECT_EQ(altitude.duration, 60);
  EXPECT_EQ(altitude.labelDivisor, 5);
  model->setSelectedGraphOption(TripMapAndGraphsGraphOption::speed);
  const TripGraphConfiguration speed = model->graphConfiguration();
  EXPECT_EQ(speed.unit, trellium::speedTitle(trellium::Units::miles));
  EXPECT_NE(dynamic_cast<const SpeedFormatter*>(speed.valueFormatter.get()), nullptr);
  // The slowest point has a speed of 5, yet the axis starts at zero rather than at the lowest
  // value.
  EXPECT_EQ(speed.axisMinimum, 0);

  // An altitude of 100 m in miles is graphed in feet.
  auto single = graphViewModel(graphRoute({graphPoint(0, 1, 100)}, 0), settings);
  EXPECT_NEAR(single->graphAltitudeValues().at(0).y, 328.084, 1e-9);
}

TEST(TripMapAndGraphsViewModelTest, AFlatTripsAltitudeAxisStartsFiveBelowIt) {
  // A spread of 0.6 m (12.3 to 12.9) counts as flat, one of 0.8 m (12.3 to 13.1) does not. In
  // miles the same 0.6 m is graphed as about 1.97 feet and is still flat. The 5 is taken off after
  // the conversion: 12.3 m is 40.354 feet, so the axis starts at 35.354.
  const struct {
    double low, high;
    trellium::Units units;
    double minimum;
  } cases[] = {{12.3, 12.9, trellium::Units::km, 12.3 - 5},
               {12.3, 13.1, trellium::Units::km, 12.3},
               {12.3, 12.9, trellium::Units::miles, 12.3 * 3.28084 - 5}};
  for (const auto& c : cases) {
    auto settings = std::make_shared<GraphSettings>();
    settings->units = c.units;
    auto model = graphViewModel(graphRoute({graphPoint(0, 1, c.low), graphPoint(1, 1, c.high)}, 1),
                                settings);
    // The speed graph's axis would start at zero, so altitude has to be chosen before the
    // configuration is read.
    model->setSelectedGraphOption(TripMapAndGraphsGraphOption::altitude);
    EXPECT_NEAR(model->graphConfiguration().axisMinimum, c.minimum, 1e-9) << c.low << " " << c.high;
  }
}

TEST(TripMapAndGraphsViewModelTest, HighestPointsAreTheFirstOfEqualMaxima) {
  auto first = graphPoint(1, 20, 300);
  auto second = graphPoint(2, 20, 300);
  auto model =
      graphViewModel(graphRoute({graphPoint(0, 3, 100), first, second, graphPoint(3, 4, 200)}, 3),
                     std::make_shared<GraphSettings>());
  // The pointers are compared because the two highest points have the same speed and altitude;
  // only their identity tells which one was picked.
  EXPECT_EQ(model->maxSpeedPoint(), first);
  EXPECT_EQ(model->maxAltitudePoint(), first);
  // A trip without points has no highest one and gives null.
  EXPECT_EQ(graphViewModel(graphRoute({}, 0), std::make_shared<GraphSettings>())->maxSpeedPoint(),
            nullptr);
}

/// Descriptions size their texts by the phone's screen (the models are made for it).
class TripPointDescriptionTest : public ::testing::Test {
 protected:
  platform::testing::TaskEnvironment env;
};

TEST_F(TripPointDescriptionTest, CoordinatesDescribeAPointAtOnce) {
  auto settings = std::make_shared<GraphSettings>();
  auto geocoder = std::make_shared<ScriptedGeocoder>();
  auto model = graphViewModel(minuteTrip(), settings, geocoder);
  DescribedPoints described;
  model->describePoint(3, described.recorder());
  ASSERT_EQ(described.descriptions.size(), 1u);  // before describePoint returned
  // The index counts graph entries, so the expected point is read from entry 3 itself and not
  // looked up in the trip.
  const auto point = model->graphSpeedValues().at(3).data<LocationPoint>();
  const trellium::DmsText dms = trellium::dmsText(point->coordinate());
  const TripPointDescription& d = described.descriptions[0];
  EXPECT_EQ(d.locationDescription.location.string(), dms.latitude + ", " + dms.longitude);
  EXPECT_EQ(d.coordinate.latitude, point->coordinate().latitude);
  // The timestamps are only a few seconds, yet the date has to name 2001: they count from the
  // start of that year, not from 1970.
  EXPECT_NE(d.locationDescription.date.string().find("2001"), std::string::npos);
  EXPECT_FALSE(d.locationDescription.time.string().empty());
  EXPECT_NE(d.value.string().find("km/h"), std::string::npos);
  // The texts are in the description font at 16 x the screen scale, at most 20 points.
  EXPECT_EQ(d.locationDescription.time.attributes(0).font->pointSize(), 20);
  // With the coordinates setting no address is looked up at all.
  EXPECT_TRUE(geocoder->requests.empty());

  // An index the graph does not have is ignored.
  model->describePoint(model->graphSpeedValues().size(), described.recorder());
  // The index was one past the last entry, so the callback must not have run again.
  EXPECT_EQ(described.descriptions.size(), 1u);
}

TEST_F(TripPointDescriptionTest, ThePlaceAndTimeGrowWithTheScreensLongerSideUpToTwentyPoints) {
  struct Row {
    platform::DeviceProfile profile;
    double size;  // points: 16 x the longer side over 568, within 16 to 20
  };
  // The smallest phone gives 16 x 667 / 568, about 18.79 points. The limit of 20 is reached at a
  // longer side of 710 (16 x 710 / 568 = 20), so the two larger screens both show 20.
  const Row rows[] = {{platform::DeviceProfile::phoneClassic(), 16 * 667 / 568.0},
                      {platform::DeviceProfile::phone(), 20},
                      {platform::DeviceProfile::tablet(), 20}};
  for (const Row& row : rows) {
    auto model = graphViewModel(minuteTrip(), std::make_shared<GraphSettings>(),
                                std::make_shared<ScriptedGeocoder>(), row.profile);
    // A new recorder for each screen, so the count of one below belongs to this screen alone.
    DescribedPoints described;
    model->describePoint(3, described.recorder());
    ASSERT_EQ(described.descriptions.size(), 1u) << row.profile.name;
    const auto& texts = described.descriptions[0].locationDescription;
    EXPECT_DOUBLE_EQ(texts.location.attributes(0).font->pointSize(), row.size) << row.profile.name;
    EXPECT_DOUBLE_EQ(texts.time.attributes(0).font->pointSize(), row.size) << row.profile.name;
  }
}

TEST_F(TripPointDescriptionTest, WithoutAGeocoderTheAddressSettingShowsCoordinates) {
  // As the live pages do: no geocoder, no "-", but the point's coordinates at once.
  auto settings = std::make_shared<GraphSettings>();
  settings->location = SettingsLocationType::address;
  auto geocoder = std::make_shared<ScriptedGeocoder>();
  geocoder->available = false;
  auto model = graphViewModel(minuteTrip(), settings, geocoder);
  DescribedPoints described;
  model->describePoint(2, described.recorder());
  ASSERT_EQ(described.descriptions.size(), 1u);
  const auto point = model->graphSpeedValues().at(2).data<LocationPoint>();
  EXPECT_EQ(described.descriptions[0].locationDescription.location.string(),
            coordinatesText(point->coordinate()));
  // The check above would also pass if both sides were the same placeholder; the comma shows that
  // the text really is a pair of coordinates.
  EXPECT_NE(described.descriptions[0].locationDescription.location.string().find(", "),
            std::string::npos);
  EXPECT_TRUE(geocoder->requests.empty());
}

TEST_F(TripPointDescriptionTest, AddressesArriveLaterAndOnlyTheLatestRequestAnswers) {
  auto settings = std::make_shared<GraphSettings>();
  settings->location = SettingsLocationType::address;
  auto geocoder = std::make_shared<ScriptedGeocoder>();
  auto model = graphViewModel(minuteTrip(), settings, geocoder);
  DescribedPoints described;

  model->describePoint(0, described.recorder());
  // The callback has to wait for the geocoder, unlike with the coordinates setting.
  EXPECT_TRUE(described.descriptions.empty());
  geocoder->answer(0, std::nullopt);  // a failure reads "-"
  ASSERT_EQ(described.descriptions.size(), 1u);
  EXPECT_EQ(described.descriptions[0].locationDescription.location.string(), "-");
  // Asking for the same entry again makes a new request, number 1, so the failed answer was not
  // kept.
  model->describePoint(0, described.recorder());
  geocoder->answer(1, std::vector<std::string>{});  // no lines reads "-" too
  EXPECT_EQ(described.descriptions.back().locationDescription.location.string(), "-");

  // The user drags on: the answer for the earlier entry comes last and is dropped.
  model->describePoint(1, described.recorder());
  // Entries 1 and 2 become requests 2 and 3. Request 3 is answered first and gives the third
  // description; request 2 is out of date by then and adds nothing, so the count stays at 3.
  model->describePoint(2, described.recorder());
  // Only the first line is shown; the second must not appear in the description.
  geocoder->answer(3, std::vector<std::string>{"Bahnhofstrasse, Zürich", "second line"});
  geocoder->answer(2, std::vector<std::string>{"Limmatquai, Zürich"});
  ASSERT_EQ(described.descriptions.size(), 3u);
  EXPECT_EQ(described.descriptions.back().locationDescription.location.string(),
            "Bahnhofstrasse, Zürich");
  const auto third = model->graphSpeedValues().at(2).data<LocationPoint>();
  // Each point of the trip has its own latitude, so this ties the description to entry 2 and not
  // to the dropped entry 1.
  EXPECT_EQ(described.descriptions.back().coordinate.latitude, third->coordinate().latitude);

  // An answer after the view model is gone is dropped.
  model->describePoint(4, described.recorder());
  // The geocoder still holds the request's callback after the model is released. The recorder is
  // alive too, so a fourth description would be counted.
  model.reset();
  geocoder->answer(4, std::vector<std::string>{"Seefeld"});
  EXPECT_EQ(described.descriptions.size(), 3u);
}

}  // namespace
}  // namespace korvane
