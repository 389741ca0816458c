/*
 * Turns analytics calls into JSON lines in an append-only file. Each public call builds an entry
 * with line() and passes it to emitLocked(), which encodes it and either holds it until start() or
 * sends it to writeLocked(). Any open or write failure ends in failLocked(), which closes the
 * output for good. The methods ending in "Locked" expect the caller to hold `mutex_`.
 */
#include "platform/analytics/analytics_service.hpp"

#include <cerrno>
#include <iostream>
#include <utility>

#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/json.hpp"

namespace platform {

std::string_view consentTypeName(AnalyticsConsentType type) {
  switch (type) {
    case AnalyticsConsentType::analyticsStorage:
      return "analytics_storage";
    case AnalyticsConsentType::adStorage:
      return "ad_storage";
    case AnalyticsConsentType::adUserData:
      return "ad_user_data";
    case AnalyticsConsentType::adPersonalization:
      return "ad_personalization";
  }
  // Reached only by a value outside the enumerators, for instance one made by a cast.
  return "unknown";
}

std::string_view consentStatusName(AnalyticsConsentStatus status) {
  return status == AnalyticsConsentStatus::granted ? "granted" : "denied";
}

std::filesystem::path AnalyticsService::defaultFile(const Sandbox& sandbox) {
  return sandbox.dataDirectory() / "Library" / "Analytics" / "analytics.jsonl";
}

// The file is not touched until start(), so constructing the service creates nothing on disk.
AnalyticsService::AnalyticsService(std::filesystem::path file, std::shared_ptr<const Clock> clock,
                                   Diagnostics diagnostics)
    : file_(std::move(file)), clock_(std::move(clock)), diagnostics_(std::move(diagnostics)) {
  if (!clock_) fatalError("AnalyticsService needs a clock");
}

// Lines still held because start() was never called are discarded here.
AnalyticsService::~AnalyticsService() {
  if (output_ != nullptr) std::fclose(output_);
}

void AnalyticsService::start() {
  std::lock_guard lock(mutex_);  // guards the state and the file
  if (started_) return;
  // Set before the file is opened, so that after a failed open later lines are dropped by
  // writeLocked() instead of piling up in `pending_`.
  started_ = true;
  const auto existing = files::checkRegularFile(file_);  // fopen() would wait for a FIFO's reader
  if (!files::createDirectories(file_.parent_path())) {
    failLocked("cannot create the folder of " + file_.string());
  } else if (!existing.ok() && existing.error().errorNumber != ENOENT) {
    // ENOENT is no obstacle, since fopen() in append mode creates a missing file.
    failLocked("cannot open " + file_.string() + ": " + existing.error().description);
  } else if ((output_ = std::fopen(file_.c_str(), "a")) == nullptr) {
    failLocked("cannot open " + file_.string());
  }
  // The start line comes first in the file though its time is later than that of the held lines:
  // events at 10 and 12 with a start at 15 are written as 15, 10, 12.
  writeLocked(json::dump(line("start")));
  std::vector<std::string> held;
  held.swap(pending_);
  for (const std::string& text : held) writeLocked(text);
}

void AnalyticsService::setConsent(const AnalyticsConsent& consent) {
  json::Json signals = json::Json::object();
  for (const auto& [type, status] : consent) {
    signals[std::string(consentTypeName(type))] = std::string(consentStatusName(status));
  }
  std::lock_guard lock(mutex_);  // guards consent_ and the output
  // Signals merge by type: granting one and later denying another leaves both in `consent_`, while
  // the logged entry lists only those in this call.
  for (const auto& [type, status] : consent) consent_[type] = status;
  json::Json entry = line("consent");
  entry["consent"] = std::move(signals);
  emitLocked(entry);
}

void AnalyticsService::logEvent(std::string_view name,
                                const std::optional<AnalyticsParameters>& parameters) {
  // The entry is stamped before the lock is taken, so waiting for another thread does not shift
  // its time.
  json::Json entry = line("event");
  entry["name"] = std::string(name);
  if (parameters) entry["parameters"] = *parameters;
  std::lock_guard lock(mutex_);  // guards the output
  emitLocked(entry);
}

void AnalyticsService::setUserProperty(std::optional<std::string_view> value,
                                       std::string_view name) {
  json::Json entry = line("user_property");
  entry["name"] = std::string(name);
  // A missing value is written as an explicit null, which keeps a cleared property visible in the
  // file.
  entry["value"] = value ? json::Json(std::string(*value)) : json::Json(nullptr);
  std::lock_guard lock(mutex_);  // guards the output
  emitLocked(entry);
}

bool AnalyticsService::isStarted() const {
  std::lock_guard lock(mutex_);  // guards started_
  return started_;
}

AnalyticsConsent AnalyticsService::consent() const {
  std::lock_guard lock(mutex_);  // guards consent_
  return consent_;
}

json::Json AnalyticsService::line(std::string_view kind) const {
  json::Json entry = json::Json::object();
  entry["time"] = clock_->now().sinceReferenceDate;
  entry["kind"] = std::string(kind);
  return entry;
}

void AnalyticsService::emitLocked(const json::Json& entry) {
  std::string text;
  try {
    // The strict encoder throws on invalid UTF-8. Line breaks inside names are escaped, so an
    // entry never spreads over two lines.
    text = json::dump(entry);
  } catch (const json::EncodeError&) {
    // Names and values come from the user (a trip's name): keep the line, mend the text.
    text = entry.dump(-1, ' ', false, json::Json::error_handler_t::replace);
  }
  if (!started_) {
    pending_.push_back(std::move(text));
    return;
  }
  writeLocked(text);
}

// A null output means the file failed earlier, and the line is dropped silently. Flushing after
// each line lets a full disk show up at the line that hit it.
void AnalyticsService::writeLocked(const std::string& text) {
  if (output_ == nullptr) return;
  if (std::fputs(text.c_str(), output_) == EOF || std::fputc('\n', output_) == EOF ||
      std::fflush(output_) != 0) {
    failLocked("cannot write to " + file_.string());
  }
}

// The output is closed before the `failed_` check, so it is released on every path; the flag only
// limits the report to one.
void AnalyticsService::failLocked(const std::string& problem) {
  if (output_ != nullptr) {
    std::fclose(output_);
    output_ = nullptr;
  }
  if (failed_) return;
  failed_ = true;
  const std::string message = "Analytics: " + problem + "; later lines are dropped";
  if (diagnostics_) {
    // The callback runs with `mutex_` held, so it must not call members of this service that take
    // the lock.
    diagnostics_(message);
  } else {
    std::cerr << message << '\n';
  }
}

}  // namespace platform
