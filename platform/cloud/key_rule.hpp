#pragma once

// The keys of a mirrored store that installs hand out by themselves (see mirror_keys.hpp).

#include <string>
#include <vector>

namespace platform {

/// An integer attribute whose value names one object of its entity per install, and the
/// attributes of other entities that hold such a value to refer to that object.
struct KeyRule {
  struct Reference {
    std::string entity;
    std::string attribute;
  };
  std::string entity;
  std::string attribute;
  /// A date attribute of `entity` whose whole seconds the key is; it moves with the key, so the
  /// two keep agreeing. Empty: none.
  std::string dateAttribute;
  std::vector<Reference> references;
};

/// The field that names the install which gave a record's keys.
inline constexpr const char* kKeyOriginField = "MIRROR_keyOrigin";

}  // namespace platform
