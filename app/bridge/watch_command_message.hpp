#pragma once

// WatchCommunicatonMessage: the one command a watch sends, as a JSON object with one member named
// after the command: {"startRoute":"_"} ... {"stopRoute":true} (true: discard the trip). The
// name keeps the watch app's spelling; the wire keeps its member names.

#include <optional>
#include <string_view>

#include "platform/foundation/json.hpp"
#include "platform/watch/watch_connectivity_session.hpp"

namespace korvane {

class WatchCommunicatonMessage {
 public:
  /// In the order of the coding keys.
  enum class Case { neededUpdate, startRoute, pauseRoute, resumeRoute, stopRoute };

  static WatchCommunicatonMessage neededUpdate() {
    return WatchCommunicatonMessage(Case::neededUpdate);
  }
  static WatchCommunicatonMessage startRoute() {
    return WatchCommunicatonMessage(Case::startRoute);
  }
  static WatchCommunicatonMessage pauseRoute() {
    return WatchCommunicatonMessage(Case::pauseRoute);
  }
  static WatchCommunicatonMessage resumeRoute() {
    return WatchCommunicatonMessage(Case::resumeRoute);
  }
  static WatchCommunicatonMessage stopRoute(bool removeData) {
    return WatchCommunicatonMessage(Case::stopRoute, removeData);
  }

  Case kind() const { return case_; }
  /// stopRoute: whether the trip is discarded.
  bool removeData() const { return removeData_; }
  /// The member name of the case ("startRoute", ...).
  std::string_view name() const;

  /// The object with the case's one member: "_" for the first four, the Boolean for stopRoute.
  platform::json::Json toJson() const;

  /// Probes "startRoute", "pauseRoute", "resumeRoute", "neededUpdate", "stopRoute" in that order;
  /// the first present decides and its value is not read, except stopRoute's, which must be a
  /// Boolean. json::DecodeError otherwise ("Data doesn't match" when no member is present).
  static WatchCommunicatonMessage fromJson(const platform::json::Json& json);

  /// A command from the JSON text of message data; nothing when it does not decode.
  static std::optional<WatchCommunicatonMessage> decode(std::string_view data);
  /// A command from a received dictionary, written as JSON first; nothing when it cannot be
  /// written or does not decode.
  static std::optional<WatchCommunicatonMessage> decode(
      const platform::watch::WatchDictionary& dictionary);

  bool operator==(const WatchCommunicatonMessage&) const = default;

 private:
  explicit WatchCommunicatonMessage(Case kind, bool removeData = false)
      : case_(kind), removeData_(removeData) {}

  Case case_;
  bool removeData_;
};

}  // namespace korvane
