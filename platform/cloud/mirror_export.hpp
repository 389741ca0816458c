#pragma once

// One export of a mirrored store: the changes its history holds since the last confirmed export
// (and, when asked, every object without a record and every record without an object), sent as
// records in batches.
//
// Invariants:
//   1. The exported token advances, and history is pruned, only after the server confirmed every
//      batch of the export; an export cut short (offline, killed) is sent again whole. What a
//      batch's answers mean for the mirror's own tables is stored in one transaction once the
//      server accepted the batch. An object's first record is named from the install and the
//      object (recordNameFor()), so a batch sent again after its answers were lost carries the
//      same names, and the server stores it over its own copies: it overwrites, never duplicates.
//   2. A batch's records are read from the store while the batch before it is on its way to the
//      server (sent from a thread of its own; the store is used from the mirror's thread only), so
//      an export of any size holds two batches, and a batch is sent only after the one before it
//      was accepted. History is read a page of changes at a time, and each page's
//      objects that another counts (a trip's points) are sent before the next is read; the
//      objects that count them (one a trip) wait and go last, so a counting object reaches another
//      install after what it counts, batch by batch, and what an export holds is bounded whatever
//      a save wrote. New records' names follow the order the objects were made in, which keeps a
//      trip's records next to one another in the server's key and the mirror's own table.
//   3. A record carries its keys as their origin gave them (MirrorKeys), with that origin, and
//      its counts of the objects that refer to it as its origin gave them (MirrorShortfall).
//   4. A save that meets a newer server copy is decided by localChangeWins(): the local change is
//      sent again over it, or left for the import to replace; either way the losing side is
//      logged with both modification dates. A deletion on either side wins over a change.
//   5. The import's token moves past the export's own changes, in the export's last transaction,
//      only where every number between the token and theirs is one of its batches' (the spans
//      the server answered follow one another from the token on): no other install's change is
//      passed over, and the import does not walk what this install sent itself.

#include <functional>
#include <optional>

#include "platform/cloud/cloud_record_store.hpp"
#include "platform/cloud/mirrored_store.hpp"

namespace platform {

struct MirrorExportResult {
  std::optional<CloudError> error;  // none: everything was confirmed
  std::size_t sent = 0;             // records the server stored
};

/// How an export goes about it.
struct ExportOptions {
  std::size_t batchSize = 4000;      // records a save
  std::int64_t historyPage = 20000;  // changes of history read at a time
  /// Once it answers true no batch is sent and the export ends cut short.
  std::function<bool()> stopping;
};

/// Runs one export on the mirror's thread. `reconcile` also sends what history cannot tell: the
/// changes made while the store was not mirrored.
MirrorExportResult exportChanges(MirroredStore& store, CloudRecordStore& records, bool reconcile,
                                 const ExportOptions& options);

}  // namespace platform
