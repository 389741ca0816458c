// The watch's commands: one table of received objects and what they decode to, through every
// way a command arrives (message data, and a dictionary as message, user info or context).

#include "app/bridge/watch_command_message.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "platform/watch/watch_frame.hpp"

namespace korvane {
namespace {

namespace json = platform::json;

// Each row goes through decode, which reports failure as an empty optional. The same object goes
// through fromJson at the end, where failure is an exception instead.
TEST(WatchCommandMessageTest, DecodingProbesTheMembersInOrder) {
  struct Row {
    const char* json;
    std::optional<WatchCommunicatonMessage> expected;
  };
  // The two-member rows pin the precedence: startRoute wins although pauseRoute is written first,
  // resumeRoute beats neededUpdate, and neededUpdate beats a malformed stopRoute. For these
  // commands the member's presence is enough, so null and 7 both count. stopRoute carries a flag,
  // so it needs a real boolean, and 1 or "x" gives no command.
  const Row rows[] = {
      {R"({"startRoute":"_"})", WatchCommunicatonMessage::startRoute()},
      {R"({"pauseRoute":"_","startRoute":"_"})", WatchCommunicatonMessage::startRoute()},
      {R"({"startRoute":null})", WatchCommunicatonMessage::startRoute()},
      {R"({"resumeRoute":7,"neededUpdate":"_"})", WatchCommunicatonMessage::resumeRoute()},
      {R"({"neededUpdate":"_","stopRoute":"x"})", WatchCommunicatonMessage::neededUpdate()},
      {R"({"stopRoute":false})", WatchCommunicatonMessage::stopRoute(false)},
      {R"({"stopRoute":true})", WatchCommunicatonMessage::stopRoute(true)},
      {R"({"stopRoute":1})", std::nullopt},
      {R"({"stopRoute":"x"})", std::nullopt},
      {R"({})", std::nullopt},
      {R"({"startRecording":"_"})", std::nullopt},
      {R"(["startRoute"])", std::nullopt},
      {"startRoute", std::nullopt},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(WatchCommunicatonMessage::decode(std::string_view(row.json)), row.expected)
        << row.json;
  }
  // The ADD_FAILURE is needed because a call that returned normally would otherwise skip the catch
  // and let the test pass.
  try {
    WatchCommunicatonMessage::fromJson(json::parse(R"({"other":1})"));
    ADD_FAILURE() << "an object without a command decoded";
  } catch (const json::DecodeError& error) {
    EXPECT_STREQ(error.what(), "Data doesn't match");
  }
}

TEST(WatchCommandMessageTest, ADictionaryDecodesAsItsJsonDoes) {
  // Both decoders are compared with each other, so the expected commands stay in the table above.
  // The last text holds no command, and there both sides have to come out empty.
  for (const char* text : {R"({"stopRoute":false})", R"({"pauseRoute":"_","other":[1,2]})",
                           R"({"neededUpdate":"_"})", R"({"unknown":true})"}) {
    const auto dictionary = platform::watch::dictionaryFromJson(json::parse(text));
    ASSERT_TRUE(dictionary) << text;
    EXPECT_EQ(WatchCommunicatonMessage::decode(*dictionary),
              WatchCommunicatonMessage::decode(std::string_view(text)))
        << text;
  }
  // A dictionary can carry raw bytes, for which JSON has no kind. startRoute accepts null as its
  // value, yet a bytes value makes the whole dictionary undecodable.
  EXPECT_FALSE(WatchCommunicatonMessage::decode(
      platform::watch::WatchDictionary{{"startRoute", platform::Data{1}}}));
}

TEST(WatchCommandMessageTest, EachCommandWritesItsOneMember) {
  EXPECT_EQ(WatchCommunicatonMessage::startRoute().toJson(), json::parse(R"({"startRoute":"_"})"));
  EXPECT_EQ(WatchCommunicatonMessage::neededUpdate().toJson(),
            json::parse(R"({"neededUpdate":"_"})"));
  EXPECT_EQ(WatchCommunicatonMessage::stopRoute(true).toJson(),
            json::parse(R"({"stopRoute":true})"));
  // The round trip includes stopRoute(false), so a writer that left out a false flag would be
  // caught here.
  for (const auto& command :
       {WatchCommunicatonMessage::neededUpdate(), WatchCommunicatonMessage::startRoute(),
        WatchCommunicatonMessage::pauseRoute(), WatchCommunicatonMessage::resumeRoute(),
        WatchCommunicatonMessage::stopRoute(false)}) {
    EXPECT_EQ(WatchCommunicatonMessage::fromJson(command.toJson()), command) << command.name();
  }
}

}  // namespace
}  // namespace korvane
