// The same short drive recorded as GPX and as NMEA, replayed through the manager and the
// tracker with the app's configuration: both must give the same points.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/testing/task_environment.hpp"
#include "platform/location/gpx_replay_source.hpp"
#include "platform/location/nmea_replay_source.hpp"
#include "tests/tracking/location_tracker_support.hpp"

namespace trellium {
namespace {

using tracker_tests::appConfiguration;
using tracker_tests::kStart;
using tracker_tests::RecordingTrackerDelegate;

std::string fixture(const char* name) {
  return std::string(KORVANE_SOURCE_DIR) + "/tests/fixtures/location/" + name;
}

/// Plays one replay source through a manager and a tracker; returns the accepted points.
std::vector<LocationPointPtr> pointsThroughThePipeline(
    platform::testing::TaskEnvironment& environment,
    std::shared_ptr<platform::ReplayLocationSource> replay) {
  auto manager = platform::LocationManager::create(
      replay, {platform::AuthorizationStatus::notDetermined, true});
  auto tracker = SmartLocationVozudor::create(appConfiguration(), manager);
  auto delegate = std::make_shared<RecordingTrackerDelegate>();
  tracker->setDelegate(delegate);
  tracker->start();  // asks, the replay agrees, updates start
  environment.advance(60);
  EXPECT_TRUE(replay->isFinished());
  return delegate->points;
}

TEST(LocationReplayPipelineTest, GpxAndNmeaOfTheSameDriveGiveTheSamePoints) {
  platform::testing::TaskEnvironment environment(kStart);
  const platform::ReplayOptions options{
      .speedUp = 3, .timestamps = platform::ReplayOptions::Timestamps::recorded};
  const auto fromGpx = pointsThroughThePipeline(
      environment,
      platform::makeGpxReplaySource(fixture("same_track.gpx"), environment.runLoop(), options));
  const auto fromNmea = pointsThroughThePipeline(
      environment,
      platform::makeNmeaReplaySource(fixture("same_track.nmea"), environment.runLoop(), options));

  // Stand, stand, pull away, faster, accuracy jump (keeps 6 m/s), 8 m/s, 0.1 m/s, go on.
  const std::vector<PointType> kinds = {
      PointType::stopping(), PointType::stopping(), PointType::moving(),   PointType::moving(),
      PointType::moving(),   PointType::moving(),   PointType::stopping(), PointType::moving()};
  const std::vector<double> speeds = {0, 0.05, 3, 6, 6, 8, 0.1, 5};
  ASSERT_EQ(fromGpx.size(), kinds.size());
  ASSERT_EQ(fromNmea.size(), kinds.size());
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    SCOPED_TRACE("point " + std::to_string(i));
    const LocationPoint& gpx = *fromGpx[i];
    const LocationPoint& nmea = *fromNmea[i];
    EXPECT_EQ(gpx.pointType(), kinds[i]);
    EXPECT_EQ(nmea.pointType(), kinds[i]);
    EXPECT_NEAR(gpx.speed(), speeds[i], 1e-12);
    // NMEA carries km/h with three decimals and minutes of arc with five (about 2 cm).
    EXPECT_NEAR(nmea.speed(), gpx.speed(), 1e-3);
    EXPECT_EQ(nmea.timestamp(), gpx.timestamp());
    EXPECT_EQ(
        gpx.timestamp(),
        platform::dateFromUtc(2024, 5, 1, 36000.0 + static_cast<double>(i)).sinceReferenceDate);
    EXPECT_NEAR(nmea.coordinate().latitude, gpx.coordinate().latitude, 2e-7);
    EXPECT_NEAR(nmea.coordinate().longitude, gpx.coordinate().longitude, 2e-7);
    EXPECT_DOUBLE_EQ(nmea.altitude(), gpx.altitude());
    EXPECT_DOUBLE_EQ(nmea.horizontalAccuracy(), gpx.horizontalAccuracy());
    EXPECT_DOUBLE_EQ(nmea.verticalAccuracy(), gpx.verticalAccuracy());
  }
  // Headings are bearings between neighbours; compare them where the step is longer than a
  // metre, so that the 2 cm resolution of NMEA positions cannot swing them.
  for (std::size_t i : {3u, 4u, 5u, 6u}) {
    SCOPED_TRACE("heading " + std::to_string(i));
    EXPECT_NEAR(fromNmea[i]->heading(), fromGpx[i]->heading(), 0.5);
  }
  EXPECT_NEAR(fromGpx[3]->heading(), 90, 0.5);
  EXPECT_NEAR(fromGpx[5]->heading(), 45, 0.5);
  EXPECT_EQ(fromGpx[4]->altitude(), 34.6) << "the vertical accuracy jumped: altitude kept";
}

}  // namespace
}  // namespace trellium
