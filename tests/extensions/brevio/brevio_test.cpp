/*
 * Checks which intents the Brevio principal offers a handler for and what that handler answers.
 * The tests put an intent to the principal, either through ask(), which also runs the handler, or
 * directly when no handler is expected.
 */
#include "extensions/brevio/brevio.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/foundation/json.hpp"
#include "platform/intents/start_workout_intent.hpp"

namespace korvane {
namespace {

using platform::intents::Intent;
using platform::intents::StartWorkoutIntentHandling;
using platform::intents::StartWorkoutIntentResponse;
using platform::intents::StartWorkoutIntentResponseCode;

/// The principal's handler for `intent` answers it: its response, or nothing when it has none.
std::optional<StartWorkoutIntentResponse> ask(Brevio& principal, const Intent& intent) {
  auto* handler =
      dynamic_cast<StartWorkoutIntentHandling*>(principal.handlerForIntent(intent).get());
  // The cast gives null both when there is no handler and when the handler does not take
  // start-workout intents.
  if (handler == nullptr) return std::nullopt;
  std::optional<StartWorkoutIntentResponse> answer;
  int answers = 0;
  handler->handleStartWorkout(intent, [&](StartWorkoutIntentResponse response) {
    answer = std::move(response);
    ++answers;
  });
  // The handler must answer exactly once and before handleStartWorkout returns; a later answer
  // would leave the count at 0 and reach for locals that are gone.
  EXPECT_EQ(answers, 1);
  return answer;
}

TEST(BrevioTest, EveryStartWorkoutIntentContinuesInTheAppWithItsActivity) {
  Brevio principal;
  // The requests differ in content but share one expected answer, so the content must not affect
  // it.
  const platform::json::Json contents[] = {
      platform::json::Json::object(),
      platform::json::parse(R"({"workoutName":"ride","goalValue":10,"isOpenEnded":true})"),
      platform::json::Json::object(),  // the same request again: nothing is kept between them
  };
  for (const auto& content : contents) {
    const auto answer = ask(principal, {"INStartWorkoutIntent", content});
    ASSERT_TRUE(answer) << content;
    EXPECT_EQ(answer->code, StartWorkoutIntentResponseCode::continueInApp);
    ASSERT_TRUE(answer->userActivity);
    // Comparing whole activities makes any extra field that is filled in fail the test.
    platform::UserActivity expected;
    expected.activityType = "INStartWorkoutIntent";
    EXPECT_EQ(*answer->userActivity, expected) << "the activity carries its type and nothing else";
  }
}

TEST(BrevioTest, AnotherIntentGetsNoHandler) {
  Brevio principal;
  // These near misses, a longer name, another intent, an empty one and a lower-case one, show that
  // the type is matched exactly.
  for (const char* type :
       {"INStartWorkoutIntentX", "INPauseWorkoutIntent", "", "instartworkoutintent"}) {
    EXPECT_EQ(principal.handlerForIntent({type, platform::json::Json::object()}), nullptr) << type;
  }
}

}  // namespace
}  // namespace korvane
