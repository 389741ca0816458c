#pragma once

// FaultySqliteVfs: an SQLite file layer (VFS) for tests that passes every call to the real
// default layer and fails the ones a test chooses, the way a full disk, a failing device or a
// read-only folder would. While an instance lives the layer is SQLite's default, so the store
// under test uses it without knowing; a test makes one before its store opens.
//
// Invariants:
//  1. Calls are counted per kind (write, sync, open, and the reads of a database file's pages,
//     read or mapped) from the instance's creation, every file and thread together; a fault
//     planned "from the Nth" fails call N and every later one of that kind until heal().
//  2. Only the chosen kinds fail; everything else (reads, locks, shared memory) behaves as the
//     real layer does, so a store that was never written stays intact.
//  3. With read-only opens set, an open that asks for read-write gets a read-only file instead
//     (SQLite then answers writes with SQLITE_READONLY), as a read-only data folder would.
//  4. The layer's tables live as long as the process: a connection opened through it may
//     outlive the instance (the app keeps its store open), and then simply passes through.
//     One instance at a time.
//  5. Any thread may call any member.

#include <sqlite3.h>

#include <cstddef>
#include <limits>

namespace korvane::testing_support {

class FaultySqliteVfs {
 public:
  static constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();

  /// Makes the layer SQLite's default; a second live instance stops the program.
  FaultySqliteVfs();
  /// Heals and hands the default back to the real layer.
  ~FaultySqliteVfs();
  FaultySqliteVfs(const FaultySqliteVfs&) = delete;
  FaultySqliteVfs& operator=(const FaultySqliteVfs&) = delete;

  /// Write number `n` (1-based, counted from creation) and every later one fail with `code`
  /// (SQLITE_FULL: the disk is full; SQLITE_IOERR_WRITE: the device fails).
  void failWritesFrom(std::size_t n, int code = SQLITE_FULL);
  /// The next write and every later one fail (the disk is full from now on).
  void failWritesFromNow(int code = SQLITE_FULL) { failWritesFrom(writes() + 1, code); }
  void failSyncsFrom(std::size_t n, int code = SQLITE_IOERR_FSYNC);
  void failOpensFrom(std::size_t n, int code = SQLITE_CANTOPEN);
  void setReadOnlyOpens(bool readOnly);
  /// No call fails from now on (the disk has room again).
  void heal();

  std::size_t writes() const;
  std::size_t syncs() const;
  std::size_t opens() const;
  /// Pages read from database files (not their logs), copied out or mapped.
  std::size_t databasePageReads() const;
  /// Calls the layer failed on purpose.
  std::size_t injectedFailures() const;
};

/// A fixture's first base, so the failing file layer is in place before its other bases open a
/// store.
struct FaultyDisk {
  FaultySqliteVfs disk;
};

}  // namespace korvane::testing_support
