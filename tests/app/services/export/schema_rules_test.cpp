// The rules of the GPX 1.1 and KML 2.2 schemas that our files could break, held against every
// GPX and KML document these tests make, in several locales and zones: numbers are XML Schema
// decimals (no exponent, no "nan" or "inf"), times are XML Schema date-times, and nothing in the
// GPX namespace stands under "extensions".

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cmath>
#include <limits>
#include <memory>
#include <regex>
#include <sstream>

#include "app/services/export/gpx_export_strategy.hpp"
#include "app/services/export/kml_export_strategy.hpp"
#include "export_test_support.hpp"

namespace korvane {
namespace {

using namespace korvane::testing;
using trellium::PointType;

// Used with regex_match, so the whole value must fit: "-0.5" and "12" pass, while "1e-5", ".5",
// "+1" and an empty string do not.
const std::regex kDecimal(R"(-?[0-9]+(\.[0-9]+)?)");
// Checks the shape only, not the ranges: a month of 13 would pass. The zone may be absent, "Z" or
// an offset such as +05:30.
const std::regex kDateTime(
    R"(-?[0-9]{4,}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\.[0-9]+)?(Z|[+-][0-9]{2}:[0-9]{2})?)");

// libxml2 hands over a string that the caller must free, hence the unique_ptr. Character
// references are already resolved here, so a written &#10; comes back as a real line feed.
std::string text(const xmlNode* node) {
  std::unique_ptr<xmlChar, decltype(xmlFree)> content(xmlNodeGetContent(node), xmlFree);
  return content ? reinterpret_cast<const char*>(content.get()) : "";
}

// The local name without its prefix, so korvane:speed is seen as "speed".
std::string name(const xmlNode* node) {
  return reinterpret_cast<const char*>(node->name);
}

// A missing attribute gives an empty string, which the decimal rule then refuses, so a track point
// without lat or lon counts as a violation.
std::string attribute(const xmlNode* node, const char* key) {
  std::unique_ptr<xmlChar, decltype(xmlFree)> value(
      xmlGetProp(node, reinterpret_cast<const xmlChar*>(key)), xmlFree);
  return value ? reinterpret_cast<const char*>(value.get()) : "";
}

bool inGpxNamespace(const xmlNode* node) {
  return node->ns != nullptr &&
         reinterpret_cast<const char*>(node->ns->href) == GPXExportStrategy::kNamespace;
}

// Every place the document breaks one of the rules, as "element: text".
class RuleCheck {
 public:
  // All checking happens here. The parsed tree is freed when the constructor ends, and the
  // violations stay valid because they are copied strings.
  explicit RuleCheck(const std::string& document) {
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(document.data(), static_cast<int>(document.size()), "export.xml", nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        xmlFreeDoc);
    // Without a tree there is nothing to visit, so a document that does not parse yields this
    // single entry. An empty list therefore also means the document is well-formed.
    if (!doc) {
      violations.push_back("not well-formed");
      return;
    }
    visit(xmlDocGetRootElement(doc.get()));
  }

  std::vector<std::string> violations;

 private:
  void decimal(const std::string& where, const std::string& value) {
    if (!std::regex_match(value, kDecimal)) violations.push_back(where + ": " + value);
  }

