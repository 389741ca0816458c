#pragma once

// Intents the voice assistant sends to an intents extension: a request of a known type ("start a
// workout") with the contents the user said. The extension's principal (INExtension) picks the
// handler that answers an intent; each handler says which intents it takes.

#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/json.hpp"

namespace platform::intents {

/// The type name of the start-workout intent, also the activity type it continues in the app.
inline constexpr std::string_view kStartWorkoutIntentTypeName = "INStartWorkoutIntent";

struct Intent {
  std::string typeName;
  json::Json contents;  // a JSON object: what the user said (workout name, goal, ...)
};

/// One kind of handler an extension offers.
class IntentHandler {
 public:
  virtual ~IntentHandler() = default;
  virtual bool canHandle(const Intent& intent) const = 0;
};

/// An intents extension's principal: the system asks it for the handler of each intent.
class INExtension {
 public:
  virtual ~INExtension() = default;
  /// The handler that answers `intent`; none when the extension does not take it.
  virtual std::shared_ptr<IntentHandler> handlerForIntent(const Intent& intent) = 0;
};

}  // namespace platform::intents
