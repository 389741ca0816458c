#pragma once

// What a mirrored object counts of the objects that refer to it (a trip's header counts its
// points; KeyRule::countAttribute), kept true to what this install holds: an object the import
// sets aside (its record does not fit the store) is not counted here by the object it refers to,
// and is counted again in what this install sends. A trip whose points could not all arrive is
// thus complete with those that did, and its record keeps the count its origin gave.
//
// Table (made on first use, in the store file; program text only, values always bound):
//   "_MirrorShortfall" (recordName PRIMARY KEY, entity, localKey)   one row per object set aside
// Invariants:
//   1. A counting object holds its origin's count less the rows of its key (never below 0), and
//      is sent with its count plus them.
//   2. A record set aside is counted out once, however often it arrives; a row goes when its
//      record is stored after all (the object counts it again), or once no object holds its key.

#include <cstdint>
#include <optional>
#include <string>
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
  /// The fields (their keys still this install's) of a counting object leaving: its count with
  /// what was set aside of it here.
  Result<void, StoreError> departing(const EntityDescription& entity, CloudFields& fields);
  /// Forgets the objects set aside whose key no object holds any more.
  Result<void, StoreError> dropUnheld();

 private:
  /// The rules whose entity has a count in this store.
  std::vector<const KeyRule*> counting() const;
  /// Whether any object is set aside (read once).
  Result<bool, StoreError> anySetAside();
  Result<std::int64_t, StoreError> setAsideOf(const KeyRule& rule, std::int64_t localKey);
  /// Moves the count of the rule's object that holds `localKey` by `by`, never below 0.
  Result<void, StoreError> recount(const KeyRule& rule, std::int64_t localKey, int by);
  StoreError failed(const Statement& s) const;

  MirroredStore& store_;
  MirrorKeys& keys_;
  std::optional<bool> anySetAside_;
};

}  // namespace platform
