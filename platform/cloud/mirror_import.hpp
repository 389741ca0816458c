#pragma once

// One page of server changes applied to a mirrored store, in one local transaction together with
// the server change token it brings the store to.
//
// Invariants:
//   1. A server copy at or below the change sequence this install already knows for the record
//      (its own save, or one applied before) is not applied again.
//   2. A record the store changed since its last export keeps the local change when that wins
//      (localChangeWins(): a deletion on either side, else the newer change); the export then
//      sends it over the server's copy. An object deleted here is never made again by a change
//      from the server, nor one changed here kept against the server's deletion. The losing side
//      is logged with both modification dates.
//   3. A record that cannot be read into the entity (a field of the wrong kind, a type the store
//      does not keep, a number beyond the store's limits) is logged and skipped; nothing local is
//      lost. A text longer than its limit is cut to it.
//   4. An object arriving new takes this install's key for the one its origin gave (MirrorKeys),
//      so another install's trip of the same second never lands on one of this install's, nor a
//      second record under one key on the object the first made. A record named as this install
//      names one of its objects that has no record yet is that object's (the answers to its save
//      were lost), not one arriving new.
//   5. The mirror writes the rows itself, outside any context, so applied changes leave no
//      history and are never sent back.
//   6. The last page of an import (none more coming) settles the counts of what arrived
//      (MirrorShortfall invariant 3), in its transaction.

#include <cstddef>

#include "platform/cloud/cloud_record_store.hpp"
#include "platform/cloud/mirrored_store.hpp"

namespace platform {

/// The number of objects inserted, changed or deleted.
Result<std::size_t, StoreError> applyChanges(MirroredStore& store, const RecordChanges& page);

}  // namespace platform
