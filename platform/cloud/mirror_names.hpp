#pragma once

// The names a store file's objects inherit from before it was this install's: what a copy held
// when it named itself anew (it sends that under the names of the install it copied), and what a
// file held when it got its first identifier (named by what it is, alike in every copy). Kept as
// a few rows per naming and one a trip, never one a point: each object's name is derived from them
// when it is first needed (an export, a record arriving under it), and stored once the server has
// it.
//
// Table (made on first use, in the store file; program text only, values always bound):
//   "_MirrorNaming" (naming, entity, install, upToObject, upToKey)   one row per naming and entity
//        install: the identifier copied, or empty for a file named by what its objects are;
//        upToObject: the entity's last object then; upToKey: the last key held then (none: none)
// Invariants:
//   1. An object without a record row is named by the first naming (oldest first) that held it: its
//      identifier at most that naming's upToObject, and the key it holds (if any) at most its
//      upToKey, so an object made later under an identifier the file gave again (after its last
//      objects were deleted) is this install's own. No naming holding it: this install names it.
//   2. The keys the rules' own objects hold then (a trip's identifier) get their rows in
//      "_MirrorKey" with the naming, one a trip; a key with no row (held by a point alone) is given
//      as the first naming holding one of its holders says (the install copied, or
//      originOfObject()); none: it is this install's own.
//   3. A naming is written in the transaction that gives the file its identifier and never
//      changes: the names derived are the same in every copy of the file, before and after it
//      syncs, as the rows a copy once wrote for every object it held were.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/cloud/mirrored_store.hpp"

namespace platform {

class MirrorNames {
 public:
  explicit MirrorNames(MirroredStore& store) : store_(store) {}

  Result<void, StoreError> createTable();
  /// The objects and keys the file holds now are named by `install` (the identifier a copy held)
  /// from now on, or, with an empty one, by what they are. Runs in the caller's transaction; writes
  /// one row per mirrored entity, and one per key of a rule's own objects (invariant 2).
  Result<void, StoreError> recordNaming(const std::string& install);

  struct Name {
    std::string recordName;
    bool inherited = false;  // given by a naming, not by this install
  };
  /// The name of the first record of the entity's object `objectID` that has no record row
  /// (invariant 1). `objectID` may be gone: then only a copy's naming can tell.
  Result<Name, StoreError> nameFor(const std::string& entity, std::int64_t objectID);
  /// The origin of the rule's key `key` when a naming holds it (invariant 2); none: this install's.
  Result<std::optional<std::string>, StoreError> keyOrigin(const KeyRule& rule, std::int64_t key);

 private:
  struct Naming {
    std::int64_t naming = 0;
    std::string install;
    std::map<std::string, std::int64_t> upToObject;  // by entity
    std::optional<std::int64_t> upToKey;
  };
  Result<const std::vector<Naming>*, StoreError> namings();
  /// The rule and value of the key the object holds (none: it holds none, or is gone).
  Result<std::optional<std::pair<const KeyRule*, std::int64_t>>, StoreError> heldKey(
      const std::string& entity, std::int64_t objectID);
  /// The origin of a key named by what it is: originOfObject() with its owner's date.
  Result<std::string, StoreError> originByWhatItIs(const KeyRule& rule, std::int64_t key);
  StoreError failed(const Statement& s) const;

  MirroredStore& store_;
  std::optional<std::vector<Naming>> namings_;  // read once
  std::map<std::pair<std::string, std::int64_t>, std::optional<std::string>> keyOrigins_;
};

}  // namespace platform
