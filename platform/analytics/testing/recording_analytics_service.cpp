/*
 * Keeps analytics calls in memory so that they can be read back afterwards. The setters append to
 * call lists or update current state under one mutex, and the getters return copies taken under
 * the same mutex. Events and property changes are histories, while consent and user properties
 * hold only the latest values.
 */
#include "platform/analytics/testing/recording_analytics_service.hpp"

namespace platform {

void RecordingAnalyticsService::start() {
  std::lock_guard lock(mutex_);  // guards startCount_
  ++startCount_;
}

void RecordingAnalyticsService::setConsent(const AnalyticsConsent& consent) {
  std::lock_guard lock(mutex_);  // guards consent_
  for (const auto& [type, status] : consent) consent_[type] = status;
}

void RecordingAnalyticsService::logEvent(std::string_view name,
                                         const std::optional<AnalyticsParameters>& parameters) {
  std::lock_guard lock(mutex_);  // guards events_
  // Absent parameters stay distinct from an empty map.
  events_.push_back(Event{std::string(name), parameters});
}

void RecordingAnalyticsService::setUserProperty(std::optional<std::string_view> value,
                                                std::string_view name) {
  std::lock_guard lock(mutex_);  // guards the properties
  // The view may not outlive the call, so its text is copied into an owned string.
  std::optional<std::string> copy;
  if (value) copy = std::string(*value);
  propertyChanges_.push_back(PropertyChange{std::string(name), copy});
  if (copy) {
    userProperties_[std::string(name)] = *copy;
  } else {
    // Setting a property to "a" and then to nothing leaves two entries in the history and none in
    // the map. Erasing an unknown name does nothing.
    userProperties_.erase(std::string(name));
  }
}

int RecordingAnalyticsService::startCount() const {
  std::lock_guard lock(mutex_);  // guards startCount_
  return startCount_;
}

AnalyticsConsent RecordingAnalyticsService::consent() const {
  std::lock_guard lock(mutex_);  // guards consent_
  return consent_;
}

// The copy is a snapshot: calls recorded later do not change it.
std::vector<RecordingAnalyticsService::Event> RecordingAnalyticsService::events() const {
  std::lock_guard lock(mutex_);  // guards events_
  return events_;
}

std::vector<RecordingAnalyticsService::PropertyChange> RecordingAnalyticsService::propertyChanges()
    const {
  std::lock_guard lock(mutex_);  // guards propertyChanges_
  return propertyChanges_;
}

std::map<std::string, std::string> RecordingAnalyticsService::userProperties() const {
  std::lock_guard lock(mutex_);  // guards userProperties_
  return userProperties_;
}

// Only the histories are emptied; the start count, consent and current user properties carry on.
void RecordingAnalyticsService::clearCalls() {
  std::lock_guard lock(mutex_);  // guards the call lists
  events_.clear();
  propertyChanges_.clear();
}

}  // namespace platform
