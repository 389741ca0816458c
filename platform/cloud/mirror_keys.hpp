#pragma once

// Keys an install hands out by itself (a trip's identifier is the second it began), which two
// installs can therefore hand out alike. Each install keeps its keys one object each: a key that
// arrives from another install while this one holds it for an object of its own is given the next
// free key here, and the mirror remembers which, so that whatever comes later under it (the
// object's changes, the objects that refer to it, its deletion) lands on the object it was given,
// and whatever this install sends names the key as its origin gave it.
//
// Table (made on first use, in the store file; program text only, values always bound):
//   "_MirrorKey" (entity, localKey, origin, cloudKey)   one row per key an origin gave
// Records carry the install that gave their keys in the field kKeyOriginField. Every object that
// arrives new is another install's, whatever its record says: one that names no install (an older
// app's) is of the one origin kUnnamedOrigin, and one that names this install came from elsewhere
// all the same (a copy of this install's data, or a record made by hand), for what this install
// wrote itself it holds already. Yet a key of this install's own that one of its objects holds
// names that object, here as on every other install: a header arriving under it is a second one
// of that trip (4.), kept apart alike everywhere, and a tombstone under it deletes it everywhere.
// The keys a store mirrored before it kept the table held are rows of the empty origin: taken as
// they came, and sent without an origin. A store that had no identity yet (made by a build that
// gave one only to a mirrored store) held only keys it gave itself, or a copy of it did: each is
// given as the object that holds it is (originOfObject(): its key and date), so every copy of
// that store sends it under one origin, and another install's object of the same key under
// another. Those, and the keys a copy held when it named itself anew, have no rows: the store's
// namings give them (MirrorNames), as a row would.
//
// Invariants:
//   1. A local key names at most one origin's key; a row goes once no object holds its key.
//   2. An arriving object takes its local key when it is stored first; a change of a stored object
//      keeps the keys (and the moved date) the object has: keys never change.
//   3. An object sent carries the key and the date its origin gave, and that origin.
//   4. A key names one object of its rule's entity here: an object arriving under an origin's key
//      that another object of the entity holds already (a second header of one trip) is kept
//      under a key of its own, remembered for its record alone (origin kRecordOrigin + its name).
//   5. A copy of a store (a copied data folder, a restored backup) that names itself anew sends
//      the keys it held as its own then under the identifier it copied, as the other copy does:
//      a trip both hold arrives elsewhere as one.
//   6. An object that refers to a key lands on the object its namer's record holds (recordNamer())
//      when a second object holds its origin's key here (4.): a second header's points are its
//      own, never the first's, whichever arrived first.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/cloud/cloud_record.hpp"
#include "platform/cloud/mirror_names.hpp"
#include "platform/cloud/mirrored_store.hpp"
#include "platform/store/value.hpp"

namespace platform {

/// The origin of the records that name none.
inline constexpr const char* kUnnamedOrigin = "(none)";
/// The origin of an object kept apart from another of its origin's key: this, and its record's
/// name.
inline constexpr const char* kRecordOrigin = "record ";

/// The origin of a key named by the object that holds it, as the rule's entity holds it: 16 hex
/// digits from the entity, the key and the object's date (none when no object holds the key), the
/// same in every copy of the store and apart for any other object.
std::string originOfObject(const std::string& entity, std::int64_t key, std::optional<double> date);

class MirrorKeys {
 public:
  explicit MirrorKeys(MirroredStore& store) : store_(store), names_(store) {}

  /// Makes the table. When it is new and `heldCameAsTheyWere` (the store was mirrored before it
  /// kept the table), the keys the store holds already are kept as they came.
  Result<void, StoreError> prepare(bool heldCameAsTheyWere);
  /// The names the store's objects and keys inherit (invariant 5).
  MirrorNames& names() { return names_; }
  /// Forgets the keys no object holds any more.
  Result<void, StoreError> dropUnheld();

