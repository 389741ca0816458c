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
    /// Whether the rule's countAttribute counts the objects that refer to it this way.
    bool counted = false;
  };
  std::string entity;
  std::string attribute;
  /// A date attribute of `entity` whose whole seconds the key is; it moves with the key, so the
  /// two keep agreeing. Empty: none.
  std::string dateAttribute;
  std::vector<Reference> references;
  /// An integer attribute of `entity` that counts the objects referring to it through the
  /// counted references (a trip's header counts its points). Empty: none.
  std::string countAttribute;
  /// Whether this install holds a key outside the mirrored store (a trip still being recorded is
  /// kept in a store of its own): an arriving object never takes such a key. None: no such keys.
  std::function<bool(std::int64_t)> heldElsewhere;
};

/// The field that names the install which gave a record's keys.
inline constexpr const char* kKeyOriginField = "MIRROR_keyOrigin";

}  // namespace platform
