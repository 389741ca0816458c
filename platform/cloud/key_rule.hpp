#pragma once

// The keys of a mirrored store that installs hand out by themselves (see mirror_keys.hpp).

#include <cstdint>
#include <functional>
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
  /// Whether this install holds a key outside the mirrored store (a trip still being recorded is
  /// kept in a store of its own): an arriving object never takes such a key. None: no such keys.
  std::function<bool(std::int64_t)> heldElsewhere;
};

/// The field that names the install which gave a record's keys.
inline constexpr const char* kKeyOriginField = "MIRROR_keyOrigin";

}  // namespace platform
