/*
 * Runs httpGet against a loopback server inside the test process, so both the request as it
 * arrived and the response as it was read can be checked. The handler given to the server decides
 * each reply.
 */
#include "platform/foundation/http_client.hpp"

#include <gtest/gtest.h>

#include <future>

#include "tests/support/loopback_http_server.hpp"

namespace platform {
namespace {

using korvane::testing_support::LoopbackHttpServer;

// httpGet refuses the main thread; the tests call it from a worker of their own.
HttpResponse getOffMain(const HttpRequest& request) {
  // The async policy forces a new thread; a deferred task would run in get() on the caller's own.
  // get() waits for the result, so the captured reference stays valid.
  return std::async(std::launch::async, [&] { return httpGet(request); }).get();
}

TEST(HttpClientTest, ReturnsStatusBodyAndLowerCaseHeaders) {
  LoopbackHttpServer server([](const LoopbackHttpServer::Request& request) {
    // Sent as X-Ask but looked up in lower case; the value comes back through X-Echo, proving the
    // header's way in both directions.
    return LoopbackHttpServer::Reply{201, {{"X-Echo", request.headers.at("x-ask")}}, "made"};
  });
  const HttpResponse response =
      getOffMain(HttpRequest{server.baseURL() + "/thing", {{"X-Ask", "please"}}, "ua/1", 5});
  EXPECT_TRUE(response.succeeded());
  EXPECT_EQ(response.status, 201);
  EXPECT_EQ(response.body, "made");
  EXPECT_EQ(response.header("x-echo"), "please");
  EXPECT_EQ(server.requests().at(0).headers.at("user-agent"), "ua/1");
}

TEST(HttpClientTest, OtherSchemesAndTimeoutsAreFailuresWithoutAResponse) {
  const HttpResponse file = getOffMain(HttpRequest{"file:///etc/hostname", {}, "ua", 5});
  EXPECT_FALSE(file.received());
  EXPECT_EQ(file.status, 0);
  EXPECT_TRUE(file.body.empty());

  LoopbackHttpServer silent([](const LoopbackHttpServer::Request&) {
    LoopbackHttpServer::Reply reply;
    reply.hold = true;
    return reply;
  });
  // The server holds its reply, so the 0.2 second timeout ends the request.
  const HttpResponse late = getOffMain(HttpRequest{silent.baseURL(), {}, "ua", 0.2});
  EXPECT_FALSE(late.received());
  EXPECT_TRUE(late.timedOut);
}

TEST(HttpClientTest, ReadsHttpDates) {
  EXPECT_EQ(parseHttpDate("Thu, 01 Jan 1970 00:00:10 GMT"), Date::fromUnixTime(10));
  EXPECT_EQ(parseHttpDate("0"), std::nullopt);
}

}  // namespace
}  // namespace platform
