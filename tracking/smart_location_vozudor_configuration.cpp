/*
 * Takes over the filter and modifier lists and stops the program on a setup with no buffer or a
 * null link.
 */
#include "tracking/smart_location_vozudor_configuration.hpp"

#include <algorithm>
#include <utility>

#include "platform/foundation/fatal_error.hpp"

namespace trellium {

SmartLocationVozudorConfiguration::SmartLocationVozudorConfiguration(
    std::size_t previousLocationPointStorageCount,
    std::vector<std::shared_ptr<ISmartLocationVozudorFilter>> filters,
    std::vector<std::shared_ptr<ISmartLocationVozudorModifier>> modifiers)
    : storageCount_(previousLocationPointStorageCount),
      filters_(std::move(filters)),
      modifiers_(std::move(modifiers)) {
  // The count is unsigned, so only 0 fails here; 1 is the smallest buffer that passes.
  if (storageCount_ < 1) {
    platform::fatalError("The tracker's buffer must hold at least one previous point");
  }
  const auto isNull = [](const auto& link) { return link == nullptr; };
  // Reads the members because the parameters were moved from above. Empty lists pass.
  if (std::any_of(filters_.begin(), filters_.end(), isNull) ||
      std::any_of(modifiers_.begin(), modifiers_.end(), isNull)) {
    platform::fatalError("The tracker's filters and modifiers must not be null");
  }
}

}  // namespace trellium
