#pragma once

// The start-workout intent's answer and the protocol of its handler. A handler that answers
// continueInApp hands the system a user activity, which the system passes to the app (bringing
// it forward or launching it).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/user_activity.hpp"
#include "platform/intents/intent.hpp"

namespace platform::intents {

/// The system's codes, with their numeric values.
enum class StartWorkoutIntentResponseCode {
  unspecified = 0,
  ready = 1,
  continueInApp = 2,
  failure = 3,
  failureRequiringAppLaunch = 4,
};

/// "unspecified", "ready", "continueInApp", "failure", "failureRequiringAppLaunch".
std::string_view codeName(StartWorkoutIntentResponseCode code);

/// What the extension process answers the system. On the wire it is one compact JSON object,
/// {"code": n, "userActivity": {"activityType": text}}, without "userActivity" when there is none;
/// the activity's other properties do not cross.
struct StartWorkoutIntentResponse {
  StartWorkoutIntentResponseCode code = StartWorkoutIntentResponseCode::unspecified;
  std::optional<UserActivity> userActivity;

  std::string toJsonText() const;
  /// A code outside 0...4 or a member of the wrong kind does not decode (json::DecodeError).
  static StartWorkoutIntentResponse fromJsonText(std::string_view text);
};

class StartWorkoutIntentHandling {
 public:
  virtual ~StartWorkoutIntentHandling() = default;
  /// Answers a start-workout intent through `completion`, exactly once.
  virtual void handleStartWorkout(const Intent& intent,
                                  std::function<void(StartWorkoutIntentResponse)> completion) = 0;
};

}  // namespace platform::intents
