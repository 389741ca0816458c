/*
 * Maps names to factories and calls the factory anew for each request; the intent made lives only
 * until its result is returned.
 */
#include "platform/intents/app_intent_registry.hpp"

namespace platform::intents {

bool AppIntentRegistry::add(std::string name, AppIntentFactory factory) {
  if (!factory) return false;
  // emplace leaves an existing entry as it was and reports false, so the first registration of a
  // name wins.
  return factories_.emplace(std::move(name), std::move(factory)).second;
}

Result<IntentResult, std::string> AppIntentRegistry::perform(const std::string& name) const {
  const auto found = factories_.find(name);
  if (found == factories_.end()) return Failure{"no app intent named \"" + name + "\""};
  const std::unique_ptr<AppIntent> intent = found->second();
  if (!intent) return Failure{"the app intent \"" + name + "\" could not be made"};
  return intent->perform();
}

std::vector<std::string> AppIntentRegistry::names() const {
  std::vector<std::string> names;
  for (const auto& entry : factories_) names.push_back(entry.first);
  return names;
}

}  // namespace platform::intents
