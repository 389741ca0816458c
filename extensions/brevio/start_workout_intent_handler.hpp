#pragma once

// StartWorkoutIntentHandler: answers every start-workout intent with "continue in the app" and a
// user activity of the intent's type, which the app turns into a start of recording. It reads
// nothing of the intent's contents and keeps nothing between requests, so the system may call
// it from any thread.

#include "platform/intents/intent.hpp"
#include "platform/intents/start_workout_intent.hpp"

namespace korvane {

class StartWorkoutIntentHandler final : public platform::intents::IntentHandler,
                                        public platform::intents::StartWorkoutIntentHandling {
 public:
  /// Exactly the start-workout intents.
  bool canHandle(const platform::intents::Intent& intent) const override;
  void handleStartWorkout(
      const platform::intents::Intent& intent,
      std::function<void(platform::intents::StartWorkoutIntentResponse)> completion) override;
};

}  // namespace korvane
