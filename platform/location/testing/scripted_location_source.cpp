/*
 * Turns each scripted call into a run loop event that finds the client only when it falls due. The
 * four script methods and the simulated authorisation answer all pass through schedule(). Starting
 * and stopping are only recorded: a delivery reaches the attached client whether or not updates
 * are running.
 */
#include "platform/location/testing/scripted_location_source.hpp"

#include <utility>

#include "platform/foundation/main_thread.hpp"

namespace platform {

std::shared_ptr<ScriptedLocationSource> ScriptedLocationSource::create(RunLoop& runLoop) {
  return std::make_shared<ScriptedLocationSource>(Passkey{}, runLoop);
}

ScriptedLocationSource::ScriptedLocationSource(Passkey, RunLoop& runLoop) : runLoop_(runLoop) {}

void ScriptedLocationSource::schedule(Date at, std::function<void(ILocationSourceClient&)> event) {
  // The loop may hold an event longer than the source lives, hence the weak capture.
  // weak_from_this() relies on shared ownership, which create() provides.
  runLoop_.schedule(at, [weakSelf = weak_from_this(), event = std::move(event)] {
    auto self = weakSelf.lock();
    if (!self) return;
    // Looked up now, not when scripted, so a client attached later still receives the event.
    if (auto client = self->client_.lock()) event(*client);
  });
}

void ScriptedLocationSource::deliverAt(Date at, std::vector<Location> locations) {
  schedule(at, [locations = std::move(locations)](ILocationSourceClient& client) {
    client.sourceDidDeliver(locations);
  });
}

void ScriptedLocationSource::failAt(Date at, LocationError error) {
  schedule(at, [error = std::move(error)](ILocationSourceClient& client) {
    client.sourceDidFail(error);
  });
}

void ScriptedLocationSource::changeAuthorizationAt(Date at, AuthorizationStatus status) {
  schedule(
      at, [status](ILocationSourceClient& client) { client.sourceDidChangeAuthorization(status); });
}

void ScriptedLocationSource::setServicesEnabledAt(Date at, bool enabled) {
  schedule(at, [enabled](ILocationSourceClient& client) {
    client.sourceDidChangeServicesEnabled(enabled);
  });
}

void ScriptedLocationSource::answerAuthorizationRequests(std::optional<AuthorizationStatus> answer,
                                                         TimeInterval delay) {
  answer_ = answer;
  answerDelay_ = delay;
}

void ScriptedLocationSource::attach(std::weak_ptr<ILocationSourceClient> client) {
  client_ = std::move(client);
}

void ScriptedLocationSource::startUpdates() {
  assertMainThread();
  ++startCount_;
  running_ = true;
}

void ScriptedLocationSource::stopUpdates() {
  assertMainThread();
  ++stopCount_;
  running_ = false;
}

void ScriptedLocationSource::requestAlwaysAuthorization() {
  assertMainThread();
  ++authorizationRequestCount_;
  // Even a zero delay goes through the loop, so the client is not called inside its own request.
  // The answer is copied here; changing it later affects later requests only.
  if (answer_) changeAuthorizationAt(runLoop_.now().addingTimeInterval(answerDelay_), *answer_);
}

}  // namespace platform
