/*
 * Translates outside requests, which arrive as text, into actions, and actions back into a name or
 * a user activity. A deep link is first split into scheme and host, then matched against the
 * widget scheme and a host table; an activity type is compared directly with two constants. Text
 * that matches nothing gives an empty optional, and no state is kept between calls.
 */
#include "app/core/external_action.hpp"

#include <array>
#include <utility>

namespace korvane {

namespace {

bool isSchemeStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isSchemeChar(char c) {
  return isSchemeStart(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}
char asciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Hosts are not always the names toString gives: the link host "lastTripMap" maps to the action
// printed as "showLastTripMap".
constexpr std::array<std::pair<std::string_view, ExternalAction>, 7> kHosts{{
    {"startRecording", ExternalAction::startRecording},
    {"pauseRecording", ExternalAction::pauseRecording},
    {"resumeRecording", ExternalAction::resumeRecording},
    {"endRecording", ExternalAction::endRecording},
    {"lastTripInfo", ExternalAction::showLastTripInfo},
    {"lastTripMap", ExternalAction::showLastTripMap},
    {"lastTripSpeedGraph", ExternalAction::showLastTripSpeedGraph},
}};

}  // namespace

URLParts urlParts(std::string_view url) {
  URLParts parts;
  const std::size_t colon = url.find(':');
  // A colon was found by the time url[0] is read, so the text is not empty there.
  if (colon == std::string_view::npos || colon == 0 || !isSchemeStart(url[0])) return parts;
  for (std::size_t i = 1; i < colon; ++i) {
    if (!isSchemeChar(url[i])) return parts;
  }
  parts.scheme = url.substr(0, colon);
  std::string_view rest = url.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return parts;
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // The user part goes before the port is looked for, since it may hold a colon itself: "a:b@host"
  // would otherwise be cut to "a".
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  if (const std::size_t port = authority.find(':'); port != std::string_view::npos) {
    authority = authority.substr(0, port);
  }
  if (!authority.empty()) parts.host = authority;
  return parts;
}

bool equalsIgnoringASCIICase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return true;
}

std::optional<ExternalAction> externalAction(std::string_view url) {
  const URLParts parts = urlParts(url);
  if (!parts.scheme || !equalsIgnoringASCIICase(*parts.scheme, kWidgetScheme)) return std::nullopt;
  if (!parts.host) return std::nullopt;
  for (const auto& [host, action] : kHosts) {
    if (*parts.host == host) return action;
  }
  return std::nullopt;
}

std::optional<ExternalAction> externalActionFromActivityType(std::string_view activityType) {
  if (activityType == kStartRecordingActivityType ||
      activityType == kStartWorkoutIntentActivityType) {
    return ExternalAction::startRecording;
  }
  return std::nullopt;
}

std::string_view toString(ExternalAction action) {
  switch (action) {
    case ExternalAction::startRecording:
      return "startRecording";
    case ExternalAction::pauseRecording:
      return "pauseRecording";
    case ExternalAction::resumeRecording:
      return "resumeRecording";
    case ExternalAction::endRecording:
      return "endRecording";
    case ExternalAction::showLastTripInfo:
      return "showLastTripInfo";
    case ExternalAction::showLastTripMap:
      return "showLastTripMap";
    case ExternalAction::showLastTripSpeedGraph:
      return "showLastTripSpeedGraph";
  }
  // Reached only by a value outside the enumeration.
  return "unknown";
}

std::optional<platform::UserActivity> userActivity(ExternalAction action) {
  if (action != ExternalAction::startRecording) return std::nullopt;
  // The activity type used here is one that externalActionFromActivityType maps back to
  // startRecording.
  return platform::UserActivity{.activityType = std::string(kStartRecordingActivityType),
                                .title = "Start Route Tracking",
                                .isEligibleForSearch = true,
                                .isEligibleForPrediction = true,
                                .persistentIdentifier = std::string(kStartRecordingActivityType),
                                .suggestedInvocationPhrase = "Start My Track"};
}

}  // namespace korvane
