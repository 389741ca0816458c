/*
 * Runs the Nominatim geocoder against an HTTP server on the local machine and checks both sides of
 * the exchange: the request sent, and the placemarks or error made from the reply. geocodeAndWait
 * runs the main loop until the answer is in, so each server must stay alive until it returns.
 * Variants of a sound reply go straight to parseReply without a server, while failures take the
 * full path because status codes and timeouts exist only there.
 */
#include "platform/location/nominatim_geocoder.hpp"

#include <gtest/gtest.h>

#include "platform/foundation/testing/task_environment.hpp"
#include "tests/platform/location/location_test_support.hpp"
#include "tests/support/loopback_http_server.hpp"

namespace platform {
namespace {

using korvane::testing_support::LoopbackHttpServer;
using location_tests::geocodeAndWait;
using location_tests::GeocodeAnswer;

class NominatimGeocoderTest : public ::testing::Test {
 protected:
  // Takes the server's address without a final slash and adds one. The timeout can be shortened by
  // tests that wait for it to run out.
  std::shared_ptr<NominatimGeocoder> makeGeocoder(const std::string& server,
                                                  TimeInterval timeout = 5) {
    return NominatimGeocoder::create(
        NominatimGeocoder::Options{server + "/", "Korvane-test/1.0", "de-CH", timeout, 0});
  }

  testing::TaskEnvironment environment;
};

TEST_F(NominatimGeocoderTest, AsksInTheNominatimFormAndReadsTheAddress) {
  LoopbackHttpServer server([](const LoopbackHttpServer::Request&) {
    return LoopbackHttpServer::Reply{200,
                                     {{"Content-Type", "application/json"}},
                                     R"({"place_id": 1, "display_name": "x",
                                         "address": {"road": "Bahnhofstrasse",
                                                     "city": "Zürich", "country": "Schweiz"}})"};
  });
  const auto geocoder = makeGeocoder(server.baseURL());
  const GeocodeAnswer answer = geocodeAndWait(*geocoder, {47.3721, 8.5392});
  ASSERT_FALSE(answer.error);
  ASSERT_EQ(answer.placemarks.size(), 1u);
  EXPECT_EQ(answer.placemarks[0].thoroughfare, "Bahnhofstrasse");
  EXPECT_EQ(answer.placemarks[0].locality, "Zürich");
  // The answer is already in, so the request has been recorded; at() would throw if none had been.
  const auto request = server.requests().at(0);
  // Pins the whole query, including the order of its parameters and seven decimals for each
  // coordinate: 47.3721 is sent as 47.3721000.
  EXPECT_EQ(request.target,
            "/reverse?format=jsonv2&lat=47.3721000&lon=8.5392000&zoom=18&addressdetails=1");
  EXPECT_EQ(request.headers.at("user-agent"), "Korvane-test/1.0");
  EXPECT_EQ(request.headers.at("accept-language"), "de-CH");
}

TEST_F(NominatimGeocoderTest, ReadsTheFallbackFieldsAndTheNothingFoundReply) {
  // A nullopt means that the field must be absent from the placemark, which is not the same as an
  // empty text.
  struct Row {
    const char* body;
    std::optional<std::string> thoroughfare;
    std::optional<std::string> locality;
    bool noPlacemark;
  };
  const Row rows[] = {
      // No road: a footway; a village where there is no city or town.
      {R"({"address": {"footway": "Seeweg", "village": "Rüschlikon"}})", "Seeweg", "Rüschlikon",
       false},
      // Nothing about the street at all: a locality alone.
      {R"({"address": {"town": "Uster"}})", std::nullopt, "Uster", false},
      // The server found nothing there.
      {R"({"error": "Unable to geocode"})", std::nullopt, std::nullopt, true},
  };
  for (const Row& row : rows) {
    // Made anew for each row because parseReply writes its result into them, and leftovers from
    // one row could pass for the result of the next.
    std::vector<Placemark> placemarks;
    std::optional<GeocodeError> error;
    NominatimGeocoder::parseReply(row.body, placemarks, error);
    // Holds for the nothing-found reply too: a place without an address is a valid answer with no
    // placemarks, not a failure.
    ASSERT_FALSE(error) << row.body;
    if (row.noPlacemark) {
      EXPECT_TRUE(placemarks.empty()) << row.body;
      // There is no placemark to look at, so the indexing below must be skipped.
      continue;
    }
    ASSERT_EQ(placemarks.size(), 1u) << row.body;
    EXPECT_EQ(placemarks[0].thoroughfare, row.thoroughfare) << row.body;
    EXPECT_EQ(placemarks[0].locality, row.locality) << row.body;
  }
}

TEST_F(NominatimGeocoderTest, ErrorsMalformedRepliesAndTimeoutsCompleteWithAnError) {
  struct Row {
    LoopbackHttpServer::Reply reply;
    const char* why;
  };
  // The first body is well formed and has a road, so only the 503 status can make it fail. In the
  // last row the final true makes the server withhold its reply.
  const Row rows[] = {
      {{503, {}, R"({"address": {"road": "x"}})"}, "an error status"},
      {{200, {}, R"({"address": {"road": "Bahnhofs)"}, "a body cut short"},
      {{200, {}, R"({"address": {"road": 42}})"}, "a number where a text is due"},
      {{200, {}, R"(["address"])"}, "not an object"},
      {{200, {}, ""}, "an empty body"},
      {{200, {}, "", true}, "no reply within the timeout"},
  };
  for (const Row& row : rows) {
    // The handler refers to row instead of copying it, which works because the table outlives the
    // server made in each pass.
    LoopbackHttpServer server([&](const LoopbackHttpServer::Request&) { return row.reply; });
    // The temporary geocoder lives until the end of this statement, and so until the answer has
    // come. The row without a reply lasts for the whole timeout, hence 0.3 in place of the default
    // 5.
    const GeocodeAnswer answer =
        geocodeAndWait(*makeGeocoder(server.baseURL(), 0.3), {47.3721, 8.5392});
    EXPECT_TRUE(answer.error) << row.why;
    EXPECT_TRUE(answer.placemarks.empty()) << row.why;
  }
}

TEST_F(NominatimGeocoderTest, OnlyHttpServersAreTaken) {
  for (const char* url : {"file:///etc/passwd", "nominatim.example", "ftp://x.example", ""}) {
    // create reports an unusable server by returning null, so callers have to test the pointer
    // before using it.
    EXPECT_FALSE(NominatimGeocoder::create(NominatimGeocoder::Options{url})) << url;
  }
}

}  // namespace
}  // namespace platform
