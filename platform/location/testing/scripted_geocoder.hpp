#pragma once

// ScriptedGeocoder: a geocoder for tests. It answers nothing by itself: every request waits,
// with its location and completion, until the test completes it (in any order) with
// placemarks, no placemarks or an error. The test runs on the main thread, so the completion it
// triggers runs there too, never inside reverseGeocode().

#include <cstddef>
#include <vector>

#include "platform/location/geocoder.hpp"

namespace platform {

class ScriptedGeocoder : public Geocoder {
 public:
  void reverseGeocode(const Location& location, Completion completion) override;

  /// Requests made so far, answered or not.
  std::size_t requestCount() const { return requestCount_; }
  /// Requests still waiting, oldest first.
  std::size_t pendingCount() const { return pending_.size(); }
  const Location& pendingLocation(std::size_t index) const { return pending_.at(index).location; }

  /// Answers the waiting request at `index` (0 is the oldest) and removes it from the waiting.
  void complete(std::size_t index, std::vector<Placemark> placemarks);
  void fail(std::size_t index, GeocodeError error);

 private:
  struct Request {
    Location location;
    Completion completion;
  };
  Request take(std::size_t index);

  std::vector<Request> pending_;
  std::size_t requestCount_ = 0;
};

}  // namespace platform
