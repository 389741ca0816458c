#pragma once

// StoreContentsWalk: reads a store's files whole, a bounded slice at a time, so that SQLite meets
// any damage in the pages that hold its rows, without one long read holding up the store.
//
// Invariants:
//   1. It reads every b-tree of each file once, in key order: a table's rows by rowid, every
//      column of each (overflow pages included), and an index's entries by their columns and
//      rowid. Each slice picks up after the last key the one before read.
//   2. A slice is short read transactions on connections of the walk's own, opened read-only:
//      it fetches at most the pages it is given (ReadBudget) besides those of its first row, so
//      a checkpoint or a write of the store waits for no slice, and the walk writes nothing.
//   3. Damage SQLite meets (MetDamage::isDamage()) ends the walk with a `corrupt` error naming
//      the file; any other failure with that error. Nothing else ends it before its end.
//   4. An index key holding NULL or a blob ends that index's walk there: the store indexes
//      neither (its indexed attributes are numbers and texts, never absent).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/database.hpp"
#include "platform/store/value.hpp"

namespace platform {

class StoreContentsWalk {
 public:
  struct File {
    std::filesystem::path url;
    bool immutable = false;  // a store on read-only media (Database::OpenMode::immutable)
  };

  /// Whether a failure of the store's files is a reason to read them whole: the device failed
  /// to read or write them (an I/O error), which may have left damage where no read met it yet.
  static bool castsDoubt(const StoreError& failure);

  /// A walk over `files`, from their first page; an error when one cannot be opened or its
  /// schema read.
  static Result<std::unique_ptr<StoreContentsWalk>, StoreError> open(
      const std::vector<File>& files);

  /// Reads the next slice, of at most `pages` pages besides those of its first row
  /// (invariant 2). True once every b-tree was read to its end.
  Result<bool, StoreError> next(std::uint64_t pages);

 private:
  /// One b-tree: a table (no index name) or one of its indexes.
  struct Tree {
    std::size_t file = 0;
    std::string table;
    std::string index;                        // empty for the table itself
    std::vector<std::string> columns;         // the key: an index's columns, then the rowid
    std::optional<std::vector<Value>> after;  // the last key read; none before the first slice
  };
  StoreContentsWalk() = default;
  /// The trees of the file `connections_[file]` reads.
  Result<void, StoreError> listTrees(std::size_t file);
  /// The statement that reads `tree` on from where it stopped.
  std::string sliceQuery(const Tree& tree) const;

  std::vector<std::unique_ptr<Database>> connections_;  // one per file
  std::vector<Tree> trees_;
  std::size_t current_ = 0;  // the tree being read
};

}  // namespace platform
