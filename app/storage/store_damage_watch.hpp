#pragma once

// StoreDamageWatch: notices a store file or log that another program removed, replaced, cut
// short or damaged under the app (SQLite cannot tell), and damage SQLite met in the pages it
// read, and keeps what the run committed.
//
// Invariants:
//   1. What a check costs does not grow with what the store holds. After every group of writes
//      the files are looked at (the path names the file loaded, which has not shrunk, and the
//      log the connections have open; no statement met damage: afterGroup()); a check of their
//      first pages runs as a write of its own (filesCheck()), at most one waiting at a time.
//      The files are read whole only when there is a reason to doubt them (a run that did not
//      end cleanly, a write that failed with an I/O error: checkContents()), once per reason,
//      off the main thread and the writer, a slice at a time (StoreContentsCheck).
//   2. A file found so, or a write the store failed as corrupt, is damage: noticed once, and
//      from then on isDamaged() holds and damage() answers that first damage, naming the rescue
//      folder (DatabaseProvider::kRescueFolderKey). Every write of its group fails with it.
//   3. When damage is noticed, before anything else, no connection is left to checkpoint into
//      the files or delete their write-ahead logs when it closes, and none is opened by their
//      paths again. Then what the run committed is kept in a rescue folder beside the store:
//      each store as an open connection reads it, a copy of what the path holds, and the logs,
//      moved away so that no later start folds them into the file the path names then (see
//      platform/store/store_rescue.hpp). The damage, and the log line, say what reads back
//      from the folder (RescuedTrips), and the log line what the rescue could not keep.
//   4. A later launch is told about each rescue folder once (takeUntoldRescueFolders()), with
//      what reads back from it then.
//   5. Damage is told as what it is: a page SQLite found damaged (MetDamage::isDamage() of the
//      failure) as damage, and its file, still the one loaded, moved into the rescue folder once
//      so that the next load makes a new store and the app records again; a file or log another
//      program removed, replaced or cut as a change from outside, its path left as it is.

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/storage/database_provider.hpp"
#include "app/storage/provider_log.hpp"
#include "app/storage/rescued_trips.hpp"
#include "app/storage/store_contents_check.hpp"
#include "platform/store/persistent_container.hpp"

namespace korvane {

class StoreDamageWatch {
 public:
  /// `contentsExecutor` runs the slices of a whole read of the files; damage it meets goes to
  /// `damageFound`, which has a write fail with it (so that afterGroup() notices it).
  StoreDamageWatch(ProviderLog log, platform::AsyncExecutor contentsExecutor,
                   StoreContentsCheck::DamageFound damageFound)
      : log_(log), contents_(std::move(log), std::move(contentsExecutor), std::move(damageFound)) {}

  /// Whether a store file was found damaged (invariant 2).
  bool isDamaged() const { return isDamaged_.load(); }
  /// The damage found first, naming the rescue folder; none while no file was found damaged.
  std::optional<platform::StoreError> damage() const;

  /// Looks at `container`'s files after a group of writes ended with `failures`, one per write:
  /// each becomes the damage when a file changed under the app or it failed as corrupt; one
  /// that failed with an I/O error has the files read whole (invariants 1, 2).
  void afterGroup(platform::PersistentContainer& container,
                  std::vector<std::optional<platform::StoreError>>& failures);

  /// Takes the one files check that may wait in the queue: false when one waits already.
  bool claimFilesCheck() { return !isCheckQueued_.exchange(true); }
  /// The claimed check, as the block of a write of its own: it refuses its write when a file of
  /// `container` changed or its first pages read damaged (a group's check, and more); a
  /// container gone meanwhile (a reload) was just checked.
  DatabaseProvider::WriteBlock filesCheck(std::weak_ptr<platform::PersistentContainer> container);

  /// Has `container`'s files read whole in the background, for `reason`, unless they already
  /// were for it (invariant 1).
  void checkContents(platform::PersistentContainer& container, const std::string& reason);
  /// Ends a whole read of the files under way (a reload, the end of the run).
  void stopContentsCheck() { contents_.stop(); }

  /// The rescue folders beside `stores` that no launch told about yet, each read back, logged
  /// and marked told (invariant 4).
  std::vector<RescuedTrips> takeUntoldRescueFolders(
      const std::vector<std::filesystem::path>& stores);

 private:
  /// Keeps the files as they are and copies them aside, once (invariant 3); answers the damage
  /// as every write hears it from then on.
  platform::StoreError noticed(const platform::StoreError& found,
                               platform::PersistentContainer& container);

  const ProviderLog log_;
  mutable std::mutex mutex_;  // guards damage_
  std::optional<platform::StoreError> damage_;
  std::atomic<bool> isDamaged_{false};
  std::atomic<bool> isCheckQueued_{false};
  std::mutex reasonsMutex_;                   // guards contentsReasons_
  std::vector<std::string> contentsReasons_;  // the reasons the files were read whole for
  StoreContentsCheck contents_;               // last: its slices end before the members above go
};

}  // namespace korvane
