#pragma once

// DecodedPayloadCache: the payload decoded from the bytes last read or written under one key of
// the shared suite. The app compares its payloads with the stored ones every second; bytes equal
// to the last ones give the payload they gave before, so only a change (ours or another
// process's) is decoded again.

#include <optional>
#include <string_view>

#include "app/bridge/shared/payload_coding.hpp"
#include "platform/foundation/defaults_value.hpp"

namespace korvane {

template <class Payload>
class DecodedPayloadCache {
 public:
  /// The payload in `bytes` (nothing when they do not decode), decoded only when they differ
  /// from the bytes last seen.
  const std::optional<Payload>& decode(const platform::Data& bytes) {
    if (!bytes_ || *bytes_ != bytes) {
      payload_ = decodePayload<Payload>(
          std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      bytes_ = bytes;
    }
    return payload_;
  }

  /// Takes `bytes`, just encoded from `payload`, as decoding to it: the JSON layer writes
  /// numbers and texts that read back equal.
  void remember(const platform::Data& bytes, const Payload& payload) {
    bytes_ = bytes;
    payload_ = payload;
  }

 private:
  std::optional<platform::Data> bytes_;  // nothing: no bytes seen yet
  std::optional<Payload> payload_;
};

}  // namespace korvane
