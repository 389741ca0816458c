/*
 * Recognises an intent by its type name and replies with an activity that carries the same name,
 * so matching and reply rest on one constant.
 */
#include "extensions/brevio/start_workout_intent_handler.hpp"

#include <string>

#include "platform/foundation/user_activity.hpp"

namespace korvane {

using platform::intents::kStartWorkoutIntentTypeName;

bool StartWorkoutIntentHandler::canHandle(const platform::intents::Intent& intent) const {
  return intent.typeName == kStartWorkoutIntentTypeName;
}

void StartWorkoutIntentHandler::handleStartWorkout(
    const platform::intents::Intent&,
    std::function<void(platform::intents::StartWorkoutIntentResponse)> completion) {
  platform::UserActivity activity;
  activity.activityType = std::string(kStartWorkoutIntentTypeName);
  // The completion runs synchronously, before this method returns.
  completion(
      {platform::intents::StartWorkoutIntentResponseCode::continueInApp, std::move(activity)});
}

}  // namespace korvane
