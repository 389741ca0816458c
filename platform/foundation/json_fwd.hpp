#pragma once

// The JSON value type without the weight of its definition, for headers that only name it in
// declarations. Files that build, read or copy values include platform/foundation/json.hpp.

#include <nlohmann/json_fwd.hpp>

namespace platform::json {

using Json = nlohmann::json;

}  // namespace platform::json
