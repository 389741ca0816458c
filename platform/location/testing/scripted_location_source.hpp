#pragma once

// A location source that plays a script on the run loop's clock, for tests.
//
// Each scripted event (a delivery, an error, an authorisation change, a change of the device's
// services switch) happens when the loop's clock reaches its date, or at the next drain when the
// date has passed; events due together happen in the order they were scripted. The source also
// plays the user who answers an authorisation request, and records what the manager asked of it.
//
// Invariants:
//  1. Events reach the client only from the run loop, never from inside a script call.
//  2. Scripted events survive the client: with no client attached they are dropped as they fall
//     due (as the device's would be with no app listening).

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/date.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/location/location_manager.hpp"
#include "platform/location/location_source.hpp"

namespace platform {

class ScriptedLocationSource final : public ILocationSource,
                                     public std::enable_shared_from_this<ScriptedLocationSource> {
  struct Passkey {};

 public:
  static std::shared_ptr<ScriptedLocationSource> create(RunLoop& runLoop);
  ScriptedLocationSource(Passkey, RunLoop& runLoop);

  // The script. `at` is a date on the run loop's clock.
  void deliverAt(Date at, std::vector<Location> locations);
  void failAt(Date at, LocationError error);
  void changeAuthorizationAt(Date at, AuthorizationStatus status);
  void setServicesEnabledAt(Date at, bool enabled);

  /// How the user answers an authorisation request: `answer` arrives `delay` seconds after the
  /// request. Without an answer (the default) requests stay unanswered.
  void answerAuthorizationRequests(std::optional<AuthorizationStatus> answer,
                                   TimeInterval delay = 0);

  // What the manager asked.
  std::size_t startCount() const { return startCount_; }
  std::size_t stopCount() const { return stopCount_; }
  std::size_t authorizationRequestCount() const { return authorizationRequestCount_; }
  bool isRunning() const { return running_; }

  void attach(std::weak_ptr<ILocationSourceClient> client) override;
  void startUpdates() override;
  void stopUpdates() override;
  void requestAlwaysAuthorization() override;

 private:
  /// Runs `event` with the client at `at`, if both the source and a client are still there.
  void schedule(Date at, std::function<void(ILocationSourceClient&)> event);

  RunLoop& runLoop_;
  std::weak_ptr<ILocationSourceClient> client_;
  std::optional<AuthorizationStatus> answer_;
  TimeInterval answerDelay_ = 0;  // seconds
  std::size_t startCount_ = 0;
  std::size_t stopCount_ = 0;
  std::size_t authorizationRequestCount_ = 0;
  bool running_ = false;
};

}  // namespace platform
