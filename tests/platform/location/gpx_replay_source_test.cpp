/*
 * Runs GPX text through the reader, from memory with parseGpx, from disk with readGpxFile and fix
 * by fix with streamGpxFile, and checks the locations and the counts that come back. Points that
 * cannot be read and fixes that cannot be believed are counted apart, while a document that is no
 * GPX throws LocationFileError. Missing speed and course are derived from neighbouring fixes, so
 * many tests depend on the spacing and order of their points. Most inputs are built by wrapping
 * generated points in one track segment.
 */
#include "platform/location/gpx_replay_source.hpp"

#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/foundation/files.hpp"
#include "tests/platform/location/location_test_support.hpp"

namespace platform {
namespace {

using location_tests::fixturePath;

std::string gpxWithPoints(const std::string& points) {
  return R"(<?xml version="1.0"?><gpx version="1.1" xmlns="http://www.topografix.com/GPX/1/1">)"
         "<trk><trkseg>" +
         points + "</trkseg></trk></gpx>";
}

TEST(GpxReplaySourceTest, ReadsEveryFieldOfAGpx10Track) {
  const GpxReadResult result = readGpxFile(fixturePath("same_track.gpx"));
  ASSERT_EQ(result.locations.size(), 8u);
  EXPECT_EQ(result.skippedPoints, 0u);

  const Location& first = result.locations[0];
  EXPECT_EQ(first.timestamp, dateFromUtc(2024, 5, 1, 10 * 3600));
  EXPECT_EQ(first.timestamp.unixTime(), 1714557600.0);
  EXPECT_EQ(first.coordinate, (Coordinate2D{52.52, 13.405}));
  EXPECT_EQ(first.altitude, 34.0);
  // Accuracy in metres is a dilution of precision times the range error, here with factors 0.8
  // across and 1.2 up.
  EXPECT_DOUBLE_EQ(first.horizontalAccuracy, 0.8 * kUserEquivalentRangeError);
  EXPECT_DOUBLE_EQ(first.verticalAccuracy, 1.2 * kUserEquivalentRangeError);
  EXPECT_EQ(first.speed, 0.0);
  EXPECT_EQ(first.course, 0.0);

  const Location& fifth = result.locations[4];
  EXPECT_EQ(fifth.timestamp, first.timestamp.addingTimeInterval(4));
  EXPECT_EQ(fifth.speed, 8.0);
  EXPECT_EQ(fifth.course, 45.0);
  EXPECT_DOUBLE_EQ(fifth.horizontalAccuracy, 15.0);
  EXPECT_DOUBLE_EQ(fifth.verticalAccuracy, 20.0);
}

TEST(GpxReplaySourceTest, TakesExtensionsAndDerivesWhatIsMissingAcrossSegments) {
  const GpxReadResult result = readGpxFile(fixturePath("derived_motion.gpx"));
  ASSERT_EQ(result.locations.size(), 4u);
  const auto& points = result.locations;

  // "12:00:00+02:00" is 10:00 UTC, like the "Z" times after it.
  for (std::size_t i = 0; i < points.size(); ++i) {
    // 36000 seconds after midnight is 10:00, and the index adds one second per point, also across
    // the segment border.
    EXPECT_EQ(points[i].timestamp, dateFromUtc(2024, 5, 1, 36000 + static_cast<double>(i)));
  }
  EXPECT_EQ(points[0].speed, 9.5) << "from the track-point extension";
  EXPECT_EQ(points[0].course, 2.0);
  // The others run north at 10.003 m/s (0.0000899 degrees of latitude a second at 52 N).
  for (std::size_t i = 1; i < points.size(); ++i) {
    SCOPED_TRACE(i);
    // A degree of latitude measures about 111.27 km here, so 0.0000899 degrees in one second give
    // some 10.003 m.
    EXPECT_NEAR(points[i].speed, 10.003, 0.001);
    EXPECT_NEAR(points[i].course, 0.0, 1e-6);
    EXPECT_EQ(points[i].horizontalAccuracy, kDefaultHorizontalAccuracy);
  }
  EXPECT_EQ(points[2].verticalAccuracy, kDefaultVerticalAccuracy);
  // A negative accuracy is what marks the altitude as unusable; the 0 alone could be a real height
  // at sea level.
  EXPECT_LT(points[3].verticalAccuracy, 0) << "no <ele>: the altitude is invalid";
  EXPECT_EQ(points[3].altitude, 0);
}

TEST(GpxReplaySourceTest, SkipsAndCountsPointsItCannotUse) {
  struct Row {
    const char* point;
    const char* why;
  };
  // Each row has a single defect, so the one point skipped can be blamed on the reason given. The
  // -01:60 offset shows that minutes are checked on their own, though the total would be only two
  // hours.
  const Row bad[] = {
      {R"(<trkpt lat="52.0"><time>2024-05-01T10:00:00Z</time></trkpt>)", "no longitude"},
      {R"(<trkpt lat="91" lon="13"><time>2024-05-01T10:00:00Z</time></trkpt>)", "latitude > 90"},
      {R"(<trkpt lat="52" lon="-180.5"><time>2024-05-01T10:00:00Z</time></trkpt>)", "lon < -180"},
      {R"(<trkpt lat="north" lon="13"><time>2024-05-01T10:00:00Z</time></trkpt>)", "not a number"},
      {R"(<trkpt lat="nan" lon="13"><time>2024-05-01T10:00:00Z</time></trkpt>)", "NaN"},
      {R"(<trkpt lat="52" lon="13"></trkpt>)", "no time"},
      {R"(<trkpt lat="52" lon="13"><time>yesterday</time></trkpt>)", "unreadable time"},
      {R"(<trkpt lat="52" lon="13"><time>2024-13-01T10:00:00Z</time></trkpt>)", "month 13"},
      {R"(<trkpt lat="52" lon="13"><time>2024-05-01T10:00:00Q</time></trkpt>)", "unknown zone"},
      {R"(<trkpt lat="52" lon="13"><time>2024-05-01T10:00:00+14:30</time></trkpt>)",
       "offset beyond +14:00"},
      {R"(<trkpt lat="52" lon="13"><time>2024-05-01T10:00:00-01:60</time></trkpt>)",
       "offset with 60 minutes"},
      {R"(<trkpt lat="52" lon="13"><time>2024-05-01T10:00:00Z</time><fix>none</fix></trkpt>)",
       "receiver had no fix"},
  };
  // Latitude 0 and longitude 0 are a real position and must not be taken for missing values.
  const std::string good = R"(<trkpt lat="0" lon="0"><time>2024-05-01T10:00:00Z</time></trkpt>)";
  for (const Row& row : bad) {
    SCOPED_TRACE(row.why);
    // With a good point on each side, a reader that gave up at the bad one would return one
    // location instead of two.
    const GpxReadResult result = parseGpx(gpxWithPoints(good + row.point + good));
    EXPECT_EQ(result.locations.size(), 2u) << "the good points around it stay";
    EXPECT_EQ(result.skippedPoints, 1u);
  }
}

TEST(GpxReplaySourceTest, ReadsTimesWithFractionsAndOffsets) {
  struct Row {
    const char* text;
    double unixTime;
  };
  // The offset is subtracted to reach UTC: 12:30 at +02:30 and 05:00 at -05:00 are both 10:00, and
  // midnight of 2 May at +14:00 is still 10:00 on 1 May. 2000 is a leap year although it divides
  // by 100, because it also divides by 400.
  const Row rows[] = {
      {"2024-05-01T10:00:00Z", 1714557600.0},       // UTC
      {"2024-05-01T10:00:00.250Z", 1714557600.25},  // fraction of a second
      {"2024-05-01T10:00:00", 1714557600.0},        // no zone: UTC
      {"2024-05-01T12:30:00+02:30", 1714557600.0},  // east of Greenwich
      {"2024-05-01T05:00:00-05:00", 1714557600.0},  // west of Greenwich
      {"2024-05-02T00:00:00+14:00", 1714557600.0},  // the easternmost zone
      {"2000-02-29T00:00:00Z", 951782400.0},        // leap day
      {"1999-12-31T23:59:59Z", 946684799.0},        // before the reference date
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const GpxReadResult result = parseGpx(gpxWithPoints(
        std::string(R"(<trkpt lat="1" lon="2"><time>)") + row.text + "</time></trkpt>"));
    ASSERT_EQ(result.locations.size(), 1u);
    EXPECT_DOUBLE_EQ(result.locations[0].timestamp.unixTime(), row.unixTime);
    EXPECT_FALSE(result.locations[0].hasValidSpeed()) << "a single point has no neighbours";
  }
}

TEST(GpxReplaySourceTest, GivesAStationaryPointSpeedZeroAndNoCourse) {
  // The times are 0, 1 and 1 seconds. The first point has a neighbour a second away at the same
  // place, while the last shares its time with its only neighbour.
  const GpxReadResult result = parseGpx(
      gpxWithPoints(R"(<trkpt lat="1" lon="2"><time>2024-05-01T10:00:00Z</time></trkpt>)"
                    R"(<trkpt lat="1" lon="2"><time>2024-05-01T10:00:01Z</time></trkpt>)"
                    R"(<trkpt lat="1" lon="2"><time>2024-05-01T10:00:01Z</time></trkpt>)"));
  ASSERT_EQ(result.locations.size(), 3u);
  EXPECT_EQ(result.locations[0].speed, 0);
  // A distance of zero gives a speed but no direction, so the course stays invalid instead of
  // reading as north.
  EXPECT_FALSE(result.locations[0].hasValidCourse());
  // Dividing by the zero seconds between these two would give no usable number, so the speed has
  // to stay unset.
  EXPECT_FALSE(result.locations[2].hasValidSpeed()) << "no time between it and its neighbour";
}

TEST(GpxReplaySourceTest, RejectsFilesThatAreNotGpx) {
  const char* documents[] = {
      "",                                     // empty
      "<gpx><trk>",                           // cut off
      R"(<?xml version="1.0"?><kml></kml>)",  // another format
      "lat,lon\n52,13\n",                     // not XML
  };
  for (const char* document : documents) {
    SCOPED_TRACE(document);
    EXPECT_THROW(parseGpx(document), LocationFileError);
  }
  EXPECT_THROW(readGpxFile(fixturePath("no_such_file.gpx")), LocationFileError);
  // The loop above already demands the throw; this pins the wording, which carries no file name
  // because the text came from memory.
  try {
    parseGpx("");
  } catch (const LocationFileError& error) {
    EXPECT_STREQ(error.what(), "not a GPX file: the document is empty");
  }
  EXPECT_TRUE(parseGpx("<gpx/>").locations.empty()) << "a GPX without a track is not an error";
}

TEST(GpxReplaySourceTest, DropsAndCountsFixesBeyondBelief) {
  struct Row {
    const char* children;
    bool kept;
    const char* why;
  };
  // The limits themselves are kept and the first value past them is dropped. 1e308 is finite, so
  // testing the parsed number for infinity would not catch it.
  const Row rows[] = {
      {"<speed>300</speed>", true, "300 m/s is the fastest believed"},
      {"<speed>300.5</speed>", false, "faster than any vehicle"},
      {"<speed>1e308</speed>", false, "finite but absurd"},
      {"<extensions><x:speed>1e308</x:speed></extensions>", false, "absurd extension speed"},
      {"<speed>-1</speed>", true, "a negative speed means unknown"},
      {"<ele>20000</ele>", true, "the highest altitude believed"},
      {"<ele>20000.1</ele>", false, "above any aircraft"},
      {"<ele>-1000.5</ele>", false, "below any land"},
      {"<ele>-1e308</ele>", false, "absurdly low"},
      {"<hdop>100</hdop>", true, "the largest dilution believed"},
      {"<hdop>1e308</hdop>", false, "absurd HDOP"},
      {"<vdop>100.1</vdop>", false, "absurd VDOP"},
  };
  const std::string good = R"(<trkpt lat="1" lon="2"><time>2024-05-01T10:00:00Z</time></trkpt>)";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // The tested point stands where its neighbours do, a second away, so no jump is involved and
    // the child element alone decides whether it stays.
    const GpxReadResult result = parseGpx(
        gpxWithPoints(good + R"(<trkpt lat="1" lon="2"><time>2024-05-01T10:00:01Z</time>)" +
                      row.children + "</trkpt>" + good));
    EXPECT_EQ(result.locations.size(), row.kept ? 3u : 2u);
    EXPECT_EQ(result.implausibleFixes, row.kept ? 0u : 1u);
    EXPECT_EQ(result.skippedPoints, 0u) << "implausible is counted apart from unreadable";
    for (const Location& location : result.locations) {
      // An absurd dilution could overflow to infinity when multiplied by the range error, which is
      // why the kept fixes are checked as well.
      EXPECT_TRUE(std::isfinite(location.horizontalAccuracy));
      EXPECT_LE(location.speed, kMaxPlausibleSpeed);
    }
  }
}

TEST(GpxReplaySourceTest, LeavesADerivedSpeedOfAJumpUndefined) {
  // 1 degree of latitude (111 km) in one second between the neighbours of the middle point. The
  // reader drops such a last fix (below); the derivation alone still guards against it.
  std::vector<Location> locations(3);
  for (int i = 0; i < 3; ++i) {
    locations[i].timestamp = Date{700000000.0 + i};
    locations[i].coordinate = {i == 2 ? 2.0 : 1.0, 2.0};
  }
  // Works on the vector in place. Spread over one second or two, 111 km means at least 55 km/s,
  // far beyond the 300 m/s believed, so the speed is withheld.
  deriveMissingMotion(locations);
  EXPECT_FALSE(locations[1].hasValidSpeed());
  EXPECT_EQ(locations[1].course, 0.0) << "the direction of the jump still stands";
}

/// Metres along the track's fixes on the WGS84 ellipsoid.
double gpxTrackLength(const std::vector<Location>& locations) {
  double total = 0;
  // Starting at 1 pairs each fix with the one before it, and an empty track or a single fix yields
  // 0.
  for (std::size_t i = 1; i < locations.size(); ++i) {
    double meters = 0;
    GeographicLib::Geodesic::WGS84().Inverse(
        locations[i - 1].coordinate.latitude, locations[i - 1].coordinate.longitude,
        locations[i].coordinate.latitude, locations[i].coordinate.longitude, meters);
    total += meters;
  }
  return total;
}

TEST(GpxReplaySourceTest, DropsAndCountsAFixThatJumpsAcrossTheGlobe) {
  // 200 fixes a second apart going north near 47° N at 10 m/s (a car); the stray fixes stand
  // at 47° S, where a single bad fix in a real log lands.
  constexpr int kFixes = 200;
  // The 199 steps add up to about 1,990 m, just under the 2,000 m bound checked at the end.
  constexpr double kStepDegrees = 10.0 / 111'200;  // 10 m of latitude
  struct Row {
    std::vector<int> strays;  // indices of the fixes at 47° S
    std::size_t dropped;
    const char* why;
  };
  // A stray fix at the start is the hard case: a filter that trusted its first fix would drop the
  // 199 good ones. One at the end has no later fix to speak for it.
  const Row rows[] = {
      {{100}, 1, "one stray fix mid-track"},
      {{0}, 1, "the first fix is the stray one"},
      {{kFixes - 1}, 1, "the last fix is the stray one"},
      {{}, 0, "a real run is untouched"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    std::string points;
    std::vector<Location> expected;
    for (int i = 0; i < kFixes; ++i) {
      const bool stray = std::find(row.strays.begin(), row.strays.end(), i) != row.strays.end();
      // From 47° N to 47° S is more than 10,000 km, crossed here in one second.
      const double latitude = stray ? -47.0 : 47.0 + i * kStepDegrees;
      char point[160];
      // Minutes and seconds are split from the index because 200 seconds run past one minute, up
      // to 10:03:19.
      std::snprintf(point, sizeof point,
                    R"(<trkpt lat="%.9f" lon="8.5"><time>2024-05-01T10:%02d:%02dZ</time></trkpt>)",
                    latitude, i / 60, i % 60);
      points += point;
      // The expected track needs positions only, as its length does not depend on time, so the
      // date stays at its default.
      if (!stray) expected.push_back(Location{Date{}, {latitude, 8.5}});
    }
    const GpxReadResult result = parseGpx(gpxWithPoints(points));
    EXPECT_EQ(result.implausibleFixes, row.dropped);
    // The summary is empty when nothing was dropped, and a single fix is worded in the singular.
    EXPECT_EQ(result.leftOut(), row.dropped ? "1 implausible fix" : "");
    // Checked with ASSERT because the lengths below are comparable only if the same number of
    // fixes remains.
    ASSERT_EQ(result.locations.size(), kFixes - row.dropped);
    // The trip's distance is that of the fixes kept: some two kilometres, not ten thousand.
    EXPECT_NEAR(gpxTrackLength(result.locations), gpxTrackLength(expected), 1e-3);
    // A single stray fix left in would add thousands of kilometres, so this bound fails even if
    // both lengths were wrong alike.
    EXPECT_LT(gpxTrackLength(result.locations), 2'000);
  }
}

TEST(GpxReplaySourceTest, TheSampleDriveLosesNoFixToTheJumpCheck) {
  const GpxReadResult result =
      readGpxFile(std::string(KORVANE_SOURCE_DIR) + "/resources/samples/sample_drive.gpx");
  // Without a good number of fixes, the zero below would prove nothing.
  EXPECT_GT(result.locations.size(), 100u);
  EXPECT_EQ(result.implausibleFixes, 0u);
}

TEST(GpxReplaySourceTest, KeepsAMoveThatTheNextFixConfirms) {
  // Two fixes agree on a far place: the track moved on (the fix before was the odd one), so
  // nothing is dropped, and the readings after the move are kept.
  const GpxReadResult result = parseGpx(
      gpxWithPoints(R"(<trkpt lat="47" lon="8"><time>2024-05-01T10:00:00Z</time></trkpt>)"
                    R"(<trkpt lat="47" lon="8"><time>2024-05-01T10:00:01Z</time></trkpt>)"
                    R"(<trkpt lat="48" lon="8"><time>2024-05-01T10:00:02Z</time></trkpt>)"
                    R"(<trkpt lat="48" lon="8"><time>2024-05-01T10:00:03Z</time></trkpt>)"));
  EXPECT_EQ(result.locations.size(), 4u);
  EXPECT_EQ(result.implausibleFixes, 0u);
}

TEST(GpxReplaySourceTest, StreamingHandsOverWhatAWholeReadKeepsAsItReads) {
  // Fixes without speed or course (derived from their neighbours), one stray fix (dropped), and
  // a point that cannot be used (skipped): streamed, each comes out as the whole read keeps it.
  std::string points;
  // Each second adds 1e-4 degrees, about 11 m, so the good fixes have a plausible, nonzero speed
  // to derive. Thirty points also keep the seconds below 60 in the time format.
  for (int i = 0; i < 30; ++i) {
    char point[160];
    std::snprintf(point, sizeof point,
                  R"(<trkpt lat="%.6f" lon="8.5"><time>2024-05-01T10:00:%02dZ</time></trkpt>)",
                  i == 12 ? -47.0 : 47.0 + i * 1e-4, i);
    points += point;
  }
  // No longitude, so this one counts as skipped and not as implausible.
  points += R"(<trkpt lat="47"><time>2024-05-01T10:01:00Z</time></trkpt>)";
  files::ScratchDirectory folder("korvane-gpx-stream");
  const auto whole = folder.path() / "whole.gpx";
  ASSERT_TRUE(files::writeAtomically(whole, gpxWithPoints(points)));

  const GpxReadResult read = readGpxFile(whole);
  std::vector<Location> streamed;
  // When streaming, the result carries only the counts; the fixes go to the callback and are not
  // collected a second time.
  const GpxReadResult counts =
      streamGpxFile(whole, [&](const Location& location) { streamed.push_back(location); });
  EXPECT_TRUE(counts.locations.empty());
  EXPECT_EQ(counts.implausibleFixes, 1u);
  EXPECT_EQ(counts.skippedPoints, 1u);
  // Thirty points less the stray one; the point without longitude never becomes a fix. The size
  // has to hold before the loop indexes both vectors.
  ASSERT_EQ(streamed.size(), 29u);
  ASSERT_EQ(read.locations.size(), streamed.size());
  // Exact equality is intended: both ways of reading must derive the same numbers. From index 12
  // on, entry i comes from point i + 1, as the stray point is gone.
  for (std::size_t i = 0; i < streamed.size(); ++i) {
    EXPECT_EQ(streamed[i].timestamp.unixTime(), read.locations[i].timestamp.unixTime()) << i;
    EXPECT_EQ(streamed[i].coordinate.latitude, read.locations[i].coordinate.latitude) << i;
    EXPECT_EQ(streamed[i].speed, read.locations[i].speed) << i;
    EXPECT_EQ(streamed[i].course, read.locations[i].course) << i;
    // Two unset speeds would also compare equal, so this makes sure that a value was derived.
    EXPECT_GT(streamed[i].speed, 0) << "derived from the neighbours, " << i;
  }

  // A document cut off after its points still fails, but the fixes read before the cut were
  // already handed over: nothing waited for the end of the file.
  const auto cut = folder.path() / "cut.gpx";
  const std::string document = gpxWithPoints(points);
  // The cut falls behind the last point and before the closing tags, so each point is complete and
  // only the end of the document is missing.
  ASSERT_TRUE(files::writeAtomically(cut, document.substr(0, document.find("</trkseg>"))));
  std::size_t handed = 0;
  EXPECT_THROW(streamGpxFile(cut, [&](const Location&) { ++handed; }), LocationFileError);
  // The bound stays below 29 because a fix that needs its successor, for its speed or for the jump
  // check, can still be held back when the read fails.
  EXPECT_GT(handed, 20u);
}

TEST(GpxReplaySourceTest, ASinkThatThrowsStopsTheReadWithItsOwnError) {
  std::string points;
  for (int second = 0; second < 10; ++second) {
    // The literal already holds the tens digit 0, so the loop must stay below ten seconds.
    points += R"(<trkpt lat="47" lon="8"><time>2024-05-01T10:00:0)" + std::to_string(second) +
              "Z</time></trkpt>";
  }
  files::ScratchDirectory folder("korvane-gpx-sink");
  const auto path = folder.path() / "track.gpx";
  ASSERT_TRUE(files::writeAtomically(path, gpxWithPoints(points)));
  // A type local to this test cannot be known to the reader, so catching it shows that the sink's
  // exception came through unchanged and was not turned into a LocationFileError.
  struct Full : std::runtime_error {
    Full() : std::runtime_error("the disk is full") {}
  };
  int handed = 0;
  EXPECT_THROW(streamGpxFile(path,
                             [&](const Location&) {
                               // The count rises before the throw, so it includes the failing
                               // call: 3 means that the third fix was the last one offered out of
                               // ten.
                               if (++handed == 3) throw Full();
                             }),
               Full);
  EXPECT_EQ(handed, 3) << "nothing is handed over after the sink failed";
}

TEST(GpxReplaySourceTest, ReadsAChildsFirstTextTheWayTheDocumentSaysIt) {
  struct Row {
    std::string point;
    double altitude;
    const char* why;
  };
  const std::string time = "<time>2024-05-01T10:00:00Z</time>";
  // Text ends at the first comment, instruction or CDATA border, so 15 and 9 around a comment give
  // 15, not 159. Plain white space before a comment is passed over, but a blank CDATA section
  // counts as the text and leaves the altitude at 0. A character reference does not split the
  // text: &#56; is the digit 8, which makes 18.
  const Row rows[] = {
      {"<ele>12</ele><ele>99</ele>", 12, "the first of two children counts"},
      {"<ele><![CDATA[ 13 ]]></ele>", 13, "a CDATA section is text"},
      {"<ele>\n  <!-- metres -->14</ele>", 14, "a comment before the text"},
      {"<ele>15<!-- metres -->9</ele>", 15, "only the first text of a child counts"},
      {"<ele>15<?unit metres?>9</ele>", 15, "a processing instruction ends a text too"},
      {"<ele>12<![CDATA[3]]></ele>", 12, "a CDATA section after a text is a second text"},
      {"<ele>\n  <![CDATA[ ]]>14</ele>", 0, "a blank CDATA section is still the first text"},
      {"<ele/>", 0, "an empty element has no value"},
      {"<g:ele xmlns:g=\"urn:x\">16</g:ele>", 16, "a prefix is ignored"},
      {"<u:ele>17</u:ele>", 17, "so is a prefix nobody declared"},
      {"<ele>1&#56;</ele>", 18, "a character reference"},
      {"<extensions><ele>19</ele></extensions>", 0, "no altitude from inside extensions"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const GpxReadResult result =
        parseGpx(gpxWithPoints(R"(<trkpt lat="1" lon="2">)" + time + row.point + "</trkpt>"));
    ASSERT_EQ(result.locations.size(), 1u);
    EXPECT_EQ(result.locations[0].altitude, row.altitude);
  }
}

TEST(GpxReplaySourceTest, NeitherExpandsEntitiesNorReadsOtherFiles) {
  // An altitude from an internal entity and one from a file: neither is expanded.
  files::ScratchDirectory folder("korvane-gpx-entities");
  const auto outside = folder.path() / "altitude.txt";
  ASSERT_TRUE(files::writeAtomically(outside, "77"));
  const std::string time = "<time>2024-05-01T10:00:00Z</time>";
  // Both points have a sound time and position, so each is kept and the entity can affect only its
  // altitude.
  const GpxReadResult result = parseGpx(
      R"(<?xml version="1.0"?><!DOCTYPE gpx [<!ENTITY inside "42"><!ENTITY outside SYSTEM ")" +
      ("file://" + outside.string()) + R"(">]><gpx><trk><trkseg>)" + R"(<trkpt lat="1" lon="2">)" +
      time + "<ele>&inside;</ele></trkpt>" + R"(<trkpt lat="1" lon="2">)" + time +
      "<ele>&outside;</ele></trkpt>" + "</trkseg></trk></gpx>");
  ASSERT_EQ(result.locations.size(), 2u);
  for (const Location& location : result.locations) {
    // Reading 42 or 77 here would mean that an entity had been expanded, the second one from the
    // file written above.
    EXPECT_FALSE(location.hasValidAltitude()) << location.altitude;
  }

  // Nor is an entity whose text holds elements, nor one in an attribute; and a position the DTD
  // would default for a point that gives none is no position.
  const GpxReadResult defaulted =
      parseGpx(R"(<?xml version="1.0"?><!DOCTYPE gpx [<!ENTITY height "<ele>42</ele>">)"
               R"(<!ENTITY north "52"><!ATTLIST trkpt lat CDATA "52">]><gpx><trk><trkseg>)"
               R"(<trkpt lat="1" lon="2">)" +
               time + "&height;</trkpt>" + R"(<trkpt lon="2">)" + time + "</trkpt>" +
               R"(<trkpt lat="&north;" lon="2">)" + time + "</trkpt></trkseg></trk></gpx>");
  // The first point survives without a height. The second lacks a latitude, as the default of 52
  // must not be filled in, and the third has an unexpanded entity where the number should be, so
  // both are skipped.
  ASSERT_EQ(defaulted.locations.size(), 1u);
  EXPECT_FALSE(defaulted.locations[0].hasValidAltitude()) << defaulted.locations[0].altitude;
  EXPECT_EQ(defaulted.skippedPoints, 2u);

  // Entities nested ten deep ("billion laughs", a gigabyte if expanded) are refused at once.
  std::string laughs = R"(<!ENTITY l0 "lol">)";
  for (int i = 1; i < 10; ++i) {
    laughs += "<!ENTITY l" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) laughs += "&l" + std::to_string(i - 1) + ";";
    laughs += "\">";
  }
  try {
    parseGpx("<!DOCTYPE gpx [" + laughs + R"(]><gpx><trk><trkseg><trkpt lat="1" lon="2">)" +
             "<time>&l9;</time></trkpt></trkseg></trk></gpx>");
    // Without this line, a read that did not throw would pass the test unnoticed.
    FAIL() << "the laughs were read";
  } catch (const LocationFileError& error) {
    EXPECT_NE(std::string(error.what()).find("entity"), std::string::npos) << error.what();
  }
}

