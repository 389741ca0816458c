#pragma once

// AppIntentRegistry: the app's intents by name, as the system finds them when a request names
// one (the request socket's app-intent kind, the host's --app-intent). Filled at start-up, then
// only read: no lock, so it is filled before any request can read it.

#include <map>
#include <string>
#include <vector>

#include "platform/foundation/result.hpp"
#include "platform/intents/app_intent.hpp"

namespace platform::intents {

class AppIntentRegistry {
 public:
  /// Registers `factory` under `name`; false (and nothing changed) when the name is taken or the
  /// factory is empty.
  bool add(std::string name, AppIntentFactory factory);

  /// Makes the intent of that name and performs it: its result, or why there is none (no intent
  /// of that name, or a factory that made nothing).
  Result<IntentResult, std::string> perform(const std::string& name) const;

  /// The registered names, in order.
  std::vector<std::string> names() const;

 private:
  std::map<std::string, AppIntentFactory> factories_;
};

}  // namespace platform::intents
