#pragma once

// StoreCheckpointer: carries what a store's write-ahead log holds into the store's file, the one
// way that happens while the store is loaded (the coordinator's connections leave checkpoints to
// it), so that the file's token changes whenever what the file holds does, and keeps the record
// beside the file (write_ahead_log_owner.hpp).
//
// Invariants:
//   1. The record names the file as it was when its log last started afresh, from start() on:
//      start() names the file as the load found it (a log folded in then was written over that
//      file, or over one it carried pages of the log into), and a checkpoint that emptied the
//      log names the file as it is then, before the write that made it due returns. A record
//      that cannot be rewritten is removed: a log beside no record is kept apart with a copy of
//      its file, never folded into another. (A connection outside the write queue that commits
//      between the checkpoint and the record leaves a log a crash sets aside, never folds.)
//   2. A checkpoint changes the file's token first: the new token is committed into the log and
//      carried into the file with everything before it, so every checkpoint changes the file's
//      first page, and no copy of the file taken before it shows that page.
//   3. A checkpoint is due before the run's first write (the file then takes a token no copy
//      taken before the run carries, and a run that writes nothing changes nothing), once the log
//      holds kDuePages pages, and at the end of a run whose log holds commits.
//   4. A checkpoint waits for no other connection: one that finds the log in use carries what it
//      can, stays due and is tried again after a later commit, with the token it committed.
//   5. Nothing is carried into the file once its files are kept as they are (FileKeeping):
//      keep() waits for a checkpoint that is carrying, which holds no other lock meanwhile.
//   6. One checkpoint of a store runs at a time; a commit may be told of from any thread.

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/result.hpp"
#include "platform/store/database.hpp"
#include "platform/store/file_keeping.hpp"
#include "platform/store/write_ahead_log_owner.hpp"

namespace platform {

class StoreCheckpointer {
 public:
  using FileToken = write_ahead_log_owner::FileToken;

  /// Pages a log holds when a checkpoint falls due: SQLite's own automatic checkpoint's.
  static constexpr int kDuePages = 1000;

  /// For the store at `store`, whose load folds a left log in when `foldedALog`, and whose files
  /// `keeping` may keep as they are.
  StoreCheckpointer(std::filesystem::path store, bool foldedALog,
                    std::shared_ptr<const FileKeeping> keeping)
      : store_(std::move(store)),
        keeping_(std::move(keeping)),
        foldedALog_(foldedALog),
        hasCommits_(foldedALog) {}

  /// Writes the record of the file as `db` reads it, the store `schema` on it, before the run's
  /// first commit (invariant 1), and clears what an interrupted write of it left; why not when it
  /// cannot.
  Result<void, std::string> start(Database& db, std::string_view schema);
  /// Whether this run wrote the record: from then on it is beside the path until the run ends.
  bool wroteRecord() const;

  /// True once, before the run's first write: the checkpoint due then (invariant 3).
  bool isFirstWrite() { return !wrote_.exchange(true); }
  /// Tells of a commit that left the store's log `pages` pages long (invariant 3).
  void logGrew(int pages);
  bool isDue() const { return due_; }
  /// Whether the log holds commits since the last checkpoint.
  bool hasCommits() const { return hasCommits_; }

  /// Checkpoints the store, `schema` on `db`, which is in no transaction (invariants 1, 2, 4, 5):
  /// true when the log is empty afterwards, false when another connection or checkpoint or the
  /// kept files kept it from that (it stays due then), and why not when the token or the record
  /// cannot be written.
  Result<bool, std::string> checkpoint(Database& db, std::string_view schema);

 private:
  const std::filesystem::path store_;
  const std::shared_ptr<const FileKeeping> keeping_;
  const bool foldedALog_;
  /// What becomes of the record beside the file when it cannot be rewritten (invariant 1).
  enum class IfUnwritten : bool { keepTheRecord, removeIt };
  /// Makes the record name the file as it is now, read through `db` (never through a descriptor
  /// of its own, which would drop the connections' locks on the file).
  Result<void, std::string> recordTheFile(Database& db, std::string_view schema,
                                          IfUnwritten ifUnwritten);

  mutable std::mutex mutex_;  // held by a checkpoint; guards everything below but the atomics
  FileToken token_ = 0;       // the file's, as this run last recorded it
  std::optional<FileToken> committed_;  // the token of a checkpoint that has not emptied the log
  bool wroteRecord_ = false;
  std::atomic<bool> due_{false};
  std::atomic<bool> hasCommits_;
  std::atomic<bool> wrote_{false};
};

}  // namespace platform