TEST(GpxReplaySourceTest, ReadsUtf16WithAByteOrderMark) {
  const std::string utf8 =
      gpxWithPoints(R"(<trkpt lat="1" lon="2"><time>2024-05-01T10:00:00Z</time></trkpt>)");
  // Drops the XML declaration, so the byte order mark is what tells the reader the encoding.
  const std::string withoutDeclaration = utf8.substr(utf8.find("?>") + 2);
  // FF FE announces little-endian order, which is why the zero byte follows each character below.
  std::string utf16 = "\xFF\xFE";
  // Padding with a zero is correct only because the text is pure ASCII. The braces build a string
  // of two characters; parentheses would call the constructor that takes a count.
  for (char c : withoutDeclaration) utf16 += std::string{c, '\0'};
  const GpxReadResult result = parseGpx(utf16);
  ASSERT_EQ(result.locations.size(), 1u);
  EXPECT_EQ(result.locations[0].coordinate, (Coordinate2D{1, 2}));
}

TEST(GpxReplaySourceTest, ErrorsNameTheFileAndQuoteLittle) {
  files::ScratchDirectory folder("korvane-gpx-test");
  const auto path = folder.path() / "broken.gpx";
  // The name is far longer than any message should be, so quoting it whole would break the
  // 400-byte bound below, which covers the path too.
  const std::string longName(100000, 'k');
  ASSERT_TRUE(files::writeAtomically(path, "<" + longName + "/>"));
  try {
    readGpxFile(path);
    FAIL() << "a document with another root element is no GPX";
  } catch (const LocationFileError& error) {
    const std::string message = error.what();
    EXPECT_TRUE(message.starts_with(path.string() + ": not a GPX file")) << message;
    EXPECT_LT(message.size(), 400u) << "the root element's name is quoted in part only";
  }
  ASSERT_TRUE(files::writeAtomically(path, gpxWithPoints("<trkpt")));
  try {
    readGpxFile(path);
    FAIL() << "a document cut off is no GPX";
  } catch (const LocationFileError& error) {
    EXPECT_NE(std::string(error.what()).find("line 1"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace platform
