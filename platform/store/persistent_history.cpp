/*
 * Writes the changes of a save into history tables inside the store files and reads them back
 * grouped by transaction. record() adds the rows on the saving connection and opens no
 * transaction, so the caller's transaction decides whether they last. A reader takes everything
 * after a token with transactionsAfter(), or pages up to a bound such as lastToken() with
 * changesAfter(), and prune() then removes what is done with. Both readers sort by token and
 * rowid, which the grouping in appendHistoryRow() depends on.
 */
#include "platform/store/persistent_history.hpp"

#include <optional>
#include <set>
#include <utility>

namespace platform::persistent_history {
namespace {

StoreError failed(const Statement& s, const Database& db) {
  return makeSqliteError(s.errorCode(), s.errorMessage(), db.path());
}

/// Adds the row (token, timestamp, entity, objectID, kind) to its transaction, the last of
/// `transactions` or a new one; a transaction without changes has no entity.
void appendHistoryRow(const Statement& s, std::vector<HistoryTransaction>& transactions) {
  // Only the last transaction is compared, so rows must arrive sorted by token: tokens 7, 7, 9
  // give two transactions, the first with two changes.
  const std::int64_t token = s.columnInt64(0);
  if (transactions.empty() || transactions.back().token != token) {
    transactions.push_back({token, Date{s.columnDouble(1)}, {}});
  }
  // The LEFT JOIN in transactionsAfter() gives NULL here for a transaction without changes; it
  // stays in the result with an empty list.
  if (!s.columnIsText(2)) return;
  const auto kind = s.columnInt64(4);
  // The bounds match the values of HistoryChange::Kind. A new kind needs them widened, or its rows
  // are dropped on reading.
  if (kind < 0 || kind > 2) return;  // not written by this program: ignored
  transactions.back().changes.push_back(
      {s.columnText(2), s.columnInt64(3), static_cast<HistoryChange::Kind>(kind)});
}

}  // namespace

bool createTables(Database& db) {
  // SQLite keeps the rowid in each index entry, so this index serves the (transactionToken, rowid)
  // walk of changesAfter() as well as the join and the delete by token.
  return db.execute(
      "CREATE TABLE IF NOT EXISTS \"_HistoryTransaction\" (\"token\" INTEGER PRIMARY KEY "
      "AUTOINCREMENT, \"timestamp\" REAL NOT NULL);"
      "CREATE TABLE IF NOT EXISTS \"_HistoryChange\" (\"transactionToken\" INTEGER NOT NULL, "
      "\"entity\" TEXT NOT NULL, \"objectID\" INTEGER NOT NULL, \"kind\" INTEGER NOT NULL);"
      "CREATE INDEX IF NOT EXISTS \"_HistoryChange_transaction\" ON \"_HistoryChange\" "
      "(\"transactionToken\")");
}

Result<void, StoreError> record(Database& db, const HistoryBinding& binding,
                                const StoreChanges& changes) {
  // Rows are written in this order and read back by rowid, so it is also the order in which
  // readers see the changes of a transaction.
  const std::pair<const std::vector<StoreChanges::Change>*, HistoryChange::Kind> kinds[] = {
      {&changes.inserted, HistoryChange::Kind::insert},
      {&changes.updated, HistoryChange::Kind::update},
      {&changes.deleted, HistoryChange::Kind::deletion}};
  // A set, because several entities may share a store: A and B in main and C in s1 give two
  // passes, not three.
  const std::set<std::string> aliases = [&] {
    std::set<std::string> all;
    for (const auto& [entity, alias] : binding.storeAliasByEntity) all.insert(alias);
    return all;
  }();
  // Read once, so the history transactions of one save carry the same timestamp in every store.
  const Date now = binding.clock ? binding.clock->now() : SystemClock().now();
  for (const std::string& alias : aliases) {
    // Each attached store may have tables of these names; without the prefix SQLite would look in
    // main before the attached stores.
    const std::string schema = quoteIdentifier(alias) + ".";
    const std::string insertTransaction =
        "INSERT INTO " + schema + "\"_HistoryTransaction\" (\"timestamp\") VALUES (?)";
    const std::string insertChange = "INSERT INTO " + schema +
                                     "\"_HistoryChange\" (\"transactionToken\", \"entity\", "
                                     "\"objectID\", \"kind\") VALUES (?, ?, ?, ?)";
    std::optional<std::int64_t> token;  // the store's history transaction, made at its first row
    for (const auto& [list, kind] : kinds) {
      for (const StoreChanges::Change& change : *list) {
        const auto tracked = binding.storeAliasByEntity.find(change.entityName);
        if (tracked == binding.storeAliasByEntity.end() || tracked->second != alias) continue;
        // Reached only for a change this store tracks, so a save that does not touch the store
        // leaves no empty transaction in it.
        if (!token) {
          Statement transaction = db.cachedStatement(insertTransaction);
          transaction.bindDouble(0, now.sinceReferenceDate);
          if (!transaction.run()) return failed(transaction, db);
          // Must be read before the change rows go in, since each of those inserts replaces the
          // connection's last rowid.
          token = db.lastInsertRowId();
        }
        // One change stands for a run of consecutive IDs: objectID 40 with count 3 writes rows for
        // 40, 41 and 42.
        for (std::int64_t objectID = change.objectID; objectID < change.objectID + change.count;
             ++objectID) {
          Statement s = db.cachedStatement(insertChange);
          s.bindInt64(0, *token);
          s.bindText(1, change.entityName);
          s.bindInt64(2, objectID);
          s.bindInt64(3, static_cast<std::int64_t>(kind));
          // Rows written so far stay in the open transaction, so the caller has to roll it back on
          // an error.
          if (!s.run()) return failed(s, db);
        }
      }
    }
  }
  return {};
}

Result<std::vector<HistoryTransaction>, StoreError> transactionsAfter(Database& db,
                                                                      std::int64_t token) {
  std::vector<HistoryTransaction> result;
  Statement s = db.cachedStatement(
      "SELECT t.\"token\", t.\"timestamp\", c.\"entity\", c.\"objectID\", c.\"kind\" "
      "FROM \"_HistoryTransaction\" t LEFT JOIN \"_HistoryChange\" c "
      "ON c.\"transactionToken\" = t.\"token\" WHERE t.\"token\" > ? "
      "ORDER BY t.\"token\", c.rowid");
  s.bindInt64(0, token);
  while (s.step() == StepResult::row) appendHistoryRow(s, result);
  // The loop ends on an error as well as after the last row; this check keeps a partial list from
  // passing as complete.
  if (!s.succeeded()) return failed(s, db);
  return result;
}

Result<std::int64_t, StoreError> lastToken(Database& db) {
  // On an empty table max() is NULL, which coalesce turns into 0. An aggregate query yields a row
  // even then, so getting none means failure.
  Statement s =
      db.cachedStatement("SELECT coalesce(max(\"token\"), 0) FROM \"_HistoryTransaction\"");
  if (s.step() != StepResult::row) return failed(s, db);
  return s.columnInt64(0);
}

Result<std::vector<HistoryTransaction>, StoreError> changesAfter(Database& db,
                                                                 HistoryPosition& after,
                                                                 std::int64_t upTo,
                                                                 std::int64_t limit) {
  std::vector<HistoryTransaction> result;
  // A walk of the change index from where the reader stands.
  Statement s = db.cachedStatement(
      "SELECT t.\"token\", t.\"timestamp\", c.\"entity\", c.\"objectID\", c.\"kind\", c.rowid "
      "FROM \"_HistoryChange\" c JOIN \"_HistoryTransaction\" t ON t.\"token\" = "
      "c.\"transactionToken\" WHERE (c.\"transactionToken\", c.rowid) > (?1, ?2) AND "
      "c.\"transactionToken\" <= ?3 ORDER BY c.\"transactionToken\", c.rowid LIMIT ?4");
  // The token is compared before the rowid, so the order holds even if SQLite reuses rowids after
  // prune() has emptied the change table.
  s.bindInt64(0, after.token);
  s.bindInt64(1, after.place);
  s.bindInt64(2, upTo);
  s.bindInt64(3, limit);
  while (s.step() == StepResult::row) {
    // Moves on for each row, also one whose kind is ignored. With limit 2 and token 7 holding
    // places 11, 12 and 13, the first page ends at {7, 12} and the next returns token 7 again with
    // place 13 alone.
    after = {s.columnInt64(0), s.columnInt64(5)};
    appendHistoryRow(s, result);
  }
  if (!s.succeeded()) return failed(s, db);
  return result;
}

Result<void, StoreError> prune(Database& db, std::int64_t throughToken) {
  Statement changes =
      db.cachedStatement("DELETE FROM \"_HistoryChange\" WHERE \"transactionToken\" <= ?");
  // The bound is inclusive in both deletes: 9 removes token 9 and keeps 10.
  changes.bindInt64(0, throughToken);
  if (!changes.run()) return failed(changes, db);
  Statement transactions =
      db.cachedStatement("DELETE FROM \"_HistoryTransaction\" WHERE \"token\" <= ?");
  transactions.bindInt64(0, throughToken);
  if (!transactions.run()) return failed(transactions, db);
  return {};
}

}  // namespace platform::persistent_history
