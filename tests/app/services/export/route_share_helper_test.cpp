/*
 * Checks the subject and text offered when a trip is shared: the creation date, the distance in
 * the chosen unit and the time taken. The settings object stays shared with the units provider, so
 * a test changes its unit and the same helper must follow on the next call.
 */
#include "app/services/export/route_share_helper.hpp"

#include <gtest/gtest.h>

#include "export_test_support.hpp"

namespace korvane {
namespace {

using namespace korvane::testing;

TEST(RouteShareHelperTest, SubjectAndTextOfATrip) {
  // The override is static state that outlives the test, so the last line clears it again.
  platform::Locale::setCurrentOverride("en_US");
  auto settings = std::make_shared<FixedUnitsSettings>();
  const RouteShareHelper helper(
      std::make_shared<trellium::UnitsProvider>(settings, kEnglish, unitTitles()),
      platform::DateFormatter("MMM dd, yyyy", kEnglish, kBerlin));

  const trellium::RoutePtr route = pausedTrip("Tom & Jerry");
  // 3725 s is 1 × 3600 + 2 × 60 + 5, which the text shows as 1h02m05s: minutes and seconds are
  // padded to two digits, hours are not.
  route->timeInfo()->allTime = 3725;
  const auto content = helper.shareContent(*route);
  // The ampersand stays as it is, since the subject is plain text and not XML.
  EXPECT_EQ(content.subject, "Korvane - Tom & Jerry");
  EXPECT_EQ(content.text,
            "On Jul 13, 2023 I rode 0.0km in 1h02m05s using Korvane #korvane\nhttps://korvane.app");

  // An empty name and a trip of no distance and no time still give every part.
  settings->units = trellium::Units::miles;
  const trellium::RoutePtr empty = makeRoute(kSummerCreation, "", {});
  const auto emptyContent = helper.shareContent(*empty);
  EXPECT_EQ(emptyContent.subject, "Korvane - ");
  EXPECT_EQ(emptyContent.text,
            "On Jul 13, 2023 I rode 0.0mi in 0h00m00s using Korvane #korvane\nhttps://korvane.app");
  platform::Locale::setCurrentOverride(std::nullopt);
}

TEST(RouteShareHelperTest, DistanceFollowsTheUnitSetting) {
  auto settings = std::make_shared<FixedUnitsSettings>();
  const RouteShareHelper helper(
      std::make_shared<trellium::UnitsProvider>(settings, kEnglish, unitTitles()),
      platform::DateFormatter("MMM dd, yyyy", kEnglish, kBerlin));
  // The trip has no points; its distance is the first number of the additional info, 12399.9
  // metres.
  const auto route = std::make_shared<trellium::Route>(
      std::make_shared<trellium::LocationPointCalculator>(),
      trellium::RouteAdditionalInfo(12399.9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
      std::make_shared<trellium::RouteTimeInfo>(), std::vector<trellium::LocationPointPtr>{},
      kSummerCreation, platform::DateFormatter("MMM dd, yyyy", kEnglish, kBerlin));
  // 12.3999 km appears as 12.3, so the figure is cut after one decimal; rounding would give 12.4.
  EXPECT_NE(helper.shareContent(*route).text.find(" I rode 12.3km in "), std::string::npos);
  settings->units = trellium::Units::si;
  EXPECT_NE(helper.shareContent(*route).text.find(" I rode 12,399.9m in "), std::string::npos);
}

}  // namespace
}  // namespace korvane
