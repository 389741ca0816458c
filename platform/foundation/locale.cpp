#include "platform/foundation/locale.hpp"

#include <unicode/ulocdata.h>

#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

EnvironmentOverride& currentOverride() {
  static EnvironmentOverride slot;
  return slot;
}

// "de_DE.UTF-8@euro" -> "de_DE@euro"; "C" / "POSIX" / "" -> "en_US_POSIX".
std::string normalizedIdentifier(std::string identifier) {
  const auto dot = identifier.find('.');
  if (dot != std::string::npos) {
    const auto at = identifier.find('@', dot);
    identifier.erase(dot, at == std::string::npos ? std::string::npos : at - dot);
  }
  if (identifier.empty() || identifier == "C" || identifier == "POSIX") return "en_US_POSIX";
  return identifier;
}

}  // namespace

std::optional<std::string> EnvironmentOverride::get() const {
  std::lock_guard lock(mutex_);  // guards value_
  return value_;
}

void EnvironmentOverride::set(std::optional<std::string> value) {
  std::lock_guard lock(mutex_);  // guards value_
  value_ = std::move(value);
}

Locale::Locale(std::string identifier) : identifier_(normalizedIdentifier(std::move(identifier))) {}

Locale Locale::current() {
  if (std::optional<std::string> pinned = currentOverride().get()) return Locale(*pinned);
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return Locale(value);
  }
  return Locale("en_US_POSIX");
}

void Locale::setCurrentOverride(std::optional<std::string> identifier) {
  currentOverride().set(std::move(identifier));
}

bool Locale::usesMetricSystem() const {
  UErrorCode status = U_ZERO_ERROR;
  const UMeasurementSystem system = ulocdata_getMeasurementSystem(identifier_.c_str(), &status);
  // An unknown locale falls back to the root data (metric), which is also the right guess.
  return U_FAILURE(status) || system != UMS_US;
}

}  // namespace platform
