#pragma once

// The mirror of a store with cloud options: it sends the store's changes to the private cloud
// database as records "CD_<Entity>" and takes the server's changes into the store.
//
// States:
//   idle      -- no pass runs (create(); a pass ended)
//   passing   -- a pass runs: export on the mirror's queue, then (whether or not the export
//                failed) the import's pages, each applied through the write scheduler while the
//                next is fetched (synchronize(), a save, a push, a retry)
//   stopped   -- nothing runs again (stop(), the destructor)
// Invariants:
//   1. One pass at a time; a request during a pass runs one more pass after it, and every
//      completion handed in runs once the pass that covers it has ended.
//   2. Network work never runs on the main thread nor while a write of the store's queue waits
//      for it: the export and the fetching run on the mirror's own queue, and only the applying
//      of a fetched page runs as a write.
//   3. Offline or failing, nothing is lost: the store keeps working, changes stay in history and
//      the pass is tried again after a pause that doubles from 2 up to 300 seconds.
//   4. After a page changed the store, the store's remote-change notification is posted.
//   5. Pages are applied in token order, one at a time; at most one more waits fetched, and it is
//      dropped when the page before it fails (the next pass fetches from the stored token).
//   6. An export the server refuses for good (permissionFailure: a read-only session, a privilege
//      taken away) makes the container's account restricted with the server's words, and the
//      next export it takes makes it available again (PostgresCloudContainer::setSendRefusal).
//   7. The mirror's connection to the store file comes from the store's coordinator: once the
//      store's files are kept as they are (found damaged under the app), it writes nothing into
//      them, closes keeping their write-ahead log, and no pass runs.
//   8. A pass whose page the store's writes refuse (no store loaded, a store found damaged) ends
//      with that error, as one whose page fails: nothing waits for it for ever.
//   9. An import ends with a page that has none more coming, applied with the store's writes,
//      even when the fetch brings nothing after pages that had more: the counts of what arrived
//      are settled then (MirrorShortfall invariant 3), and after a load once whatever came.
//  10. stop() ends the mirroring at any point within a statement's cancellation: the statement on
//      its way to the server is cancelled, no step starts after it, and the pass ends. What the
//      store took in stays (each page is one transaction with its token), and what was not
//      confirmed is sent again by the next start (MirrorExport invariant 1).

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/cloud/mirrored_store.hpp"
#include "platform/cloud/postgres_cloud_container.hpp"
#include "platform/foundation/dispatch_queue.hpp"
#include "platform/foundation/notification_center.hpp"
#include "platform/store/persistent_container.hpp"

namespace platform {

class CloudStoreMirroring : public StoreMirroring,
                            public std::enable_shared_from_this<CloudStoreMirroring> {
 public:
  /// A write of the mirror's, run with no refusal, or told why the store's writes refuse it (no
  /// store loaded, a store found damaged): then it does nothing but end what waits for it.
  using Write = std::function<void(const std::optional<std::string>& refusal)>;
  /// Runs a write with the store's other writes (the app's write queue), each exactly once.
  using WriteScheduler = std::function<void(Write write)>;

  struct Options {
    WriteScheduler writes;  // none: pages are applied on the mirror's queue
    NotificationCenter* notifications = nullptr;
    CloudLog log;
    // Records per save. Each save is a transaction the server syncs to disk and a few round
    // trips; a save of a few thousand keeps that small beside the rows' own writing.
    std::size_t batchSize = 4000;
    std::int64_t historyPage = 20000;    // changes of the store's history an export reads at a time
    int pageSize = 1000;                 // records per fetched page
    std::vector<AttributeLimit> limits;  // what the store can hold of the values that arrive
    std::vector<KeyRule> keys;           // that installs hand out by themselves
  };

  static std::shared_ptr<CloudStoreMirroring> create(
      std::shared_ptr<PostgresCloudContainer> container, Options options);
  ~CloudStoreMirroring() override;

  void storeDidLoad(const PersistentStoreDescription& description,
                    const std::shared_ptr<PersistentStoreCoordinator>& coordinator) override;
  void contextDidSave(const StoreChanges& changes) override;

  /// Asks for a pass; `completion` runs (on the mirror's thread) when a pass after this call ended.
  void synchronize(std::function<void()> completion = {});
  /// Waits until no pass runs or is asked for (a pass asked for while one runs included): what the
  /// passes fetched is then in the store. Never call it on the mirror's queue.
  void finishPasses();
  /// As finishPasses(), waiting `limit` at most (real time: for a program that ends); whether no
  /// pass runs or is asked for now.
  bool finishPasses(std::chrono::milliseconds limit);
  /// Ends the mirroring (invariant 10): cancels a running pass's network step and waits for it,
  /// runs nothing more. Pushes that come later are delivered at once, with nothing to take in
  /// first.
  void stop();
  /// Errors of the last pass (none when it completed), for diagnostics and tests.
  std::optional<std::string> lastError() const;

 private:
  CloudStoreMirroring(std::shared_ptr<PostgresCloudContainer> container, Options options);
  bool isStopped() const;
  void startPass();
  /// Imports from the stored server token on.
  void importPage();
  CloudResult<RecordChanges> fetchPage(std::int64_t token);
  /// Hands a page fetched from `token` to the store's writes and fetches the one after it.
  void takePage(CloudResult<RecordChanges> page, std::int64_t token);
  void applyPage(const std::shared_ptr<MirroredStore>& store, const RecordChanges& page);
  /// Ends the pass a page the store's writes refused belonged to (invariant 8).
  void pageRefused(const std::string& refusal);
  void pageApplied(const std::optional<std::string>& error, bool more, std::int64_t token);
  void finishImport(std::int64_t token);
  /// Ends the pass with the export's error, if any, and the import's.
  void endPass(std::optional<std::string> importError);

  const std::shared_ptr<PostgresCloudContainer> container_;
  const Options options_;
  const std::shared_ptr<DispatchQueue> queue_;
  // Everything below is read and written on queue_ only, except where the mutex says. A page
  // being applied holds the store too: passes never overlap, so it has one user at a time.
  std::shared_ptr<MirroredStore> store_;
  bool reconcile_ = true;  // the first pass after a load also sends what history cannot tell
  bool settleDue_ = true;  // the import's end is to be applied even without records (invariant 9)
  int retryPause_ = 0;     // seconds; 0 while the last pass succeeded
  std::optional<std::string> exportError_;  // of the running pass
  // The page after the one being applied, fetched meanwhile; taken when that one is in the store.
  std::optional<CloudResult<RecordChanges>> prefetched_;
  std::set<std::string> setAside_;  // the records logged as set aside, with why
  mutable std::mutex mutex_;        // guards the fields below (asked for from any thread)
  bool stopped_ = false;
  bool passing_ = false;
  bool again_ = false;
  std::condition_variable passEnded_;           // told when passing_ turns false
  std::vector<std::function<void()>> waiting_;  // completions of the running pass
  std::vector<std::function<void()>> next_;     // completions of the pass after it
  std::optional<std::string> lastError_;
  std::vector<std::string> mirroredEntities_;  // of the loaded store; saves of others are ignored
};

}  // namespace platform
