/*
 * Streams the quick-start payload to a writer and rebuilds it from a parsed tree, leaving the
 * inner record to whichever alternative the variant holds.
 */
#include "app/bridge/shared/quick_start_state.hpp"

namespace korvane {

namespace json = platform::json;

void QuickStartState::writeJson(json::Writer& writer) const {
  writer.beginObject();
  writer.key("associatedValue");
  std::visit([&](const auto& data) { data.writeJson(writer); }, value);
  writer.key("rawValue");
  // The variant's index is the stored number, so the order of its alternatives is part of the
  // format and must match the cases in fromJson().
  writer.value(static_cast<std::int64_t>(value.index()));
  writer.endObject();
}

QuickStartState QuickStartState::fromJson(const json::Json& json) {
  const std::int64_t rawValue = json::getInt64(json, "rawValue");
  const json::Json& associated = json::member(json, "associatedValue");
  switch (rawValue) {
    case 0:
      return statistics(WidgetStatisticsData::fromJson(associated));
    case 1:
      return tracking(WidgetTrackingData::fromJson(associated));
    default:
      throw json::DecodeError("unknownValue");
  }
}

}  // namespace korvane
