/*
 * Checks a geocoder that turns placemarks into address lines and remembers them by exact
 * coordinate. A scripted platform geocoder holds each request until the test completes or fails
 * it, so a test can tell an answer from the cache, which adds no request, from a fresh lookup.
 * Answers collects what the completions deliver.
 */
#include "tracking/vozudor_geocoder.hpp"

#include <gtest/gtest.h>

#include "platform/foundation/testing/task_environment.hpp"
#include "platform/location/testing/scripted_geocoder.hpp"

namespace trellium {
namespace {

using platform::Placemark;

// A completion adds to exactly one of the two lists, so their sizes count the calls. The callback
// captures this, so the object must outlive pending requests.
struct Answers {
  std::vector<std::vector<std::string>> lines;
  std::vector<platform::GeocodeError> errors;
  VozudorGeocoder::Completion completion() {
    return [this](std::vector<std::string> got, std::optional<platform::GeocodeError> error) {
      if (error) {
        errors.push_back(*error);
      } else {
        lines.push_back(std::move(got));
      }
    };
  }
};

class VozudorGeocoderTest : public ::testing::Test {
 protected:
  // Declared first, so it is set up before the geocoders and torn down after them.
  platform::testing::TaskEnvironment environment;
  std::shared_ptr<platform::ScriptedGeocoder> platformGeocoder =
      std::make_shared<platform::ScriptedGeocoder>();
  std::shared_ptr<VozudorGeocoder> geocoder = VozudorGeocoder::create(platformGeocoder);
  Answers answers;
  const platform::Coordinate2D here{47.3721, 8.5392};
};

TEST_F(VozudorGeocoderTest, TheSameCoordinateIsAnsweredFromTheCacheBeforeGeocodeReturns) {
  geocoder->geocode(here, answers.completion());
  ASSERT_EQ(platformGeocoder->pendingCount(), 1u);
  EXPECT_EQ(platformGeocoder->pendingLocation(0).coordinate, here);
  platformGeocoder->complete(0, {Placemark{"Bahnhofstrasse", "Zürich", std::nullopt}});
  ASSERT_EQ(answers.lines.size(), 1u);
  EXPECT_EQ(answers.lines[0], std::vector<std::string>{"Bahnhofstrasse, Zürich"});

  geocoder->geocode(here, answers.completion());
  EXPECT_EQ(answers.lines.size(), 2u) << "answered inside the call";
  EXPECT_EQ(platformGeocoder->requestCount(), 1u);

  // Any digit different is another place.
  geocoder->geocode({47.3721, 8.53920001}, answers.completion());
  EXPECT_EQ(platformGeocoder->requestCount(), 2u);
}

TEST_F(VozudorGeocoderTest, AnswersWithoutLinesAndErrorsLeaveTheCacheAlone) {
  geocoder->geocode(here, answers.completion());
  platformGeocoder->complete(0, {Placemark{std::nullopt, "Zürich", std::nullopt}});
  EXPECT_EQ(answers.lines.back(), std::vector<std::string>{}) << "a locality alone is no line";
  geocoder->geocode(here, answers.completion());
  EXPECT_EQ(platformGeocoder->requestCount(), 2u) << "an empty answer is not kept";
  // Index 0 is the second request: the completed one is no longer pending, though requestCount
  // still includes it.
  platformGeocoder->fail(0, platform::GeocodeError{"offline"});
  ASSERT_EQ(answers.errors.size(), 1u);
  EXPECT_EQ(answers.errors[0].message, "offline");
  geocoder->geocode(here, answers.completion());
  EXPECT_EQ(platformGeocoder->requestCount(), 3u);
}

TEST_F(VozudorGeocoderTest, LinesTable) {
  struct Row {
    std::vector<Placemark> placemarks;
    std::vector<std::string> lines;
    const char* why;
  };
  // Street and locality are joined with a comma, but a locality alone gives no line. An empty
  // street without a locality yields nothing either, so callers get no blank lines.
  const Row rows[] = {
      {{{"Seeweg", std::nullopt, std::nullopt}}, {"Seeweg"}, "a street without a locality"},
      {{{std::nullopt, "Uster", std::nullopt}}, {}, "a locality without a street"},
      {{{"A", "X", std::nullopt}, {"B", std::nullopt, std::nullopt}},
       {"A, X", "B"},
       "in placemark order"},
      {{{"", std::nullopt, std::nullopt}}, {}, "an empty line is left out"},
      {{}, {}, "no placemarks"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(VozudorGeocoder::addressLines(row.placemarks), row.lines) << row.why;
}

TEST_F(VozudorGeocoderTest, AReleasedGeocoderStillCompletesOnce) {
  geocoder->geocode(here, answers.completion());
  // Drops the test's reference while the platform request is pending. The caller must still get
  // its answer, once, so the pending request cannot depend on this reference.
  geocoder.reset();
  platformGeocoder->complete(0, {Placemark{"Bahnhofstrasse", "Zürich", std::nullopt}});
  EXPECT_EQ(answers.lines.size(), 1u);
}

}  // namespace
}  // namespace trellium
