/*
 * Holds the widget payloads of the shared suite to one exact JSON form. Literal JSON texts pass
 * through decodePayload and encodePayload and are compared as parsed trees, while payloads built
 * from fields must match, byte for byte, the dump of a hand-built json::Json tree. The
 * member-by-member json::Writer is held to json::dump in the same way for single numbers and
 * texts. Further tests fix which texts are refused, how a long speed curve is cut, and which
 * differences payload equality sees.
 */
#include "app/bridge/shared/payload_coding.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "app/bridge/shared/quick_start_state.hpp"
#include "app/bridge/shared/trip.hpp"
#include "app/bridge/shared/widget_data.hpp"
#include "app/bridge/shared/widget_statistics_data.hpp"
#include "platform/foundation/json_writer.hpp"
#include "platform/foundation/user_defaults.hpp"

namespace korvane {
namespace {

namespace json = platform::json;

// Decodes `text` as P and writes it again; nothing when it does not decode.
template <class P>
std::optional<std::string> roundTrip(const std::string& text) {
  const std::optional<P> decoded = decodePayload<P>(text);
  if (!decoded) return std::nullopt;
  return encodePayload(*decoded);
}

// One row of the round-trip table. The std::function hides which payload type the row uses, so
// roundTrip for four different types fits in one array and one loop.
struct CodingCase {
  const char* name;
  std::function<std::optional<std::string>(const std::string&)> roundTrip;
  std::string text;
};

const std::string kStatistics =
    R"({"rides":12,"timeSummary":45296.5,"distance":{"formatted":"123.4","units":"km"}})";
const std::string kTracking =
    R"({"isOn":true,"timeSummary":307,"distance":{"formatted":"2.3","units":"km"},)"
    R"("speed":{"formatted":"27","units":"km/h"}})";
// The imageURL member is left out altogether, not null. A writer that put null for a missing image
// would fail both the tree comparison and the search for null.
const std::string kTripWithoutImage =
    R"({"name":"Morning ride","timeSummary":"00:05:07","distance":{"formatted":"2.3","units":"km"},)"
    R"("graphData":{"speedUnits":"km/h","points":[{"x":0.0,"y":0.0},{"x":1.5,"y":27.3}]}})";
const std::string kTripWithImage =
    R"({"name":"Morning ride","timeSummary":"00:05:07","distance":{"formatted":"2.3","units":"km"},)"
    R"("imageURL":"file:///data/Group/g/Route_Map_Previews/694224000.png",)"
    R"("graphData":{"speedUnits":"km/h","points":[]}})";

// Each text must survive decoding and encoding with nothing added or dropped. A LastTripPayload is
// a trip or no trip, so the bare text null is a valid payload and must be written as null again.
TEST(WidgetPayloadCodingTest, EachSuiteFormatComesBackWithExactlyItsMembersAndKinds) {
  const CodingCase cases[] = {
      {"statistics", roundTrip<WidgetStatisticsData>, kStatistics},
      {"quick start, statistics", roundTrip<QuickStartState>,
       R"({"rawValue":0,"associatedValue":)" + kStatistics + "}"},
      {"quick start, tracking", roundTrip<QuickStartState>,
       R"({"rawValue":1,"associatedValue":)" + kTracking + "}"},
      {"widget data, ready", roundTrip<WidgetData>,
       R"({"routeManagerState":0,"distance":"12.3km","timeSummary":"01:02:03"})"},
      {"widget data, recording", roundTrip<WidgetData>,
       R"({"routeManagerState":1,"distance":"2.3km","timeSummary":"05:07"})"},
      {"widget data, suspended", roundTrip<WidgetData>,
       R"({"routeManagerState":2,"distance":"","timeSummary":""})"},
      {"trip without image", roundTrip<LastTripPayload>, kTripWithoutImage},
      {"trip with image", roundTrip<LastTripPayload>, kTripWithImage},
      {"no trip", roundTrip<LastTripPayload>, "null"},
  };
  for (const CodingCase& row : cases) {
    SCOPED_TRACE(row.name);
    const std::optional<std::string> written = row.roundTrip(row.text);
    ASSERT_TRUE(written);
    // Equal as parsed JSON compares members, their kinds (integer, float, Boolean) and values.
    const json::Json expected = json::parse(row.text);
    const json::Json actual = json::parse(*written);
    EXPECT_EQ(actual, expected) << *written;
    EXPECT_EQ(written->find('\n'), std::string::npos);   // compact
    EXPECT_EQ(written->find("\\/"), std::string::npos);  // slashes as they are
    // For the no-trip row the whole output is null, so it is found at position 0. In the other
    // rows an absent value must be left out, so null must not occur anywhere.
    EXPECT_EQ(written->find("null"), row.text == "null" ? 0 : std::string::npos);
  }
  // Integers stay integers: the decoded rides and state are written without a fraction.
  EXPECT_NE(roundTrip<WidgetStatisticsData>(kStatistics)->find("\"rides\":12,"), std::string::npos);
}

// What the payload writer writes for one value; nothing when it refuses it.
template <class Value>
std::optional<std::string> writtenAlone(const Value& value) {
  // EncodeError becomes an empty optional, so a refused value can be compared like a written one:
  // the test fails when only one of the two writers refuses.
  try {
    json::Writer writer;
    writer.value(value);
    return writer.take();
  } catch (const json::EncodeError&) {
    return std::nullopt;
  }
}

// What the JSON layer writes for the same value; nothing when it refuses it.
std::optional<std::string> dumpedAlone(const json::Json& value) {
  try {
    return json::dump(value);
  } catch (const json::EncodeError&) {
    return std::nullopt;
  }
}

// The list mixes both zeros, whole numbers, large powers of ten, the smallest and largest finite
// doubles, NaN and the infinities. Comparing texts instead of parsed values catches a different
// digit count or exponent form that would read back as the same number.
TEST(WidgetPayloadCodingTest, TheWriterWritesValuesByteForByteAsTheJsonLayer) {
  const double numbers[] = {0.0,
                            -0.0,
                            307,
                            -307,
                            45296.5,
                            0.1,
                            0.1 + 0.2,
                            1.0 / 3,
                            27.36,
                            0.0001,
                            0.00012345,
                            0.00001,
                            1.5e-7,
                            123456789012345.0,
                            999999999999999.9,
                            1e15,
                            1e16,
                            1.5e16,
                            100000,
                            1e21,
                            1.7976931348623157e308,
                            5e-324,
                            2.2250738585072014e-308,
                            std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()};
  for (const double number : numbers) {
    EXPECT_EQ(writtenAlone(number), dumpedAlone(json::Json(number))) << number;
  }
  // Step 1 gives 0.37 + 1/7, about 0.512857, and the last step about 10256.63. ASSERT stops at the
  // first mismatch instead of reporting thousands.
  for (int step = 0; step < 20000; ++step) {  // the seconds and speeds of a long trip
    const double number = step * 0.37 + step / 7.0;
    ASSERT_EQ(writtenAlone(number), dumpedAlone(json::Json(number))) << number;
  }
  // The largest int64, 9223372036854775807, has no exact double, so it comes out wrong if the
  // writer passes integers through floating point.
  for (const std::int64_t number :
       {std::int64_t{0}, std::int64_t{12}, std::int64_t{-5},
        std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()}) {
    EXPECT_EQ(writtenAlone(number), dumpedAlone(json::Json(number))) << number;
  }
  EXPECT_EQ(writtenAlone(true), "true");
  EXPECT_EQ(writtenAlone(false), "false");
  // The explicit length 15 keeps the bytes after the embedded NUL; without it the string would end
  // there. The last four texts are malformed UTF-8 in different ways: a stray byte, a cut
  // sequence, an overlong form and an encoded surrogate.
  const std::string texts[] = {"",
                               "2.3km",
                               "1.234,5",
                               "quote \" and backslash \\ and slash /",
                               "\b\f\n\r\t",
                               std::string("nul \0 and \x01 \x1f \x7f", 15),
                               "km/\u0447",
                               "Caf\u00e9 \U0001F6B2",
                               "\xff not UTF-8",
                               "\xc3 cut",
                               "\xc0\xaf overlong",
                               "\xed\xa0\x80 surrogate"};
  for (const std::string& text : texts) {
    EXPECT_EQ(writtenAlone(std::string_view(text)), dumpedAlone(json::Json(text))) << text;
  }
}

TEST(WidgetPayloadCodingTest, SecondsHaveTheJsonLayersDigitsWhereShorterOnesWouldReadBackToo) {
  // 91.778219 reads back from its own nine digits, yet the layer has always written 16: the
  // suite's bytes must not depend on whether a payload was written from a tree or member by member.
  const WidgetTrackingData tracking{true, 91.778219, {"2.3", "km"}, {"27", "km/h"}};
  const std::optional<std::string> written = encodePayload(QuickStartState::tracking(tracking));
  ASSERT_TRUE(written);
  // The closing brace is part of the match: timeSummary must be the last member of
  // associatedValue, although it is the second field given to WidgetTrackingData.
  EXPECT_NE(written->find("\"timeSummary\":91.77821900000001}"), std::string::npos) << *written;
  EXPECT_EQ(json::getDouble(json::member(json::parse(*written), "associatedValue"), "timeSummary"),
            91.778219);
}

// Pins the bytes of whole payloads, not just their parsed content, so member order and number form
// count too. The expected trees are spelled out by hand, so a member renamed in both the encoder
// and the decoder is still caught.
TEST(WidgetPayloadCodingTest, WrittenPayloadsAreTheTreesTheirFieldsMake) {
  const ValueWithUnits distance{"2.3", "km"};
  const ValueWithUnits speed{"27", "km/h"};
  const json::Json distanceTree{{"formatted", "2.3"}, {"units", "km"}};
  const json::Json speedTree{{"formatted", "27"}, {"units", "km/h"}};
  const WidgetTrackingData tracking{true, 307.5, distance, speed};
  const json::Json trackingTree{
      {"isOn", true}, {"timeSummary", 307.5}, {"distance", distanceTree}, {"speed", speedTree}};
  const WidgetStatisticsData statistics{12, 45296, distance};
  const json::Json statisticsTree{
      {"rides", 12}, {"timeSummary", 45296.0}, {"distance", distanceTree}};
  EXPECT_EQ(encodePayload(statistics), json::dump(statisticsTree));
  EXPECT_EQ(encodePayload(statistics), json::dump(statistics.toJson()));
  EXPECT_EQ(encodePayload(QuickStartState::tracking(tracking)),
            json::dump(json::Json{{"rawValue", 1}, {"associatedValue", trackingTree}}));
  EXPECT_EQ(encodePayload(QuickStartState::statistics(statistics)),
            json::dump(json::Json{{"rawValue", 0}, {"associatedValue", statisticsTree}}));
  for (const RouteManagerState state :
       {RouteManagerState::readyToRecord, RouteManagerState::recording,
        RouteManagerState::suspended}) {
    EXPECT_EQ(encodePayload(WidgetData{state, "2.3km", "05:07"}),
              json::dump(json::Json{{"routeManagerState", rawValue(state)},
                                    {"distance", "2.3km"},
                                    {"timeSummary", "05:07"}}));
  }
  // Text that is not UTF-8 is refused, as the tree's dump refuses it; good text reads back.
  EXPECT_FALSE(encodePayload(WidgetData{RouteManagerState::recording, "\xff", ""}));
  EXPECT_EQ(decodePayload<WidgetData>(
                *encodePayload(WidgetData{RouteManagerState::recording, "2.3km", "05:07"})),
            (WidgetData{RouteManagerState::recording, "2.3km", "05:07"}));
}

// Decoding is strict about kinds, ranges and missing members, but lenient about extra members,
// member order, whole numbers for floats and escaped slashes.
TEST(WidgetPayloadCodingTest, WrongShapesDoNotDecodeAndHarmlessVariantsDo) {
  struct Row {
    const char* name;
    std::function<bool(const std::string&)> decodes;
    std::string text;
    bool expected;
  };
  const auto statistics = [](const std::string& t) {
    return decodePayload<WidgetStatisticsData>(t).has_value();
  };
  const auto quickStart = [](const std::string& t) {
    return decodePayload<QuickStartState>(t).has_value();
  };
  const auto widgetData = [](const std::string& t) {
    return decodePayload<WidgetData>(t).has_value();
  };
  const auto trip = [](const std::string& t) {
    return decodePayload<LastTripPayload>(t).has_value();
  };
  const std::string distance = R"("distance":{"formatted":"1.0","units":"km"})";
  // rides takes an integer that fits int64, so 1.5, 1.0 and 9223372036854775808, one above the
  // largest int64, are refused. A float member takes 307 as well as 307.0, but not true. The
  // tracking record fails as statistics because it lacks rides; its extra isOn and speed alone
  // would be ignored, as the row with the colour member shows.
  const Row rows[] = {
      {"rides 1.5", statistics, R"({"rides":1.5,"timeSummary":1,)" + distance + "}", false},
      {"rides 1.0", statistics, R"({"rides":1.0,"timeSummary":1,)" + distance + "}", false},
      {"rides above int64", statistics,
       R"({"rides":9223372036854775808,"timeSummary":1,)" + distance + "}", false},
      {"true for a float", statistics, R"({"rides":1,"timeSummary":true,)" + distance + "}", false},
      {"missing member", statistics, R"({"rides":1,)" + distance + "}", false},
      {"null for a text", widgetData, R"({"routeManagerState":0,"distance":null,"timeSummary":""})",
       false},
      {"state 3", widgetData, R"({"routeManagerState":3,"distance":"","timeSummary":""})", false},
      {"rawValue 2", quickStart, R"({"rawValue":2,"associatedValue":)" + kStatistics + "}", false},
      {"tracking record as statistics", quickStart,
       R"({"rawValue":0,"associatedValue":)" + kTracking + "}", false},
      {"image that is not a URL", trip,
       R"({"name":"a","timeSummary":"00:00:01",)" + distance +
           R"(,"imageURL":"not a url","graphData":{"speedUnits":"km/h","points":[]}})",
       false},
      {"not JSON", statistics, "{rides: 1", false},
      {"empty", trip, "", false},
      {"extra member", statistics, R"({"rides":1,"timeSummary":1,"colour":"red",)" + distance + "}",
       true},
      {"307 for a float", statistics, R"({"rides":1,"timeSummary":307,)" + distance + "}", true},
      {"307.0 for a float", statistics, R"({"rides":1,"timeSummary":307.0,)" + distance + "}",
       true},
      {"escaped slashes", trip,
       R"({"name":"a","timeSummary":"00:00:01",)" + distance +
           R"(,"imageURL":"file:\/\/\/p\/1.png","graphData":{"speedUnits":"km/h","points":[]}})",
       true},
      {"members in another order", widgetData,
       R"({"timeSummary":"","distance":"","routeManagerState":1})", true},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.decodes(row.text), row.expected) << row.name;
  }
  // The raw string passes each backslash on to the parser, where a backslash before a slash is
  // JSON's optional escape. Decoding has to undo it, so the URL ends up with plain slashes.
  const std::optional<Trip> escaped = decodePayload<Trip>(
      R"({"name":"a","timeSummary":"0",)" + distance +
      R"(,"imageURL":"file:\/\/\/p\/1.png","graphData":{"speedUnits":"","points":[]}})");
  ASSERT_TRUE(escaped);
  EXPECT_EQ(escaped->imageURL, "file:///p/1.png");
}

// JSON has no form for NaN or infinity, so one such number makes the whole payload fail instead of
// being written as null or zero.
TEST(WidgetPayloadCodingTest, NonFiniteNumbersCannotBeWritten) {
  WidgetStatisticsData statistics;
  statistics.timeSummary = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(encodePayload(statistics));
  Trip trip;
  // x is finite and only y is infinite, so the refusal has to carry up from a single point through
  // the curve and the trip.
  trip.graphData.points.push_back({1, std::numeric_limits<double>::infinity()});
  EXPECT_FALSE(encodePayload(LastTripPayload{trip}));
}

TEST(WidgetPayloadCodingTest, ASpeedCurveIsReadUpToTheAppsCap) {
  // The app writes at most GraphData::kMaxPoints; a foreign writer may fill the shared suite, up
  // to the largest file it reads (150,000 points take 3.7 MB).
  for (const std::size_t written : {std::size_t{3}, GraphData::kMaxPoints, std::size_t{150'000}}) {
    SCOPED_TRACE(written);
    std::string text =
        R"({"name":"Long ride","timeSummary":"10:00:00","distance":{"formatted":"9","units":"km"},)"
        R"("graphData":{"speedUnits":"km/h","points":[)";
    for (std::size_t i = 0; i < written; ++i) {
      // Point 91, for example, is x 91.5 and y 1.25. Fractions of .5 and .25 are exact in binary,
      // so the parsed points can be compared exactly. The comma goes before each point except the
      // first.
      text += (i ? ",{\"x\":" : "{\"x\":") + std::to_string(i) +
              ".5,\"y\":" + std::to_string(i % 90) + ".25}";
    }
    text += "]}}";
    ASSERT_LE(text.size(), platform::UserDefaults::kMaxFileBytes);
    const std::optional<Trip> trip = decodePayload<Trip>(text);
    ASSERT_TRUE(trip);
    const auto& points = trip->graphData.points;
    // A curve over the cap is shortened, not refused: 3 points stay 3, and a longer list keeps its
    // first kMaxPoints.
    ASSERT_EQ(points.size(), std::min(written, GraphData::kMaxPoints));
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_EQ(points[i], (GraphPoint{i + 0.5, (i % 90) + 0.25})) << "the first ones, in order";
    }
  }
}

// The providers skip the write and the reload when a new payload equals the stored one, so a
// difference that equality misses would leave a widget showing old values.
TEST(WidgetPayloadEqualityTest, ComparesWhatTheWidgetsShow) {
  const WidgetStatisticsData statistics{3, 60, {"1.0", "km"}};
  const WidgetTrackingData running{true, 60, {"1.0", "km"}, {"0", "km/h"}};
  WidgetTrackingData paused = running;
  paused.isOn = false;
  WidgetStatisticsData inMiles = statistics;
  inMiles.distance.units = "mile";

  EXPECT_NE(QuickStartState::statistics(statistics), QuickStartState::tracking(running));
  EXPECT_NE(QuickStartState::tracking(running), QuickStartState::tracking(paused));
  EXPECT_NE(statistics, inMiles);
  EXPECT_EQ(QuickStartState::defaultValue(),
            QuickStartState::statistics(WidgetStatisticsData{0, 0, {"0.0", "mile"}}));
  // 0 equals -0; canonically equivalent texts are equal.
  EXPECT_EQ((WidgetStatisticsData{0, -0.0, {"0.0", "mile"}}), WidgetStatisticsData::defaultValue());
  // One text has the single code point U+00E9, the other an e followed by the combining accent
  // U+0301. Their bytes differ, so this passes only when texts are compared by canonical
  // equivalence.
  EXPECT_EQ((WidgetData{RouteManagerState::recording, "Caf\u00e9", ""}),
            (WidgetData{RouteManagerState::recording, "Cafe\u0301", ""}));
  EXPECT_NE((WidgetData{RouteManagerState::recording, "a", ""}),
            (WidgetData{RouteManagerState::suspended, "a", ""}));

  Trip trip{"Ride", "00:01:00", {"1.0", "km"}, std::nullopt, {"km/h", {{0, 0}, {1, 20}}}};
  Trip withImage = trip;
  withImage.imageURL = "file:///p/1.png";
  Trip renamed = trip;
  renamed.name = "Evening";
  Trip otherCurve = trip;
  // Only the last point's y moves, from 20 to 21, so a comparison by length or first point alone
  // would miss it.
  otherCurve.graphData.points.back().y = 21;
  EXPECT_NE(trip, withImage);
  EXPECT_NE(trip, renamed);
  EXPECT_NE(trip, otherCurve);
  EXPECT_EQ(trip, Trip(trip));
}

}  // namespace
}  // namespace korvane
