#pragma once

// What makes a store file known to the mirror from the day it is made, mirrored or not: the
// mirror's tables and this install's identifier (MirrorMetadata). Given by every load of the
// store before anything is written to it or sent from it, so that a copy of the file (a copied
// data folder, a restored backup) is told apart before it holds or sends anything of its own,
// whether or not the cloud was on when it was made or copied.
//
// Invariants:
//   1. Giving the identity again changes nothing: the file keeps it while it is that file.
//   2. A file that never had an identifier (made by a build that gave one only to mirrored
//      stores) gets one with its objects named by what they are, in the same transaction: every
//      copy of it sends them under one name and one origin.
//   3. A copy takes over what it held under the identifier it copied (MirrorMetadata invariant 4,
//      MirrorKeys invariant 5), in the transaction that names it anew.
//   4. Either costs a few rows and one a trip, never one a point (MirrorNames::recordNaming()):
//      the names of what the file held are derived when first needed, never written object by
//      object.

#include "platform/cloud/mirror_metadata.hpp"
#include "platform/cloud/mirrored_store.hpp"

namespace platform {

/// Makes the mirror's tables in `store`'s file and gives it its identifier; `store.db` is a
/// connection of its own to the file, `store.entities` and `store.keys` those it mirrors. Logs,
/// through the store, a copy that named itself anew.
Result<MirrorMetadata::DeviceIdentity, StoreError> giveMirrorIdentity(MirroredStore& store);

}  // namespace platform