  void visit(const xmlNode* node) {
    // Siblings are handled by the loop and children by recursion. A null node, as for an element
    // without children, ends the descent.
    for (; node != nullptr; node = node->next) {
      if (node->type != XML_ELEMENT_NODE) continue;
      const std::string element = name(node);
      if (element == "trkpt") {
        decimal("trkpt lat", attribute(node, "lat"));
        decimal("trkpt lon", attribute(node, "lon"));
      } else if (element == "ele" || element == "speed") {
        decimal(element, text(node));
      } else if (element == "time" && !std::regex_match(text(node), kDateTime)) {
        // A valid time also falls through to the branches after this one, where no other name
        // matches it.
        violations.push_back("time: " + text(node));
      } else if (element == "extensions") {
        for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
          // Looks at direct children only. A child without any namespace is refused too, not just
          // one in the GPX namespace.
          if (child->type == XML_ELEMENT_NODE && (child->ns == nullptr || inGpxNamespace(child))) {
            violations.push_back("extensions: " + name(child) + " in the GPX namespace");
          }
        }
      } else if (element == "coordinates") {
        // Tuples are separated by white space and their numbers by commas. Empty coordinates give
        // no tuple and so no violation, which the trip without points relies on.
        std::stringstream tuples(text(node));
        for (std::string tuple; tuples >> tuple;) {
          std::stringstream numbers(tuple);
          int count = 0;
          for (std::string number; std::getline(numbers, number, ','); ++count) {
            decimal("coordinates", number);
          }
          // Longitude and latitude are required and the height is optional: "2.0,1.0" counts 2 and
          // "2.0,1.0,3.0" counts 3.
          if (count < 2 || count > 3) violations.push_back("coordinates tuple: " + tuple);
        }
      }
      // Runs for every element, including those with a branch above, so a speed inside extensions
      // is checked as well.
      visit(node->children);
    }
  }
};

// Trips whose values tempt a writer into exponents or non-numbers: near the equator and the
// prime meridian, tiny and huge heights and speeds, and corrupt points.
std::vector<trellium::RoutePtr> temptingTrips() {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  // Other tests pick trips by position, 2 for "Equator" and 3 for "Corrupt", so new trips belong
  // at the end.
  return {
      pausedTrip(),
      pausedTrip("Return\rhere"),
      makeRoute(kSummerCreation, "Equator",
                {{PointType::moving(), 0, 0.00001, 0.00003, 0.0000001, 0.000002},
                 {PointType::moving(), 1, -0.00004, -3e-10, -0.0, 1e20},
                 {PointType::stopping(), 2, 5e-324, 18014398509481988.0, 1e-300, 0}}),
      makeRoute(kSummerCreation, "Corrupt",
                {{PointType::moving(), 0, nan, 1, 2, 3},
                 {PointType::moving(), 1, 1, -inf, 2, 3},
                 {PointType::moving(), 2, 1, 2, inf, nan},
                 {PointType::moving(), nan, 1, 2, 3, 4},
                 {PointType::moving(), 4, 1, 2, 3, 4}}),
      makeRoute(kSummerCreation, "", {}),
  };
}

TEST(SchemaRulesTest, EveryGpxAndKmlKeepsTheSchemaRules) {
  struct Place {
    const char* locale;
    const char* zone;
  };
  // German writes a decimal comma and Arabic may use digits of its own; kDecimal refuses both. St.
  // John's and Kolkata have offsets that are not whole hours, and UTC has none.
  const Place places[] = {{"en_US", "Europe/Berlin"},
                          {"de_DE", "America/St_Johns"},
                          {"ar_EG", "Asia/Kolkata"},
                          {"ja_JP", "UTC"}};
  for (const Place& place : places) {
    const platform::Locale locale(place.locale);
    const platform::TimeZone zone(place.zone);
    for (const trellium::RoutePtr& route : temptingTrips()) {
      SCOPED_TRACE(std::string(place.locale) + " " + place.zone + " " + route->name());
      const std::string gpx = GPXExportStrategy(zone).content(*route);
      const std::string kml = KMLExportStrategy(locale, zone).content(*route);
      // Comparing with an empty list, rather than asking whether it is empty, makes a failure
      // print the broken rules.
      EXPECT_EQ(RuleCheck(gpx).violations, std::vector<std::string>{}) << gpx;
      EXPECT_EQ(RuleCheck(kml).violations, std::vector<std::string>{}) << kml;
      for (const std::string& document : {gpx, kml}) {
        // Searches the whole document, so it also covers elements that RuleCheck does not inspect.
        // A trip name that contains "nan" or "inf" in lower case would fail here too.
        EXPECT_EQ(document.find("nan"), std::string::npos);
        EXPECT_EQ(document.find("inf"), std::string::npos);
      }
    }
  }
}

TEST(SchemaRulesTest, ACorruptPointLosesOnlyWhatIsNotFinite) {
  const trellium::RoutePtr route = temptingTrips()[3];
  const std::string gpx = GPXExportStrategy(kBerlin).content(*route);
  // The two points without a finite position are left out; the others keep what is finite.
  EXPECT_EQ(RuleCheck(gpx).violations, std::vector<std::string>{});
  std::size_t points = 0;
  // The trailing space limits the match to opening tags with attributes, and at + 1 moves the
  // search past the match just counted.
  for (std::size_t at = gpx.find("<trkpt "); at != std::string::npos;
       at = gpx.find("<trkpt ", at + 1)) {
    ++points;
  }
  EXPECT_EQ(points, 3u);
  // This is the third point, whose height is infinite: no ele element is written, so the time
  // follows the opening tag directly.
  EXPECT_NE(gpx.find("<trkpt lat=\"1.0\" lon=\"2.0\">\n\t\t\t\t<time>"), std::string::npos) << gpx;
  const std::string kml = KMLExportStrategy(kEnglish, kBerlin).content(*route);
  // KML puts the longitude first. The first tuple lacks the infinite height. The point with no
  // valid time keeps its place, as coordinates carry no time.
  EXPECT_NE(kml.find("<coordinates>2.0,1.0&#10;2.0,1.0,3.0&#10;2.0,1.0,3.0</coordinates>"),
            std::string::npos)
      << kml;
}

TEST(SchemaRulesTest, TinyAndHugeNumbersKeepTheirDigitsWithoutAnExponent) {
  const std::string gpx = GPXExportStrategy(kBerlin).content(*temptingTrips()[2]);
  // The usual short form of this latitude is 1e-05, which the decimal rule would refuse.
  EXPECT_NE(gpx.find("<trkpt lat=\"0.00001\" lon=\"0.00003\">"), std::string::npos) << gpx;
  EXPECT_NE(gpx.find("<ele>0.0000001</ele>"), std::string::npos);
  EXPECT_NE(gpx.find("<korvane:speed>100000000000000000000.0</korvane:speed>"), std::string::npos);
  // This is 2^54 + 4, where neighbouring doubles lie 4 apart, so a writer that rounds to fewer
  // digits would show a different number.
  EXPECT_NE(gpx.find("lon=\"18014398509481988.0\""), std::string::npos);
}

}  // namespace
}  // namespace korvane
