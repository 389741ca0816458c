/*
 * Queues each request with its completion until the test picks one by index; both answers go
 * through take(), which removes it first.
 */
#include "platform/location/testing/scripted_geocoder.hpp"

#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/main_thread.hpp"

namespace platform {

void ScriptedGeocoder::reverseGeocode(const Location& location, Completion completion) {
  assertMainThread();
  ++requestCount_;
  pending_.push_back(Request{location, std::move(completion)});
}

ScriptedGeocoder::Request ScriptedGeocoder::take(std::size_t index) {
  if (index >= pending_.size()) fatalError("ScriptedGeocoder: no waiting request to answer");
  Request request = std::move(pending_[index]);
  // Later requests move down one place: once index 0 is answered, the former 1 is the new 0.
  pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(index));
  return request;
}

void ScriptedGeocoder::complete(std::size_t index, std::vector<Placemark> placemarks) {
  // The request has already left the queue, so its completion may safely make another.
  take(index).completion(std::move(placemarks), std::nullopt);
}

void ScriptedGeocoder::fail(std::size_t index, GeocodeError error) {
  take(index).completion({}, std::move(error));
}

}  // namespace platform
