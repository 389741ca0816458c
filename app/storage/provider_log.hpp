#pragma once

// How the store provider and its parts write the provider's log: each line under the provider's
// operation that wrote it, spelled as the provider's interface spells it.

#include <functional>
#include <string>
#include <string_view>

#include "tracking/log_writer.hpp"

namespace korvane {

/// Writes one line of the provider's log under the operation `function`.
using ProviderLog = std::function<void(trellium::LogPriority priority, const std::string& message,
                                       std::string_view function)>;

namespace provider_operation {

// Loading reports from its completion, and writes from their queued blocks, under the operation
// that started them.
inline constexpr std::string_view kLoading = "performContainerLoading(config:)";
inline constexpr std::string_view kEnqueue = "enqueue(priority:block:)";
inline constexpr std::string_view kDelete = "delete(_:predicate:context:completion:)";
inline constexpr std::string_view kFetch =
    "fetch(_:predicate:sortDescriptors:singleObjectSelection:context:)";
inline constexpr std::string_view kReadRows = "readRows(_:attributes:row:context:)";

}  // namespace provider_operation
}  // namespace korvane
