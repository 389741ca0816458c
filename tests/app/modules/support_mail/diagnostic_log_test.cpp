/*
 * Checks the plain-text diagnostic log of the support mail in two halves: how a filled log is
 * written as text, and how a log is captured from settings, a recording and the saved trips. The
 * text test builds logs directly and compares every character, so key order, number format and
 * line breaks are all fixed by it. The capture test compares fields instead and shows that the
 * result no longer depends on the recording it was taken from.
 */
#include "app/modules/support_mail/diagnostic_log.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/modules/support_mail/support_mail_test_support.hpp"
#include "tracking/route_additional_info.hpp"

namespace korvane {
namespace {

using trellium::Units;

// The values follow the order of the printed keys, from creation time and distance to stopped and
// travelled time. The largest double is the minimum speed of a trip that has no speeds yet.
DiagnosticLog::CurrentTrip sampleTrip() {
  return {819016205.5, 0.00001, 12, trellium::RouteAdditionalInfo::kLargestValue, 5, -3.5, 0, 42};
}

// Three settings lines, an empty line, eight statistics lines, another empty line and the empty
// last line make fourteen.
TEST(DiagnosticLogTest, TextIsTheFourteenLines) {
  const trellium::RoutesStatistics three{3, 3600, 3540, 60, 1234.5, 30, 13.25, 12.5, 0, 0};
  struct Case {
    const char* name;
    DiagnosticLog log;
    std::string text;
  };
  // The statistics keys are in alphabetical order, unlike the order in which the structure above
  // is filled. Whole measurements keep a ".0", while the trip count is written as an integer.
  const std::string threeTrips =
      "avg_speed_total: 12.5\navg_speed_travel: 13.25\ndistance: 1234.5\nmax_speed: 30.0\n"
      "stopped_time: 60.0\ntotal_time: 3600.0\ntravel_time: 3540.0\ntrip_count: 3\n\n";
  const std::string noTrips =
      "avg_speed_total: 0.0\navg_speed_travel: 0.0\ndistance: 0.0\nmax_speed: 0.0\n"
      "stopped_time: 0.0\ntotal_time: 0.0\ntravel_time: 0.0\ntrip_count: 0\n\n";
  const Case cases[] = {
      // Nothing recorded: the text ends with the count, an empty line and an empty last line.
      {"no recording",
       {SpeedometerType::digital, Units::miles, SettingsAverageSpeedType::overall, three, 3, {}},
       "speedometer_view: digital\nmeasurement_system: english\naverage_speed: overall\n\n" +
           threeTrips},
      // A recording adds its eight lines as the last, without a final newline; the empty trip's
      // starting minimum and a tiny distance are written raw.
      {"recording",
       {SpeedometerType::analog, Units::knots, SettingsAverageSpeedType::moving, three, 3,
        sampleTrip()},
       "speedometer_view: analog\nmeasurement_system: knots\naverage_speed: moving\n\n" +
           threeTrips +
           "creation_time: 819016205.5\ndistance: 1e-05\nmax_speed: 12.0\n"
           "min_speed: 1.7976931348623157e+308\nmax_elevation: 5.0\nmin_elevation: -3.5\n"
           "stopped_time: 0.0\ntravelled_time: 42.0"},
      // si and km are both the metric system; no saved trips give zeros and a count of 0.
      {"si, no saved trips",
       {SpeedometerType::analog, Units::si, SettingsAverageSpeedType::moving, {}, 0, {}},
       "speedometer_view: analog\nmeasurement_system: metric\naverage_speed: moving\n\n" + noTrips},
      {"km, no saved trips",
       {SpeedometerType::analog, Units::km, SettingsAverageSpeedType::moving, {}, 0, {}},
       "speedometer_view: analog\nmeasurement_system: metric\naverage_speed: moving\n\n" + noTrips},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = c.log.text();
    EXPECT_EQ(text, c.text);
    // Fourteen lines have 13 line breaks. A recording puts eight lines in place of the empty last
    // one, which adds the seven breaks between them and gives 20.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), c.log.currentTrip ? 20 : 13);
  }
}

TEST(DiagnosticLogTest, CaptureReadsTheSettingsCopiesTheRecordingAndFoldsTheSavedTrips) {
  testing_support::SupportMailSettings fixture;
  fixture.settings->setSpeedometerType(SpeedometerType::digital);
  fixture.settings->setSpeedUnitType(Units::knots);
  fixture.settings->setAverageSpeedType(SettingsAverageSpeedType::overall);
  // The recording is kept apart from the saved trips, so the count below must be 2 and the
  // statistics must cover these two alone.
  const std::vector<trellium::RoutePtr> saved = {testing_support::tripWith(1000, 20, 100, 10, 1),
                                                 testing_support::tripWith(500, 30, 50, 0, 2)};
  const auto recording = testing_support::tripWith(250, 15, 80, 20, 819016205);

  const DiagnosticLog log = DiagnosticLog::capture(recording, saved, *fixture.settings);
  EXPECT_EQ(log.speedometerType, SpeedometerType::digital);
  EXPECT_EQ(log.units, Units::knots);
  EXPECT_EQ(log.averageSpeedType, SettingsAverageSpeedType::overall);
  // Compared with the calculator's own result, so this checks which trips are passed on and not
  // the arithmetic.
  EXPECT_EQ(log.statistics, trellium::StatisticsCalculator::calculate(saved));
  EXPECT_EQ(log.tripCount, 2u);
  // Asserted first because the checks after it dereference the optional trip.
  ASSERT_TRUE(log.currentTrip);
  EXPECT_EQ(log.currentTrip->creationTime, 819016205);
  EXPECT_EQ(log.currentTrip->distance, 250);
  EXPECT_EQ(log.currentTrip->maxSpeed, 15);
  EXPECT_EQ(log.currentTrip->minSpeed, 1.5);
  EXPECT_EQ(log.currentTrip->maxElevation, 9);
  EXPECT_EQ(log.currentTrip->minElevation, -2);
  EXPECT_EQ(log.currentTrip->stoppedTime, 20);
  // Travelled time is derived: 80 seconds in all less 20 stopped gives 60.
  EXPECT_EQ(log.currentTrip->travelledTime, 60);

  // A copy: later changes to the recording do not reach a mail already written.
  recording->timeInfo()->allTime = 1000;
  // A log still tied to the recording would now give 1000 - 20 = 980.
  EXPECT_EQ(log.currentTrip->travelledTime, 60);
  // Without a recording the trip stays empty, which is what makes the text end after the
  // statistics; an empty list of saved trips is accepted too.
  EXPECT_FALSE(DiagnosticLog::capture(nullptr, {}, *fixture.settings).currentTrip);
}

}  // namespace
}  // namespace korvane
