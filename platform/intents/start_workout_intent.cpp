/*
 * Turns the start-workout answer into JSON text and back, as the two ends of one wire format. The
 * code travels as its number, while the names from codeName stay out of the JSON.
 */
#include "platform/intents/start_workout_intent.hpp"

#include "platform/foundation/json.hpp"

namespace platform::intents {

std::string_view codeName(StartWorkoutIntentResponseCode code) {
  switch (code) {
    case StartWorkoutIntentResponseCode::unspecified:
      return "unspecified";
    case StartWorkoutIntentResponseCode::ready:
      return "ready";
    case StartWorkoutIntentResponseCode::continueInApp:
      return "continueInApp";
    case StartWorkoutIntentResponseCode::failure:
      return "failure";
    case StartWorkoutIntentResponseCode::failureRequiringAppLaunch:
      return "failureRequiringAppLaunch";
  }
  // Reached only by a value cast from a number that no enumerator has.
  return "unspecified";
}

std::string StartWorkoutIntentResponse::toJsonText() const {
  json::Json object = {{"code", static_cast<int>(code)}};
  if (userActivity) object["userActivity"] = {{"activityType", userActivity->activityType}};
  return json::dump(object);
}

StartWorkoutIntentResponse StartWorkoutIntentResponse::fromJsonText(std::string_view text) {
  const json::Json object = json::parse(text);
  const auto code = json::getInt64(object, "code");
  // Tested before the cast, so a decoded response holds only named codes: 4 passes, 5 and -1
  // throw.
  if (code < 0 ||
      code > static_cast<int>(StartWorkoutIntentResponseCode::failureRequiringAppLaunch)) {
    throw json::DecodeError("unknown start-workout response code " + std::to_string(code));
  }
  StartWorkoutIntentResponse response{static_cast<StartWorkoutIntentResponseCode>(code), {}};
  if (const json::Json* activity = json::optionalMember(object, "userActivity")) {
    // The optional must hold an activity before its type can be assigned through it.
    response.userActivity = UserActivity{};
    response.userActivity->activityType = json::getString(*activity, "activityType");
  }
  return response;
}

}  // namespace platform::intents
