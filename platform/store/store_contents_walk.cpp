/*
 * Steps through files on their own connections, one tree after another, in slices that a page
 * budget cuts off. open() connects to each file and lists its trees, and next() then runs the
 * query sliceQuery() builds for the current tree, storing the key of each row it meets. That
 * stored key is the only link between slices: the next query starts strictly after it.
 */
#include "platform/store/store_contents_walk.hpp"

#include <sqlite3.h>

#include "platform/store/met_damage.hpp"
#include "platform/store/read_budget.hpp"

namespace platform {
namespace {

/// `error` as the walk answers it: damage is `corrupt`, whatever SQLite called it (invariant 3).
StoreError walkError(StoreError error) {
  // Only the code changes; sqliteCode stays, so a caller can still see what SQLite reported.
  if (MetDamage::isDamage(error.sqliteCode)) error.code = StoreError::Code::corrupt;
  return error;
}

StoreError statementError(const Statement& s, const Database& db) {
  return walkError(makeSqliteError(s.errorCode(), s.errorMessage(), db.path()));
}

}  // namespace

bool StoreContentsWalk::castsDoubt(const StoreError& failure) {
  // The low byte of an extended code is its primary code: SQLITE_IOERR_READ is 266, and 266 & 0xff
  // is 10, SQLITE_IOERR.
  return (failure.sqliteCode & 0xff) == SQLITE_IOERR;
}

Result<std::unique_ptr<StoreContentsWalk>, StoreError> StoreContentsWalk::open(
    const std::vector<File>& files) {
  std::unique_ptr<StoreContentsWalk> walk(new StoreContentsWalk());
  for (const File& file : files) {
    auto opened = Database::open(
        file.url, file.immutable ? Database::OpenMode::immutable : Database::OpenMode::readOnly);
    if (!opened) return walkError(opened.error());
    walk->connections_.push_back(std::move(opened.value()));
    if (auto listed = walk->listTrees(walk->connections_.size() - 1); !listed.ok()) {
      return listed.error();
    }
  }
  return walk;
}

Result<void, StoreError> StoreContentsWalk::listTrees(std::size_t file) {
  Database& db = *connections_[file];
  std::vector<Tree> found;
  {
    // Views and virtual tables have no b-tree of their own, so the rootpage test leaves them out.
    Statement s = db.prepare(
        "SELECT type, name, tbl_name FROM sqlite_schema WHERE type IN ('table', 'index') AND "
        "rootpage > 0 ORDER BY rootpage");
    while (s.step() == StepResult::row) {
      Tree tree;
      tree.file = file;
      tree.table = s.columnText(2);
      if (s.columnText(0) == "index") tree.index = s.columnText(1);
      found.push_back(std::move(tree));
    }
    if (!s.succeeded()) return statementError(s, db);
  }
  for (Tree& tree : found) {
    if (!tree.index.empty()) {
      Statement s = db.prepare("SELECT name FROM pragma_index_info(?) ORDER BY seqno");
      s.bindText(0, tree.index);
      bool named = true;  // an index over expressions has no column to walk it by
      while (s.step() == StepResult::row) {
        named = named && !s.columnIsNull(0);
        tree.columns.push_back(s.columnText(0));
      }
      if (!s.succeeded()) return statementError(s, db);
      if (!named) continue;
    }
    trees_.push_back(std::move(tree));
  }
  return {};
}

// For an index i on t(a) that has been read before, this gives SELECT a, rowid FROM t INDEXED BY i
// WHERE (a, rowid) > (?, ?) ORDER BY a, rowid. The rowid makes each key unique: after (5, 2) the
// entry (5, 3) still follows, though both hold 5.
std::string StoreContentsWalk::sliceQuery(const Tree& tree) const {
  std::string key;
  for (const auto& column : tree.columns) key += quoteIdentifier(column) + ", ";
  key += "rowid";
  std::string sql =
      "SELECT " + key + (tree.index.empty() ? ", *" : "") + " FROM " + quoteIdentifier(tree.table);
  // Each b-tree by itself: a table read as it is, not through an index that covers the query.
  sql += tree.index.empty() ? std::string(" NOT INDEXED")
                            : " INDEXED BY " + quoteIdentifier(tree.index);
  if (tree.after) {
    std::string marks = "?";
    for (std::size_t i = 1; i < tree.after->size(); ++i) marks += ", ?";
    sql += " WHERE (" + key + ") > (" + marks + ")";
  }
  return sql + " ORDER BY " + key;
}

Result<bool, StoreError> StoreContentsWalk::next(std::uint64_t pages) {
  if (current_ >= trees_.size()) return true;
  Tree& tree = trees_[current_];
  Database& db = *connections_[tree.file];
  const std::size_t keyColumns = tree.columns.size() + 1;  // and the rowid
  Statement s = db.cachedStatement(sliceQuery(tree));
  if (tree.after) {
    for (std::size_t i = 0; i < keyColumns; ++i) s.bindValue(static_cast<int>(i), (*tree.after)[i]);
  }
  std::optional<ReadBudget> budget;  // from the first row on: every slice gets somewhere
  StepResult step = s.step();
  for (; step == StepResult::row; step = s.step()) {
    std::vector<Value> key;
    for (std::size_t i = 0; i < keyColumns; ++i) key.push_back(s.columnValue(static_cast<int>(i)));
    // Stored before the budget starts, so even a slice that ends right after its first row moves
    // the walk on.
    tree.after = std::move(key);
    if (!budget) budget.emplace(db, pages);
  }
  if (step == StepResult::done) {
    // A finished tree ends the slice even with pages left to spend; an empty one does so without
    // ever starting a budget.
    ++current_;
    return current_ >= trees_.size();
  }
  // A spent budget also stops step() short of done, so it is tested before the stop is taken for a
  // failure.
  if (budget && budget->exhausted()) return false;  // the slice is spent; the tree goes on
  return statementError(s, db);
}

}  // namespace platform
