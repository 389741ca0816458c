#include "platform/store/persistent_history.hpp"

namespace platform::persistent_history {
namespace {

StoreError failed(const Statement& s, const Database& db) {
  return makeSqliteError(s.errorCode(), s.errorMessage(), db.path());
}

}  // namespace

bool createTables(Database& db) {
  return db.execute(
      "CREATE TABLE IF NOT EXISTS \"_HistoryTransaction\" (\"token\" INTEGER PRIMARY KEY "
      "AUTOINCREMENT, \"timestamp\" REAL NOT NULL);"
      "CREATE TABLE IF NOT EXISTS \"_HistoryChange\" (\"transactionToken\" INTEGER NOT NULL, "
      "\"entity\" TEXT NOT NULL, \"objectID\" INTEGER NOT NULL, \"kind\" INTEGER NOT NULL);"
      "CREATE INDEX IF NOT EXISTS \"_HistoryChange_transaction\" ON \"_HistoryChange\" "
      "(\"transactionToken\")");
}

Result<void, StoreError> record(Database& db, const HistoryBinding& binding,
                                const std::vector<HistoryChange>& changes) {
  std::map<std::string, std::vector<const HistoryChange*>> byStore;
  for (const auto& change : changes) {
    auto it = binding.storeAliasByEntity.find(change.entityName);
    if (it != binding.storeAliasByEntity.end()) byStore[it->second].push_back(&change);
  }
  const Date now = binding.clock ? binding.clock->now() : SystemClock().now();
  for (const auto& [alias, storeChanges] : byStore) {
    const std::string schema = quoteIdentifier(alias) + ".";
    Statement transaction = db.cachedStatement("INSERT INTO " + schema +
                                               "\"_HistoryTransaction\" (\"timestamp\") "
                                               "VALUES (?)");
    transaction.bindDouble(0, now.sinceReferenceDate);
    if (!transaction.run()) return failed(transaction, db);
    const std::int64_t token = db.lastInsertRowId();
    for (const HistoryChange* change : storeChanges) {
      Statement s = db.cachedStatement("INSERT INTO " + schema +
                                       "\"_HistoryChange\" (\"transactionToken\", \"entity\", "
                                       "\"objectID\", \"kind\") VALUES (?, ?, ?, ?)");
      s.bindInt64(0, token);
      s.bindText(1, change->entityName);
      s.bindInt64(2, change->objectID);
      s.bindInt64(3, static_cast<std::int64_t>(change->kind));
      if (!s.run()) return failed(s, db);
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
  while (s.step() == StepResult::row) {
    const std::int64_t rowToken = s.columnInt64(0);
    if (result.empty() || result.back().token != rowToken) {
      result.push_back({rowToken, Date{s.columnDouble(1)}, {}});
    }
    if (s.columnIsText(2)) {
      const auto kind = s.columnInt64(4);
      if (kind < 0 || kind > 2) continue;  // not written by this program: ignored
      result.back().changes.push_back(
          {s.columnText(2), s.columnInt64(3), static_cast<HistoryChange::Kind>(kind)});
    }
  }
  if (!s.succeeded()) return failed(s, db);
  return result;
}

Result<void, StoreError> prune(Database& db, std::int64_t throughToken) {
  Statement changes =
      db.cachedStatement("DELETE FROM \"_HistoryChange\" WHERE \"transactionToken\" <= ?");
  changes.bindInt64(0, throughToken);
  if (!changes.run()) return failed(changes, db);
  Statement transactions =
      db.cachedStatement("DELETE FROM \"_HistoryTransaction\" WHERE \"token\" <= ?");
  transactions.bindInt64(0, throughToken);
  if (!transactions.run()) return failed(transactions, db);
  return {};
}

}  // namespace platform::persistent_history
