// The exact text of the CSV, GPX and KML documents (golden files, pinned locale and zone) and
// the rules behind their cells.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "app/services/export/csv_export_strategy.hpp"
#include "app/services/export/date_texts.hpp"
#include "app/services/export/gpx_export_strategy.hpp"
#include "app/services/export/kml_export_strategy.hpp"
#include "app/services/export/number_text.hpp"
#include "export_test_support.hpp"

namespace korvane {
namespace {

using namespace korvane::testing;
using trellium::PointType;
using trellium::Units;

CSVExportStrategy csvStrategy(Units units = Units::km) {
  return CSVExportStrategy(CSVExportMeasureInfoDescription::forUnits(units),
                           std::make_shared<trellium::LocationPointCalculator>(), kEnglish,
                           kBerlin);
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::stringstream stream(text);
  for (std::string line; std::getline(stream, line);) result.push_back(line);
  return result;
}

std::vector<std::string> cells(const std::string& line) {
  std::vector<std::string> result;
  std::size_t start = 0;
  for (std::size_t at; (at = line.find(", ", start)) != std::string::npos; start = at + 2) {
    result.push_back(line.substr(start, at - start));
  }
  result.push_back(line.substr(start));
  return result;
}

TEST(ExportFormatsTest, DocumentsOfAPausedTripMatchTheirGoldenFiles) {
  const trellium::RoutePtr route = pausedTrip();
  EXPECT_TRUE(matchesGolden(csvStrategy(Units::km).content(*route), "paused_trip_km.csv"));
  EXPECT_TRUE(matchesGolden(csvStrategy(Units::miles).content(*route), "paused_trip_miles.csv"));
  EXPECT_TRUE(matchesGolden(GPXExportStrategy(kBerlin).content(*route), "paused_trip.gpx"));
  EXPECT_TRUE(
      matchesGolden(KMLExportStrategy(kEnglish, kBerlin).content(*route), "paused_trip.kml"));
}

TEST(ExportFormatsTest, ATripWithoutPointsGivesTheEmptyForms) {
  const trellium::RoutePtr route = makeRoute(kSummerCreation, "", {});
  EXPECT_EQ(csvStrategy(Units::si).content(*route),
            "Date, Time, Elapsed time (sec), Distance (m), Speed (m/s), Latitude, Longitude, "
            "Accuracy (meters), Altitude (meters)");
  EXPECT_TRUE(matchesGolden(GPXExportStrategy(kBerlin).content(*route), "empty_trip.gpx"));
  const std::string kml = KMLExportStrategy(kEnglish, kBerlin).content(*route);
  EXPECT_NE(kml.find("\n\t\t\t\t<coordinates></coordinates>\n"), std::string::npos) << kml;
  EXPECT_NE(kml.find("\n\t\t<name>korvane_13_Jul_2023_10:11:12.kml</name>\n"), std::string::npos);
  EXPECT_NE(kml.find("\n\t\t\t<name></name>\n"), std::string::npos);
  const std::string gpx = GPXExportStrategy(kBerlin).content(*route);
  EXPECT_NE(gpx.find("\n\t\t<trkseg />\n"), std::string::npos) << gpx;
}

TEST(ExportFormatsTest, CsvRowsFollowTheCellRules) {
  const std::vector<std::string> rows = lines(csvStrategy(Units::km).content(*pausedTrip()));
  ASSERT_EQ(rows.size(), 7u);
  std::vector<std::vector<std::string>> table;
  for (const std::string& row : rows) table.push_back(cells(row));
  for (const auto& row : table) ASSERT_EQ(row.size(), 9u);

  EXPECT_EQ(table[0][3], "Distance (km)");
  EXPECT_EQ(table[1][0], "13/07/23");
  EXPECT_EQ(table[1][1], "10:11 AM GMT+2");
  EXPECT_EQ(table[1][2], "0");          // -0.4 s is cut toward zero
  EXPECT_EQ(table[2][2], "59");         // 59.9 s is cut toward zero
  EXPECT_EQ(table[5][2], "3725");       //
  EXPECT_EQ(table[1][3], "0.0");        // the first row's distance
  EXPECT_EQ(table[1][4], "36.0");       // 10 m/s in km/h
  EXPECT_EQ(table[6][4], "3.6e-05");    // 0.00001 m/s in km/h: exponent form
  EXPECT_NE(table[2][3], table[1][3]);  // a step into a moving point adds its distance
  EXPECT_EQ(table[3][3], table[2][3]);  // the step into the start of the pause adds nothing
  EXPECT_EQ(table[4][3], table[3][3]);  // nor the step from it to the end of the pause
  EXPECT_EQ(table[5][3], table[4][3]);  // nor the step from the end of the pause
  EXPECT_EQ(table[6][3], table[5][3]);  // nor a step into a stopping point
  // The last row reads the trip's own distance.
  EXPECT_EQ(table[6][3],
            NumberText::of(pausedTrip()->additionalInfo().distance *
                           CSVExportMeasureInfoDescription::forUnits(Units::km).multDistance));
  EXPECT_EQ(table[5][8], "-1.5");  // altitude in metres for km
  EXPECT_EQ(table[6][1], "11:13 AM GMT+2");
  EXPECT_EQ(cells(lines(csvStrategy(Units::si).content(*pausedTrip()))[6])[4], "1e-05");
}

// Distances as the calculator gives them, to pin the unit conversion of the running total.
class FixedDistance final : public trellium::ILocationPointCalculator {
 public:
  double distance(const trellium::LocationPoint&, const trellium::LocationPoint&) const override {
    return 1234.5;
  }
  double bearing(const trellium::LocationPoint&, const trellium::LocationPoint&) const override {
    return 0;
  }
};

TEST(ExportFormatsTest, CsvRunningDistanceIsConvertedToTheUnit) {
  const trellium::RoutePtr route = makeRoute(kSummerCreation, "x",
                                             {{PointType::moving(), 0, 1, 1, 0, 0},
                                              {PointType::moving(), 1, 1, 1, 0, 0},
                                              {PointType::moving(), 2, 1, 1, 0, 0}});
  const CSVExportStrategy strategy(CSVExportMeasureInfoDescription::forUnits(Units::km),
                                   std::make_shared<FixedDistance>(), kEnglish, kBerlin);
  const std::vector<std::string> rows = lines(strategy.content(*route));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(cells(rows[2])[3], "1.2345");
  EXPECT_EQ(cells(rows[3])[3], "2.469");
}

TEST(ExportFormatsTest, MeasureInfoOfEachUnitSystem) {
  struct Case {
    Units units;
    const char* labels;
    double distance, speed, elevation;
  };
  const Case cases[] = {
      {Units::si, "m m/s meters", 1, 1, 1},
      {Units::km, "km km/h meters", 0.001, 3.6, 1},
      {Units::miles, "mi mph ft", 0.000621371192, 2.2369363, 3.28084},
      {Units::knots, "nm knots ft", 0.00053995681, 1.9438445, 3.28084},
  };
  for (const Case& c : cases) {
    const auto info = CSVExportMeasureInfoDescription::forUnits(c.units);
    EXPECT_EQ(info.distance + " " + info.speed + " " + info.accuracy, c.labels);
    EXPECT_EQ(info.multDistance, c.distance);
    EXPECT_EQ(info.multSpeed, c.speed);
    EXPECT_EQ(info.multElevation, c.elevation);
  }
}

TEST(ExportFormatsTest, GpxTimesAreXmlSchemaDateTimesWithTheOffsetInForce) {
  const trellium::RoutePtr winter = makeRoute(kSummerCreation - 180 * 86400, "w",
                                              {{PointType::moving(), 0, 0.00001, -0.5, 1, 1}});
  const std::string gpx = GPXExportStrategy(kBerlin).content(*winter);
  EXPECT_NE(gpx.find("<time>2023-01-14T09:11:12+01:00</time>"), std::string::npos) << gpx;
  EXPECT_NE(gpx.find("<trkpt lat=\"0.00001\" lon=\"-0.5\">"), std::string::npos) << gpx;
  // The locale plays no part: a GPX written where the user reads Arabic digits and a Buddhist
  // calendar is the same document.
  platform::Locale::setCurrentOverride("th_TH@calendar=buddhist;numbers=thai");
  EXPECT_EQ(GPXExportStrategy(kBerlin).content(*winter), gpx);
  platform::Locale::setCurrentOverride(std::nullopt);
}

TEST(ExportFormatsTest, XmlSchemaDateTimeAgreesWithIcuInEveryZone) {
  // ICU's "xxx" offset in the POSIX locale is the reference; the writer must match it to the
  // character for ordinary dates in zones with odd offsets and both hemispheres' summers.
  const char* zones[] = {"UTC",
                         "Europe/Berlin",
                         "America/St_Johns",
                         "Asia/Kolkata",
                         "Australia/Lord_Howe",
                         "Pacific/Chatham",
                         "America/Los_Angeles",
                         "Asia/Kathmandu"};
  for (const char* id : zones) {
    const platform::TimeZone zone(id);
    platform::TimeZoneOffsets offsets(zone);
    const platform::DateFormatter icu("yyyy-MM-dd'T'HH:mm:ssxxx", platform::Locale("en_US_POSIX"),
                                      zone);
    for (double t = -400000000; t < 1200000000; t += 7777777.7) {
      char text[kXmlSchemaDateTimeMaxLength];
      const platform::Date date{t};
      const std::size_t length =
          writeXmlSchemaDateTime(date, offsets.secondsFromGMT(date.unixTime()), text);
      ASSERT_EQ(std::string(text, length), icu.string(date)) << id << " at " << t;
    }
  }
}

TEST(ExportFormatsTest, XmlSchemaDateTimeEdges) {
  char text[kXmlSchemaDateTimeMaxLength];
  const auto write = [&](double unixTime, int offset) {
    return std::string(
        text, writeXmlSchemaDateTime(platform::Date::fromUnixTime(unixTime), offset, text));
  };
  EXPECT_EQ(write(0, 0), "1970-01-01T00:00:00+00:00");
  EXPECT_EQ(write(-0.5, 0), "1969-12-31T23:59:59+00:00");  // seconds cut toward the past
  EXPECT_EQ(write(1689235872.9, 7200), "2023-07-13T10:11:12+02:00");
  EXPECT_EQ(write(1689235872, -12600), "2023-07-13T04:41:12-03:30");
  EXPECT_EQ(write(951782400, 0), "2000-02-29T00:00:00+00:00");       // leap day
  EXPECT_EQ(write(-2208988800, 1172), "1900-01-01T00:00:00+00:00");  // seconds in the offset: UTC
  EXPECT_EQ(write(std::nan(""), 0), "");
  EXPECT_EQ(write(1e15, 0), "");  // beyond year 9999
}

TEST(ExportFormatsTest, XmlSchemaDateTimesOfARunAreTheTextsOfEachTimeAlone) {
  // Runs of times through midnights, daylight-saving changes, skipped days, offsets with
  // seconds and the ends of the years a text can hold (which cut through a local day where the
  // offset is whole minutes), in one writer per zone as a track goes.
  struct Run {
    double from;  // unix seconds
    double to;
    double step;  // seconds; negative runs go back in time
  };
  const std::vector<Run> runs = {
      {1679792400 - 7200, 1679792400 + 7200, 1},             // Berlin's spring change, 2023
      {1698541200 - 90000, 1698541200 + 90000, 61.5},        // and its autumn change
      {1325203200 - 200000, 1325203200 + 200000, 997.3},     // Samoa skips 30 December 2011
      {-1500000000, -1000000000, 86399.75},                  // Amsterdam and Monrovia's odd offsets
      {-62135596800 - 200000, -62135596800 + 200000, 3599},  // the start of year 1
      {-62135596800 + 40000, -62135596800 - 40000, -1801},   // and back over it
      {253402300800 - 400000, 253402300800, 7201},           // the end of year 9999
      {1700000000 + 86400 * 3, 1700000000, -3600.25},        // backwards
  };
  const char* zones[] = {"UTC",
                         "Europe/Berlin",
                         "Pacific/Apia",
                         "Pacific/Chatham",
                         "Europe/Amsterdam",
                         "Africa/Monrovia",
                         "Etc/GMT-14",
                         "Etc/GMT+12"};
  for (const char* id : zones) {
    const platform::TimeZone zone(id);
    platform::TimeZoneOffsets offsets(zone);
    XmlSchemaDateTimes times(zone);
    char text[kXmlSchemaDateTimeMaxLength];
    char expected[kXmlSchemaDateTimeMaxLength];
    for (const Run& run : runs) {
      for (double t = run.from; run.step > 0 ? t < run.to : t > run.to; t += run.step) {
        const platform::Date date = platform::Date::fromUnixTime(t);
        const std::size_t expectedLength =
            writeXmlSchemaDateTime(date, offsets.secondsFromGMT(t), expected);
        ASSERT_EQ(std::string(text, times.write(date, text)), std::string(expected, expectedLength))
            << id << " at " << t;
      }
      EXPECT_EQ(times.write(platform::Date::fromUnixTime(std::nan("")), text), 0u) << id;
    }
  }
}

TEST(ExportFormatsTest, FileNamesNeverTakePathCharacters) {
  EXPECT_EQ(fileNameSafe("a/b\\c\nd\x7f"
                         "e"),
            "a_b_c_d_e");
  EXPECT_EQ(fileNameSafe("korvane_13_Mär_2023"), "korvane_13_Mär_2023");
}

}  // namespace
}  // namespace korvane
