#pragma once

// What a mirrored object counts of the objects that refer to it (a trip's header counts its
// points; KeyRule::countAttribute), kept true to what this install holds: an object the import
// sets aside (its record does not fit the store) is not counted here by the object it refers to,
// and is counted again in what this install sends. A trip whose points could not all arrive is
// thus complete with those that did, and its record keeps the count its origin gave.
//
// Tables (made on first use, in the store file; program text only, values always bound):
//   "_MirrorShortfall" (recordName PRIMARY KEY, entity, localKey)   one row per object set aside
//   "_MirrorCount" (entity, localKey, originCount, settled)          one row per counting object
//        an arrival touched since the import last ended (settled 0), or whose count was settled
//        to what this install holds (originCount: what its origin counts)
// Invariants:
//   1. A counting object holds its origin's count less the rows of its key (never below 0), and
//      is sent with its count plus them; once settled (3.), it is sent with its origin's count.
//   2. A record set aside is counted out once, however often it arrives; a row goes when its
//      record is stored after all (the object counts it again), or once no object holds its key.
//   3. Once an import has nothing more to fetch, each counting object an arrival touched (it, or
//      an object that refers to it, arrived, changed, was set aside or deleted) counts what this
//      install holds of the objects that refer to it (settle()): a trip whose points cannot all
//      arrive (doubled, set aside, counted wrong, held by another header) is complete with the
//      points it holds, and waits for nothing that will not come. More arriving later settle it
//      again.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/cloud/mirror_keys.hpp"

namespace platform {

class MirrorShortfall {
 public:
  MirrorShortfall(MirroredStore& store, MirrorKeys& keys) : store_(store), keys_(keys) {}

  /// Makes the table when the store has counting objects.
  Result<void, StoreError> prepare();
  /// The object of `entity` that `record` carries, new here, was set aside: the object it refers
  /// to counts it no more.
  Result<void, StoreError> setAside(const EntityDescription& entity, const CloudRecord& record);
  /// The object `record` carries was stored new: counted again if it was set aside before.
  Result<void, StoreError> stored(const CloudRecord& record);
  /// The values (in attribute order, their keys this install's) of a counting object arriving,
  /// new or changed: its count less what was set aside of it here.
  Result<void, StoreError> arriving(const EntityDescription& entity, std::vector<Value>& values);
  /// The values (in attribute order, their keys this install's) of an object stored: what it
  /// counts, or is counted by, is settled when the import ends (invariant 3).
  Result<void, StoreError> arrived(const EntityDescription& entity,
                                   const std::vector<Value>& values);
  /// The object is about to be deleted by the import: what counts it is settled when the import
  /// ends.
  Result<void, StoreError> leaving(const EntityDescription& entity, std::int64_t objectID);
  /// The import has nothing more to fetch: every counting object touched since it last ended
  /// counts what this install holds of it (invariant 3). The number of counts changed.
  Result<std::size_t, StoreError> settle();
  /// The fields (their keys still this install's) of a counting object leaving: its count with
  /// what was set aside of it here, or its origin's count once settled.
  Result<void, StoreError> departing(const EntityDescription& entity, CloudFields& fields);
  /// Forgets the objects set aside, and the counts, whose key no object holds any more.
  Result<void, StoreError> dropUnheld();

 private:
  /// The rules whose entity has a count in this store.
  std::vector<const KeyRule*> counting() const;
  /// Whether any object is set aside (read once).
  Result<bool, StoreError> anySetAside();
  Result<std::int64_t, StoreError> setAsideOf(const KeyRule& rule, std::int64_t localKey);
  /// Moves the count of the rule's object that holds `localKey` by `by`, never below 0.
  Result<void, StoreError> recount(const KeyRule& rule, std::int64_t localKey, int by);
  /// Whose count a touched object's is: unchanged, or its origin's again (it arrived itself).
  enum class OriginCount : bool { unchanged, restored };
  /// Marks the rule's object holding `localKey` for settling, its count as `origin` says.
  Result<void, StoreError> touch(const KeyRule& rule, std::int64_t localKey, OriginCount origin);
  /// What this install holds of the objects that refer to `localKey` through counted references:
  /// SQL over the rule's entity as "o".
  std::string heldCountSql(const KeyRule& rule) const;
  /// The origin's count of the settled object holding `localKey`, if it was settled.
  Result<std::optional<std::int64_t>, StoreError> originCount(const KeyRule& rule,
                                                              std::int64_t localKey);
  StoreError failed(const Statement& s) const;

  MirroredStore& store_;
  MirrorKeys& keys_;
  std::optional<bool> anySetAside_;
  // The objects touched by this page already: a trip's points arrive one after another.
  std::set<std::pair<std::string, std::int64_t>> touched_;
};

}  // namespace platform
