#pragma once

// Persistent history: which objects of which entities each committed transaction inserted,
// updated or deleted, kept in the store file itself for the store's consumers (its mirror).
//
// Tables, in each store file that tracks history (created when the store is added):
//   "_HistoryTransaction" (token INTEGER PRIMARY KEY AUTOINCREMENT, timestamp REAL)
//   "_HistoryChange" (transactionToken, entity, objectID, kind)
// Invariants:
//   1. A transaction's history is written inside that transaction, so it is committed exactly when
//      the changes are; tokens only grow (AUTOINCREMENT never hands a token out twice).
//   2. A consumer reads the transactions after the last token it processed and prunes what every
//      consumer has processed; nothing else deletes history.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/clock.hpp"
#include "platform/store/database.hpp"
#include "platform/store/store_changes.hpp"

namespace platform {

struct HistoryChange {
  enum class Kind { insert = 0, update = 1, deletion = 2 };
  std::string entityName;
  std::int64_t objectID = 0;
  Kind kind = Kind::insert;
};

struct HistoryTransaction {
  std::int64_t token = 0;
  Date timestamp;  // when it was committed, by the coordinator's clock
  std::vector<HistoryChange> changes;
};

/// Where history goes on a connection: the schema alias of the store that tracks each entity, and
/// the clock that stamps transactions.
struct HistoryBinding {
  std::map<std::string, std::string, std::less<>> storeAliasByEntity;
  std::shared_ptr<const Clock> clock;
};

namespace persistent_history {

/// Creates the tables in the main schema of `db` when they are missing.
bool createTables(Database& db);
/// Writes one transaction's changes into the stores that track their entities (one history
/// transaction per store, its inserts, then updates, then deletions, a row per object);
/// changes of untracked entities are left out.
Result<void, StoreError> record(Database& db, const HistoryBinding& binding,
                                const StoreChanges& changes);
/// The transactions after `token` in the main schema of `db`, oldest first.
Result<std::vector<HistoryTransaction>, StoreError> transactionsAfter(Database& db,
                                                                      std::int64_t token);
/// The last transaction's token in the main schema of `db` (0: none ever).
Result<std::int64_t, StoreError> lastToken(Database& db);

/// Where a reader of changes stands: after the change `place` of the transaction `token`.
struct HistoryPosition {
  std::int64_t token = 0;
  std::int64_t place = 0;
};
/// A page of the changes after `after`, of transactions up to `upTo`: at most `limit` of them,
/// oldest first, as transactions (a transaction cut by the page's end goes on in the next page);
/// `after` moves past them. What a reader holds stays bounded however large a transaction is.
Result<std::vector<HistoryTransaction>, StoreError> changesAfter(Database& db,
                                                                 HistoryPosition& after,
                                                                 std::int64_t upTo,
                                                                 std::int64_t limit);
/// Deletes the transactions up to and including `token`.
Result<void, StoreError> prune(Database& db, std::int64_t throughToken);

}  // namespace persistent_history
}  // namespace platform
