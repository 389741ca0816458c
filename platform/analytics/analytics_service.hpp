#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/clock.hpp"
#include "platform/foundation/json_fwd.hpp"
#include "platform/foundation/sandbox.hpp"

namespace platform {

/// The four consent signals the analytics service honours.
enum class AnalyticsConsentType { analyticsStorage, adStorage, adUserData, adPersonalization };
enum class AnalyticsConsentStatus { granted, denied };
using AnalyticsConsent = std::map<AnalyticsConsentType, AnalyticsConsentStatus>;

/// "analytics_storage", "ad_storage", "ad_user_data", "ad_personalization".
std::string_view consentTypeName(AnalyticsConsentType type);
/// "granted", "denied".
std::string_view consentStatusName(AnalyticsConsentStatus status);

/// Event parameters: text keys to text values.
using AnalyticsParameters = std::map<std::string, std::string>;

/// The analytics and crash-report service as the app sees it. Every operation returns nothing and
/// may be called from any thread; the service applies its own consent defaults, so the app never
/// holds events back.
class IAnalyticsService {
 public:
  virtual ~IAnalyticsService() = default;

  /// Starts the service (once, at launch). What is sent before is kept and delivered then.
  virtual void start() = 0;
  /// Changes the given consent signals; the others keep their state.
  virtual void setConsent(const AnalyticsConsent& consent) = 0;
  /// One event by name; nothing for "no parameters" (not an empty dictionary).
  virtual void logEvent(std::string_view name,
                        const std::optional<AnalyticsParameters>& parameters) = 0;
  /// Sets a user property; nothing clears it.
  virtual void setUserProperty(std::optional<std::string_view> value, std::string_view name) = 0;
};

/// The stand-in for the phone's analytics service: every call becomes one JSON line appended to a
/// file, so a run can be inspected afterwards (jq, grep).
///
/// Line layout (compact JSON, one object a line, "time" in seconds since 2001-01-01 from the
/// injected clock at the moment of the call):
///   {"time":…,"kind":"start"}
///   {"time":…,"kind":"consent","consent":{"analytics_storage":"granted",…}}   (the signals set)
///   {"time":…,"kind":"event","name":"route_start","parameters":{"watch":"off"}}  (no
///        "parameters" member for an event without them)
///   {"time":…,"kind":"user_property","name":"measurement_system","value":"metric"}  (null clears)
///
/// Design note.
///  1. States: created -> started (start()). Lines made before start() are kept in memory in call
///     order and written, after the start line, when start() opens the file; later lines are
///     appended and flushed one by one. A second start() changes nothing.
///  2. A file that cannot be opened or written is reported once through the diagnostics callback;
///     later lines are then dropped (analytics never fails from the caller's side).
///  3. Text that is not valid UTF-8 is written with U+FFFD in place of the bad bytes.
/// Thread-safe: every member takes `mutex_`.
class AnalyticsService final : public IAnalyticsService {
 public:
  using Diagnostics = std::function<void(std::string_view)>;

  /// <data>/Library/Analytics/analytics.jsonl (the folder is made by start()).
  static std::filesystem::path defaultFile(const Sandbox& sandbox);

  /// `clock` must not be null (a null one stops the program). Without diagnostics, problems are
  /// printed to stderr.
  AnalyticsService(std::filesystem::path file, std::shared_ptr<const Clock> clock,
                   Diagnostics diagnostics = {});
  ~AnalyticsService() override;
  AnalyticsService(const AnalyticsService&) = delete;
  AnalyticsService& operator=(const AnalyticsService&) = delete;

  void start() override;
  void setConsent(const AnalyticsConsent& consent) override;
  void logEvent(std::string_view name,
                const std::optional<AnalyticsParameters>& parameters) override;
  void setUserProperty(std::optional<std::string_view> value, std::string_view name) override;

  bool isStarted() const;
  /// The signals set so far (the service's own defaults apply to the others).
  AnalyticsConsent consent() const;
  const std::filesystem::path& file() const { return file_; }

 private:
  json::Json line(std::string_view kind) const;
  void emitLocked(const json::Json& line);
  void writeLocked(const std::string& text);
  void failLocked(const std::string& problem);

  const std::filesystem::path file_;
  const std::shared_ptr<const Clock> clock_;
  const Diagnostics diagnostics_;

  mutable std::mutex mutex_;  // guards every field below
  bool started_ = false;
  bool failed_ = false;               // design note 2
  std::FILE* output_ = nullptr;       // open while started and not failed
  std::vector<std::string> pending_;  // lines made before start()
  AnalyticsConsent consent_;
};

}  // namespace platform
