/*
 * Translates watch commands to and from JSON objects. One table serves both directions: name()
 * finds the member for a case, and fromJson() finds the case for a member. Both decode() overloads
 * end in fromJson() and turn its DecodeError into an empty optional.
 */
#include "app/bridge/watch_command_message.hpp"

#include <array>
#include <utility>

#include "platform/watch/watch_frame.hpp"

namespace korvane {

namespace json = platform::json;

namespace {

using WatchCommandCase = WatchCommunicatonMessage::Case;

// The order in which a received object is probed: the first member present decides.
constexpr std::array<std::pair<WatchCommandCase, std::string_view>, 5> kWatchCommandProbeOrder{{
    {WatchCommandCase::startRoute, "startRoute"},
    {WatchCommandCase::pauseRoute, "pauseRoute"},
    {WatchCommandCase::resumeRoute, "resumeRoute"},
    {WatchCommandCase::neededUpdate, "neededUpdate"},
    {WatchCommandCase::stopRoute, "stopRoute"},
}};

}  // namespace

std::string_view WatchCommunicatonMessage::name() const {
  // A new case needs a row in the table: without one, toJson() would write the member "unknown",
  // which fromJson() rejects.
  for (const auto& [kind, member] : kWatchCommandProbeOrder) {
    if (kind == case_) return member;
  }
  return "unknown";
}

json::Json WatchCommunicatonMessage::toJson() const {
  json::Json object = json::Json::object();
  if (case_ == WatchCommandCase::stopRoute) {
    object[std::string(name())] = removeData_;
  } else {
    object[std::string(name())] = "_";
  }
  return object;
}

WatchCommunicatonMessage WatchCommunicatonMessage::fromJson(const json::Json& json) {
  if (!json.is_object()) throw json::DecodeError("a command is an object");
  // Further members are ignored: {"stopRoute":true,"pauseRoute":"_"} becomes pauseRoute, since
  // stopRoute is probed last.
  for (const auto& [kind, member] : kWatchCommandProbeOrder) {
    const auto found = json.find(member);
    if (found == json.end()) continue;
    // A flag of the wrong type throws instead of falling back to false, so {"stopRoute":"_"} never
    // ends a trip.
    if (kind == WatchCommandCase::stopRoute) return stopRoute(json::getBool(*found));
    return WatchCommunicatonMessage(kind);
  }
  throw json::DecodeError("Data doesn't match");
}

std::optional<WatchCommunicatonMessage> WatchCommunicatonMessage::decode(std::string_view data) {
  try {
    return fromJson(json::parse(data));
  } catch (const json::DecodeError&) {
    return std::nullopt;
  }
}

std::optional<WatchCommunicatonMessage> WatchCommunicatonMessage::decode(
    const platform::watch::WatchDictionary& dictionary) {
  const auto json = platform::watch::jsonFromDictionary(dictionary);
  if (!json) return std::nullopt;
  try {
    return fromJson(*json);
  } catch (const json::DecodeError&) {
    return std::nullopt;
  }
}

}  // namespace korvane
