#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/analytics/analytics_service.hpp"

namespace platform {

/// An analytics service that keeps every call in memory, for tests of the code that reports.
/// Thread-safe: every member takes `mutex_`.
class RecordingAnalyticsService final : public IAnalyticsService {
 public:
  struct Event {
    std::string name;
    std::optional<AnalyticsParameters> parameters;
    bool operator==(const Event&) const = default;
  };
  struct PropertyChange {
    std::string name;
    std::optional<std::string> value;
    bool operator==(const PropertyChange&) const = default;
  };

  void start() override;
  void setConsent(const AnalyticsConsent& consent) override;
  void logEvent(std::string_view name,
                const std::optional<AnalyticsParameters>& parameters) override;
  void setUserProperty(std::optional<std::string_view> value, std::string_view name) override;

  int startCount() const;
  AnalyticsConsent consent() const;
  std::vector<Event> events() const;
  /// Every property change in call order.
  std::vector<PropertyChange> propertyChanges() const;
  /// The current value of each property set so far.
  std::map<std::string, std::string> userProperties() const;
  /// Forgets the events and property changes (not the consent or the properties' values).
  void clearCalls();

 private:
  mutable std::mutex mutex_;  // guards every field below
  int startCount_ = 0;
  AnalyticsConsent consent_;
  std::vector<Event> events_;
  std::vector<PropertyChange> propertyChanges_;
  std::map<std::string, std::string> userProperties_;
};

}  // namespace platform
