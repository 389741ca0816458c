/*
 * Tries the handlers in list order and returns the first whose canHandle accepts the intent,
 * sharing its ownership with the caller, or null.
 */
#include "extensions/brevio/brevio.hpp"

#include "extensions/brevio/start_workout_intent_handler.hpp"

namespace korvane {

Brevio::Brevio() : intentHandlers_{std::make_shared<StartWorkoutIntentHandler>()} {}

std::shared_ptr<platform::intents::IntentHandler> Brevio::handlerForIntent(
    const platform::intents::Intent& intent) {
  for (const auto& handler : intentHandlers_) {
    if (handler->canHandle(intent)) return handler;
  }
  return nullptr;
}

}  // namespace korvane
