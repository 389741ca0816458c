/*
 * Writes a workout response as JSON text and reads it back, then checks that malformed answers
 * raise DecodeError. An answer is a numeric code with an optional activity, of which only the type
 * is carried.
 */
#include "platform/intents/start_workout_intent.hpp"

#include <gtest/gtest.h>

#include "platform/foundation/json.hpp"

namespace platform::intents {
namespace {

TEST(StartWorkoutIntentResponseTest, TheAnswerCrossesAsOneJsonObject) {
  UserActivity activity;
  activity.activityType = "INStartWorkoutIntent";
  activity.title = "stays home";  // only the type crosses
  const StartWorkoutIntentResponse response{StartWorkoutIntentResponseCode::continueInApp,
                                            activity};
  // The exact text is compared, so key order and the lack of spaces count too.
  EXPECT_EQ(response.toJsonText(),
            R"({"code":2,"userActivity":{"activityType":"INStartWorkoutIntent"}})");
  const auto back = StartWorkoutIntentResponse::fromJsonText(response.toJsonText());
  EXPECT_EQ(back.code, StartWorkoutIntentResponseCode::continueInApp);
  ASSERT_TRUE(back.userActivity);
  EXPECT_EQ(back.userActivity->activityType, "INStartWorkoutIntent");
  EXPECT_EQ(back.userActivity->title, "");

  const StartWorkoutIntentResponse failed{StartWorkoutIntentResponseCode::failure, {}};
  EXPECT_EQ(failed.toJsonText(), R"({"code":3})");
  // A response without an activity omits the key, and reading it back leaves the activity unset.
  EXPECT_FALSE(StartWorkoutIntentResponse::fromJsonText(failed.toJsonText()).userActivity);
  EXPECT_EQ(codeName(StartWorkoutIntentResponseCode::failureRequiringAppLaunch),
            "failureRequiringAppLaunch");
}

TEST(StartWorkoutIntentResponseTest, AnswersThatAreNotOneAreRefused) {
  // The rows cover codes out of range on both sides, a code of the wrong kind, a missing code and
  // an activity type that is not text.
  for (const char* text :
       {"", "[2]", R"({"code":5})", R"({"code":-1})", R"({"code":"2"})", R"({"code":2.5})",
        R"({"userActivity":{}})", R"({"code":2,"userActivity":{"activityType":7}})"}) {
    EXPECT_THROW(StartWorkoutIntentResponse::fromJsonText(text), json::DecodeError) << text;
  }
}

}  // namespace
}  // namespace platform::intents
