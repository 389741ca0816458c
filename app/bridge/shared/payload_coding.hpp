#pragma once

// The widget payloads as bytes in the shared suite: compact UTF-8 JSON through the strict JSON
// layer. A payload type P offers `static P fromJson(const platform::json::Json&)`, which throws
// json::DecodeError for anything that is not its shape, and either
// `void writeJson(platform::json::Writer&) const` (the payloads written every second) or
// `platform::json::Json toJson() const`.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/json.hpp"
#include "platform/foundation/json_writer.hpp"
#include "platform/foundation/text_equivalence.hpp"

namespace korvane {

/// The payload in `bytes`; nothing for text that is not JSON or not the payload's shape.
template <class Payload>
std::optional<Payload> decodePayload(std::string_view bytes) {
  try {
    return Payload::fromJson(platform::json::parse(bytes));
  } catch (const platform::json::DecodeError&) {
    return std::nullopt;
  }
}

/// The payload's compact JSON text; nothing when it cannot be written (a NaN or infinite
/// number, a text that is not UTF-8).
template <class Payload>
std::optional<std::string> encodePayload(const Payload& payload) {
  try {
    if constexpr (requires(platform::json::Writer & writer) { payload.writeJson(writer); }) {
      platform::json::Writer writer;
      payload.writeJson(writer);
      return writer.take();
    } else {
      return platform::json::dump(payload.toJson());
    }
  } catch (const platform::json::EncodeError&) {
    return std::nullopt;
  }
}

/// The payloads compare their texts by canonical equivalence.
inline bool sameText(std::string_view a, std::string_view b) {
  if (a == b) return true;
  // ASCII is its own canonical form, so two different ASCII texts (the usual numbers and times)
  // are never equivalent: no need to normalise them.
  const auto ascii = [](std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  };
  return !(ascii(a) && ascii(b)) && platform::canonicallyEquivalent(a, b);
}

}  // namespace korvane
