#pragma once

// LastStoredPayload: the payload a widget provider stored under its key last. Only the app
// writes the widget keys, so a payload that differs from it differs from the stored one as well:
// the suite is read and compared only to confirm a repeat (or before the first write), not for
// every second's new payload.

#include <optional>
#include <utility>

namespace korvane {

template <class Payload>
class LastStoredPayload {
 public:
  /// Whether `payload` equals the stored one, which `readStored()` gives; read only when
  /// `payload` repeats the one stored here last, or nothing was stored here yet.
  template <class ReadStored>
  bool isStored(const Payload& payload, ReadStored&& readStored) {
    if (last_ && !(*last_ == payload)) return false;
    if (!(payload == std::forward<ReadStored>(readStored)())) return false;
    last_ = payload;
    return true;
  }

  /// `payload` was just handed to the suite.
  void stored(const Payload& payload) { last_ = payload; }

 private:
  std::optional<Payload> last_;
};

}  // namespace korvane
