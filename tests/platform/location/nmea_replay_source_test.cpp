/*
 * Checks how NMEA text becomes locations and how whatever yields none is counted. parseNmea works
 * on text in memory and readNmeaFile on a file, and both must agree. The result keeps apart bad
 * sentences, which are damaged or malformed, ignored ones, which are sound but of a type not read,
 * and implausible fixes, whose values are out of range. Sentences for the same time merge into one
 * fix, so a sentence can change or spoil a fix without adding another. The sentence helper
 * supplies a right checksum, which lets the tables test faulty fields apart from faulty checksums.
 */
#include "platform/location/nmea_replay_source.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/files.hpp"
#include "tests/platform/location/location_test_support.hpp"

namespace platform {
namespace {

using location_tests::fixturePath;
using location_tests::sentence;

// A body without dollar sign or checksum, so that tests can add right or wrong ones. Angles are
// degrees followed by minutes: 5230.00000 is 52 degrees 30 minutes, or 52.5. The date 150624 is 15
// June 2024.
const std::string kGoodRmc = "GPRMC,120000.00,A,5230.00000,N,01315.00000,E,10.000,90.0,150624,,,A";

TEST(NmeaReplaySourceTest, ReadsRmcGgaGsaAndVtgIntoOneFixEach) {
  const NmeaReadResult result = readNmeaFile(fixturePath("same_track.nmea"));
  ASSERT_EQ(result.locations.size(), 8u);
  EXPECT_EQ(result.badSentences, 1u) << "the GGA with the broken checksum";
  EXPECT_EQ(result.ignoredSentences, 0u);

  const Location& fourth = result.locations[3];
  // 10 * 3600 + 3 is 36,003 seconds into the day, which is 10:00:03 UTC.
  EXPECT_EQ(fourth.timestamp, dateFromUtc(2024, 5, 1, 10 * 3600 + 3));
  EXPECT_NEAR(fourth.coordinate.latitude, 52.5200004, 1e-7);
  EXPECT_NEAR(fourth.coordinate.longitude, 13.4050443, 1e-7);
  EXPECT_EQ(fourth.altitude, 34.6) << "not the 134.6 of the corrupted copy";
  EXPECT_DOUBLE_EQ(fourth.speed, 6.0) << "VTG's km/h";
  EXPECT_EQ(fourth.course, 90.0);
  // The accuracies in metres are derived: a dilution of precision times a fixed range error, here
  // 0.8 for the horizontal and 1.2 for the vertical.
  EXPECT_DOUBLE_EQ(fourth.horizontalAccuracy, 0.8 * kUserEquivalentRangeError);
  EXPECT_DOUBLE_EQ(fourth.verticalAccuracy, 1.2 * kUserEquivalentRangeError);
}

TEST(NmeaReplaySourceTest, CarriesTheDateOverMidnightAndSurvivesNoise) {
  const NmeaReadResult result = readNmeaFile(fixturePath("midnight_noise.nmea"));
  EXPECT_EQ(result.badSentences, 3u);
  EXPECT_EQ(result.ignoredSentences, 2u);
  ASSERT_EQ(result.locations.size(), 4u);
  // The expected offsets of -2, -1, 0 and 2 seconds are 23:59:58 and 23:59:59 on 31 December, then
  // 00:00:00 and 00:00:02 on 1 January. A GGA has a time but no date, so a reader that did not
  // carry the date over would put a fix after midnight a day early.
  const Date newYear = dateFromUtc(2025, 1, 1, 0);
  EXPECT_EQ(result.locations[0].timestamp, newYear.addingTimeInterval(-2));
  EXPECT_EQ(result.locations[1].timestamp, newYear.addingTimeInterval(-1));
  EXPECT_EQ(result.locations[2].timestamp, newYear);
  EXPECT_EQ(result.locations[3].timestamp, newYear.addingTimeInterval(2));
  // GGA-only fixes: speed and course from the neighbours (due north, 0.0054 minutes = 10 m).
  EXPECT_NEAR(result.locations[1].speed, 10.0, 0.05);
  EXPECT_NEAR(result.locations[1].course, 0.0, 1e-6);
  EXPECT_DOUBLE_EQ(result.locations[2].horizontalAccuracy, 1.1 * kUserEquivalentRangeError);
  EXPECT_EQ(result.locations[2].verticalAccuracy, kDefaultVerticalAccuracy) << "no GSA, no VDOP";
}

// One sentence after a good RMC: is it bad, ignored, or read?
TEST(NmeaReplaySourceTest, JudgesEachSentenceOnItsOwn) {
  // The counts cover the whole text, but the good RMC in front adds nothing to bad or ignored, so
  // those two belong to the line alone. That RMC does give one location, so 1 means the line added
  // no fix and 2 means it did.
  struct Row {
    std::string line;
    std::size_t bad;
    std::size_t ignored;
    std::size_t locations;
    const char* why;
  };
  const std::string rmc = sentence(kGoodRmc);
  // Many rows use 12:00:01, one second after the good RMC: had such a line been read, it would
  // show as a second location instead of merging into the first. Field errors are judged by range:
  // 5275.0 is 52 degrees and 75 minutes, and 311324 is day 31 of month 13. The last three rows are
  // sound reports that there is no fix, which count as neither bad nor ignored.
  const Row rows[] = {
      {rmc, 0, 0, 1, "the same fix again (same time)"},
      {rmc.substr(0, rmc.size() - 2) + "00", 1, 0, 1, "wrong checksum"},
      {"$" + kGoodRmc, 1, 0, 1, "no checksum"},
      {rmc.substr(0, rmc.size() - 1), 1, 0, 1, "checksum cut short"},
      {rmc + "7", 1, 0, 1, "three checksum digits"},
      {"GPRMC,1,A", 1, 0, 1, "no leading dollar"},
      {"", 0, 0, 1, "empty line"},
      {"# a comment", 0, 0, 1, "comment"},
      {sentence("GPGSV,1,1,01,03,03,111,00"), 0, 1, 1, "satellites in view: not needed"},
      {sentence("PGRMZ,246,f,3"), 0, 1, 1, "proprietary"},
      {sentence("GPZDA,120001.00,15,06,2024,00,00"), 0, 1, 1, "date and time: not read"},
      {sentence("GPGGA,120001.00,5230.0,N,01315.0,E,1,08,0.9"), 1, 0, 1, "too few fields"},
      {sentence("GPGGA,120001.00,52x0.0,N,01315.0,E,1,08,0.9,10,M,0,M,,"), 1, 0, 1,
       "letters in a latitude"},
      {sentence("GPGGA,120001.00,5230.0,Q,01315.0,E,1,08,0.9,10,M,0,M,,"), 1, 0, 1, "hemisphere Q"},
      {sentence("GPGGA,120001.00,9130.0,N,01315.0,E,1,08,0.9,10,M,0,M,,"), 1, 0, 1, "latitude 91"},
      {sentence("GPGGA,120001.00,5275.0,N,01315.0,E,1,08,0.9,10,M,0,M,,"), 1, 0, 1, "75 minutes"},
      {sentence("GPGGA,250001.00,5230.0,N,01315.0,E,1,08,0.9,10,M,0,M,,"), 1, 0, 1, "hour 25"},
      {sentence("GPGGA,120001.00,5230.0,N,,E,1,08,0.9,10,M,0,M,,"), 1, 0, 1,
       "latitude without longitude"},
      {sentence("GPRMC,120001.00,X,5230.0,N,01315.0,E,1,2,150624,,,A"), 1, 0, 1, "status X"},
      {sentence("GPRMC,120001.00,A,5230.0,N,01315.0,E,1,2,311324,,,A"), 1, 0, 1, "month 13"},
      {sentence("GPGGA,120001.00,5230.0,N,01315.0,E,1,08,0.9,10,M,0,M,,"), 0, 0, 2,
       "a second fix from GGA alone"},
      {sentence("GPGGA,120001.00,5230.0,N,01315.0,E,0,00,,,M,,M,,"), 0, 0, 1, "quality 0"},
      {sentence("GPRMC,120001.00,V,5230.0,N,01315.0,E,,,150624,,,N"), 0, 0, 1, "void RMC"},
      {sentence("GPGGA,,,,,,0,00,,,M,,M,,"), 0, 0, 1, "receiver still searching: no time"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const NmeaReadResult result = parseNmea(rmc + "\r\n" + row.line + "\r\n");
    EXPECT_EQ(result.badSentences, row.bad);
    EXPECT_EQ(result.ignoredSentences, row.ignored);
    EXPECT_EQ(result.locations.size(), row.locations);
  }
}

TEST(NmeaReplaySourceTest, PicksSpeedAndCourseFromTheBestSentence) {
  struct Row {
    // Joined in this order, one sentence to a line, so the table can also test a VTG that comes
    // before its RMC.
    std::vector<std::string> bodies;
    double speed;
    double course;
    const char* why;
  };
  const std::string rmc = "GPRMC,120000.00,A,5230.0,N,01315.0,E,10.000,90.0,150624,,,A";
  // Each source of speed has its own value, so the result shows which was used. In the second row
  // the RMC gives 5.144 m/s, the VTG's knots 5.196 and its km/h 5.222, and only the last may win.
  // The fourth row has the older layout without unit letters. In the last row 36 km/h is exactly
  // 10 m/s, and the VTG, which has no time of its own, still joins the RMC after it.
  const Row rows[] = {
      {{rmc}, 10 * 1852.0 / 3600.0, 90, "RMC alone: knots"},
      {{rmc, "GPVTG,91.0,T,,M,10.100,N,18.800,K,A"}, 18.8 / 3.6, 91, "VTG's km/h wins"},
      {{rmc, "GPVTG,92.0,T,,M,10.200,N,,K,A"}, 10.2 * 1852.0 / 3600.0, 92, "VTG knots"},
      {{rmc, "GPVTG,93.0,,10.300,18.000"}, 18.0 / 3.6, 93, "VTG of NMEA 2.0"},
      {{"GPVTG,94.0,T,,M,0.0,N,36.000,K,A", rmc}, 10.0, 94, "VTG before the RMC"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    std::string text;
    for (const auto& body : row.bodies) text += sentence(body) + "\n";
    const NmeaReadResult result = parseNmea(text);
    ASSERT_EQ(result.locations.size(), 1u);
    EXPECT_DOUBLE_EQ(result.locations[0].speed, row.speed);
    EXPECT_EQ(result.locations[0].course, row.course);
    EXPECT_EQ(result.badSentences, 0u);
  }
}

TEST(NmeaReplaySourceTest, DatesALogWithoutRmcOnTheReferenceDay) {
  const NmeaReadResult result =
      parseNmea(sentence("GNGGA,083000.50,0000.0,S,00000.0,W,1,08,0.9,10,M,0,M,,"));
  ASSERT_EQ(result.locations.size(), 1u);
  // With no RMC there is no date, so the time of day counts from the zero of Date: 28,800 + 1,800
  // + 0.5 = 30,600.5 seconds.
  EXPECT_EQ(result.locations[0].timestamp, Date{8 * 3600 + 30 * 60 + 0.5});
  EXPECT_EQ(result.locations[0].coordinate, (Coordinate2D{0, 0})) << "(0, 0) is a real place";
}

TEST(NmeaReplaySourceTest, NeverThrowsOnGarbageButDoesForAMissingFile) {
  std::string garbage;
  // Every byte value once, including NUL, carriage return and line feed, so the noise itself
  // breaks into lines. The text added after it imitates sentences with parts missing.
  for (int i = 0; i < 256; ++i) garbage += static_cast<char>(i);
  garbage += "\n$*\n$,*00\n$GPRMC*4D\n,,,,\n";
  const NmeaReadResult result = parseNmea(garbage);
  EXPECT_TRUE(result.locations.empty());
  // A lower bound is enough here: the point is that malformed lines are counted, not how the noise
  // happens to be split.
  EXPECT_GE(result.badSentences, 3u);
  EXPECT_THROW(readNmeaFile(fixturePath("no_such_file.nmea")), LocationFileError);
}

TEST(NmeaReplaySourceTest, DropsAndCountsFixesBeyondBelief) {
  struct Row {
    std::string body;
    bool kept;
    const char* why;
  };
  // The limits are tested close by where possible: 1,080 km/h is 300 m/s and kept, while 600 knots
  // is about 309 m/s and dropped. Values such as 1e308 are valid numbers, so they pass the parsing
  // and must be caught by a range check.
  const Row rows[] = {
      {"GPVTG,90.0,T,,M,,N,1080.0,K,A", true, "1,080 km/h is the fastest believed"},
      {"GPVTG,90.0,T,,M,,N,1e308,K,A", false, "absurd km/h"},
      {"GPVTG,90.0,T,,M,600.0,N,,K,A", false, "600 knots"},
      {"GPGGA,120000.00,5230.0,N,01315.0,E,1,08,0.9,20001,M,0,M,,", false, "altitude 20,001 m"},
      {"GPGGA,120000.00,5230.0,N,01315.0,E,1,08,0.9,-1e308,M,0,M,,", false, "absurd depth"},
      {"GPGGA,120000.00,5230.0,N,01315.0,E,1,08,1e308,10,M,0,M,,", false, "absurd GGA HDOP"},
      {"GPGSA,A,3,04,05,,,,,,,,,,,1.4,0.8,999.0", false, "absurd VDOP"},
      {"GPGSA,A,3,04,05,,,,,,,,,,,1.4,99.9,99.9", true, "the worst dilution a receiver says"},
  };
  const std::string rmc = "GPRMC,120000.00,A,5230.00,N,01315.00,E,10.000,90.0,150624,,,A";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // The tested sentence joins the fix of the RMC before it. One absurd value therefore drops
    // that whole fix, giving no location and one implausible fix, and not merely the field.
    const NmeaReadResult result = parseNmea(sentence(rmc) + "\n" + sentence(row.body) + "\n");
    EXPECT_EQ(result.locations.size(), row.kept ? 1u : 0u);
    EXPECT_EQ(result.implausibleFixes, row.kept ? 0u : 1u);
    // The checksums and the form are right, so a dropped fix must not also be counted as a bad
    // sentence.
    EXPECT_EQ(result.badSentences, 0u);
  }
}

TEST(NmeaReplaySourceTest, AFileReadInPiecesGivesWhatTheWholeTextGives) {
  // Sentences around a line far beyond the sentence limit and a chunk boundary, no final
  // newline: the file is read line by line, never whole.
  std::string text = "# pieces\n";
  // One RMC a second from 10:00:00 to 10:49:59. For second 1501 the arithmetic gives 10, 25 and
  // 01, written as 102501.00.
  for (int second = 0; second < 3000; ++second) {
    char time[32];  // room for any int the compiler cannot rule out
    std::snprintf(time, sizeof time, "%02d%02d%02d.00", 10 + second / 3600, second / 60 % 60,
                  second % 60);
    text +=
        sentence(std::string("GPRMC,") + time + ",A,5230.00,N,01315.00,E,10.0,90.0,150624,,,A") +
        "\r\n";
    // Sits between seconds 1500 and 1501. The reader has to count it once, however many pieces it
    // arrives in, and find the start of the next sentence again.
    if (second == 1500) text += std::string(200000, 'x') + "\n";
  }
  // This is 10:50:00, the 3,001st fix. Without a newline after it, it is lost unless the reader
  // also handles what remains at the end of the file.
  text += sentence("GPGGA,105000.00,5230.0,N,01315.0,E,1,08,0.9,10,M,0,M,,");
  files::ScratchDirectory folder("korvane-nmea-test");
  const auto path = folder.path() / "pieces.nmea";
  ASSERT_TRUE(files::writeAtomically(path, text));

  const NmeaReadResult whole = parseNmea(text);
  const NmeaReadResult pieces = readNmeaFile(path);
  EXPECT_EQ(pieces.locations.size(), 3001u);
  EXPECT_EQ(pieces.badSentences, 1u) << "the long line";
  EXPECT_EQ(pieces.locations.size(), whole.locations.size());
  EXPECT_EQ(pieces.badSentences, whole.badSentences);
  // Calling back() on an empty vector is undefined, so the test stops here if nothing was read.
  ASSERT_FALSE(pieces.locations.empty());
  EXPECT_EQ(pieces.locations.back().timestamp, whole.locations.back().timestamp);
}

}  // namespace
}  // namespace platform