  /// Turns the values of an object arriving new (in attribute order) into this install's keys.
  Result<void, StoreError> arriving(const EntityDescription& entity, std::vector<Value>& values,
                                    const CloudRecord& record);
  /// The local key that `record`'s field for `reference` names (none without one), as an object
  /// of the record arriving would hold it.
  Result<std::optional<std::int64_t>, StoreError> localReference(
      const KeyRule& rule, const KeyRule::Reference& reference, const CloudRecord& record);
  /// Gives `values` the keys the stored object has (nothing when it is gone).
  Result<void, StoreError> keepStored(const EntityDescription& entity, std::int64_t objectID,
                                      std::vector<Value>& values);
  /// Turns an object's fields into what its record carries: its origin's keys and that origin.
  Result<void, StoreError> departing(const EntityDescription& entity, CloudFields& fields);
  /// The keys (entity, local key) whose referring objects arriving() moved to a second object
  /// since the last call: what they count changed.
  std::vector<std::pair<std::string, std::int64_t>> takeMovedFrom();

 private:
  struct Given {
    std::string origin;  // empty: kept as it came, from before the table; else see above
    std::int64_t cloudKey = 0;
  };
  /// A keyed attribute of an entity: the rule, and whether it is the rule's own key.
  struct Keyed {
    const KeyRule* rule;
    std::string attribute;
    bool owner;
  };
  std::vector<Keyed> keyed(const std::string& entity) const;
  /// Where the rule's keys are held in this store: its own attribute and its references.
  std::vector<KeyRule::Reference> holders(const KeyRule& rule) const;
  Result<std::int64_t, StoreError> localKey(const KeyRule& rule, const std::string& origin,
                                            std::int64_t cloudKey);
  Result<std::optional<Given>, StoreError> given(const KeyRule& rule, std::int64_t localKey);
  /// The local key an object named `recordName` refers to under its origin's `cloudKey`
  /// (invariant 6).
  Result<std::int64_t, StoreError> referredKey(const KeyRule& rule, const std::string& origin,
                                               std::int64_t cloudKey,
                                               const std::string& recordName);
  /// The objects kept apart under `cloudKey` (invariant 4): the namer of each one's record, and
  /// its local key.
  using KeptApart = std::vector<std::pair<std::string, std::int64_t>>;
  Result<KeptApart, StoreError> keptApart(const KeyRule& rule, std::int64_t cloudKey);
  /// The namer of the record of the rule's object holding `localKey` (empty: none).
  Result<std::string, StoreError> ownerNamer(const KeyRule& rule, std::int64_t localKey);
  /// A second object of the rule's entity named by `namer` takes `to`, kept apart from the one
  /// holding `from`: the objects that refer to `from` and were named by `namer` are its own.
  Result<void, StoreError> moveReferrers(const KeyRule& rule, std::int64_t from, std::int64_t to,
                                         const std::string& namer);
  /// Gives the holder's objects of `key` that `namer` names by inheritance (MirrorNames) their
  /// record rows, so their names stay when their key moves.
  Result<void, StoreError> nameInherited(const KeyRule::Reference& holder, std::int64_t key,
                                         const std::string& namer);
  Result<bool, StoreError> isTaken(const KeyRule& rule, std::int64_t key);
  /// Whether an object of the rule's own entity holds `key`.
  Result<bool, StoreError> isOwned(const KeyRule& rule, std::int64_t key);
  /// Whether an object of the rule's own entity holds `key` as this install gave it (no origin's
  /// key was moved onto it).
  Result<bool, StoreError> isOwnKey(const KeyRule& rule, std::int64_t key);
  /// Remembers every key the store's objects hold as this install's own as one `origin` gave.
  Result<void, StoreError> giveHeldKeys(const std::string& origin);
  StoreError failed(const Statement& s) const;

  MirroredStore& store_;
  MirrorNames names_;
  // The last answers: a trip's points arrive and leave one after another under one key.
  std::map<std::tuple<std::string, std::string, std::int64_t>, std::int64_t> localKeys_;
  std::map<std::pair<std::string, std::int64_t>, std::optional<Given>> givenKeys_;
  std::map<std::pair<std::string, std::int64_t>, KeptApart> keptApart_;
  std::vector<std::pair<std::string, std::int64_t>> movedFrom_;
};

}  // namespace platform
