#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/coalescing_write_queue.hpp"
#include "platform/foundation/defaults_value.hpp"
#include "platform/foundation/failure_episode.hpp"
#include "platform/foundation/file_generation.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/sandbox.hpp"

namespace platform {

/// A settings domain: named typed values kept in one JSON file, shared by every UserDefaults
/// object (in this process or another) opened on the same file.
///
/// Design note.
/// Invariants:
///  1. The file is only ever replaced whole (files::writeAtomically), never written in place, so a
///     reader sees a complete old or new file without taking a lock.
///  2. Every write is per key: under an exclusive flock of the domain's lock file the current file
///     is read again, the one key is changed, and the result written back. A key written by another
///     process in the meantime is therefore kept, not overwritten by a stale copy.
///  3. Reads come from a cache, reloaded when a check finds that the file at the path is no longer
///     the one loaded. The loaded file stays open (`loadedFile_`), so its inode cannot be reused
///     by a later file and mistaken for it; size and modification time catch edits in place by
///     hand. A check is a stat of the path, and a read makes one only when it may find something:
///      - Every object of this process on the same file shares a FileGeneration, bumped by each
///        of them that replaces or removes the file; a read checks when it moved, so a write
///        through one object is read at once through any other.
///      - Changes from outside (another process, a file edited or removed by hand) are found by
///        a read whose last check is older than kRecheckInterval (CLOCK_MONOTONIC_COARSE, read
///        without a system call), or at once by synchronize() and by an observer check.
///     A read of a domain that did not change in this process therefore makes no system call,
///     and sees another program's change at most kRecheckInterval (and a clock tick) late.
///     Writes always check the file, under the lock (invariant 2).
///  4. The registration domain lives in memory only: it answers for keys with no stored value,
///     appears in dictionaryRepresentation(), and is never written to the file.
///  5. A file that cannot be read or decoded is reported through the diagnostics callback, renamed
///     aside as "<name>.json.corrupt-<its modification time>" and read as empty. If it cannot be
///     moved aside the domain is `blocked_`: values change in memory only, so the file that may
///     still hold the user's data is never replaced. Anything but a regular file (a FIFO, a
///     folder) and a file above kMaxFileBytes count as unreadable, refused before a byte is read;
///     a change that would make the file larger than that is not stored.
///
///  6. Observation: each observer remembers the value it last reported (or saw when it began).
///     A check reads every observed key again and calls the observers whose value differs, then
///     remembers the new one; so a write that leaves a value equal is never reported, and a
///     change is reported once however many checks see it. Checks are queued on the main run
///     loop by this object's own writes and registrations, and by a FileWatcher on the file's
///     folder for writes by other objects and processes; each check first checks the file
///     (as synchronize()), so the change a watcher reports is read, never a cache older than it.
///     Quick changes may be coalesced: A then B then A again can go unreported, as the value
///     seen is the one already reported.
///  7. The watcher runs only while there is an observer; it is set up before the first
///     observer's starting value is read, and that value is read after a check of the file, so
///     no change after observe() returns is missed.
///  8. Writes that cannot reach the file (no lock, a full or read-only disk, a blocked domain) are
///     reported once per episode: the first failure, then one line when a write succeeds again.
///  9. While a WriteBatch is open, changes are kept in `batched_` and read from there at once;
///     the file is written once, when the outermost batch ends, with every batched key applied
///     to the file as it is then (as invariant 2). A batch of changes that leave the file as it
///     is writes nothing.
///
/// Threads and locks: every member takes `mutex_` (the cache, file state and the time and
/// generation of the last check); the shared FileGeneration is atomic. Observers live in
/// `observers_`, shared with queued checks and with Observation tokens, under its own mutex; that
/// one is taken before `mutex_`, never while holding it. Observer callbacks run on the main loop
/// with no lock held, so they may read, write, observe or end observations.
///
/// Durability: a domain of settings syncs every write to disk; a domain of values derived from
/// data kept elsewhere (widget payloads) may be opened `unsynced`: still replaced whole, never
/// flushed.
///
/// Queued writes: a domain opened with a CoalescingWriteQueue keeps its changes in `queued_`
/// (read from there at once, reported to observers as usual) and writes them to the file on the
/// queue, as invariant 2 says, all that wait in one write; the caller never waits for the disk.
/// The write runs in a second object on the same file (`fileWriter_`), so reads here never wait
/// for it; when it lands, this object takes the written file as its loaded one. While a write is
/// on its way (`writing_`) reads skip the file check: the file being replaced holds what this
/// object already answers, and reading it back would parse, on the caller's thread, what the
/// writer hands over a moment later. A change leaves `queued_` once the file holds it. The
/// destructor drains the queue: nothing is lost. Diagnostics of queued writes are called on the
/// queue's thread.
///
/// File layout (format 1): {"format": 1, "values": {"<key>": <tagged value>, ...}}, with each value
/// tagged by its kind (see DefaultsValue::toJson).
class UserDefaults {
 public:
  using Value = DefaultsValue;
  using Dictionary = DefaultsValue::Dictionary;
  /// Receives one line per problem with the file (unreadable, corrupt, write failed). It is called
  /// with the domain's lock held, so it must not call back into the same UserDefaults.
  using Diagnostics = std::function<void(std::string_view)>;

  /// Bytes a domain's file holds at most: settings and widget payloads take kilobytes; a larger
  /// file was not written by these programs and is refused unread (invariant 5).
  static constexpr std::uint64_t kMaxFileBytes = 4ull << 20;

  /// How long a read trusts its last check of the file when nothing in this process changed it
  /// (invariant 3): short against anything a person or another program does, long against the
  /// thousands of reads a second the app makes.
  static constexpr std::chrono::nanoseconds kRecheckInterval = std::chrono::milliseconds(1);

  /// The program's own domain: Library/Preferences/standard.json of the sandbox.
  static std::shared_ptr<UserDefaults> standard(const Sandbox& sandbox,
                                                Diagnostics diagnostics = {});

  /// A suite shared by the programs of an app group: it lives in that group's container, so every
  /// program using the same data folder reads and writes the same file.
  /// With `writes`, its changes reach the file on that queue (see "Queued writes").
  static std::shared_ptr<UserDefaults> suite(
      const Sandbox& sandbox, const std::string& name, Diagnostics diagnostics = {},
      files::Durability durability = files::Durability::synced,
      std::shared_ptr<CoalescingWriteQueue> writes = nullptr);

  /// A suite kept in `folder` (created when missing) as "<name>.json".
  static std::shared_ptr<UserDefaults> suite(
      const std::filesystem::path& folder, const std::string& name, Diagnostics diagnostics = {},
      files::Durability durability = files::Durability::synced,
      std::shared_ptr<CoalescingWriteQueue> writes = nullptr);

  /// Gathers the changes made through one UserDefaults while it lives (from any thread) into one
  /// write of the file (invariant 9). Batches nest. Each change reads back at once, in this
  /// object, and is reported to observers as usual; set() and removeObject() answer true for a
  /// change that is only batched.
  class WriteBatch {
   public:
    explicit WriteBatch(UserDefaults& defaults);
    ~WriteBatch();
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;

   private:
    UserDefaults& defaults_;
  };

  /// Ends an observation when destroyed (or reset()). Move-only; may outlive the UserDefaults.
  class Observation {
   public:
    Observation() = default;
    Observation(Observation&& other) noexcept;
    Observation& operator=(Observation&& other) noexcept;
    Observation(const Observation&) = delete;
    Observation& operator=(const Observation&) = delete;
    ~Observation() { reset(); }
    /// Stops the callback; when ended on the main thread it is not called again.
    void reset();
    bool active() const { return id_ != 0; }

   private:
    friend class UserDefaults;
    struct Registry;
    Observation(std::weak_ptr<Registry> registry, std::uint64_t id)
        : registry_(std::move(registry)), id_(id) {}
    std::weak_ptr<Registry> registry_;
    std::uint64_t id_ = 0;
  };
  using Observer = std::function<void(const std::optional<Value>&)>;

  /// Calls `observer` on the main run loop with the new value (nothing: no value any more)
  /// whenever the value visible under `key` changes, whether through this object, another object
  /// on the same file, or another process. Writes that leave it equal are not reported. Until the
  /// returned token is destroyed. Call on the main thread.
  [[nodiscard]] Observation observe(const std::string& key, Observer observer);

  /// Opens the domain kept in `file`. Without diagnostics, problems are printed to stderr.
  /// `durability` applies to every write of the file; `writes`, when given, runs them.
  explicit UserDefaults(std::filesystem::path file, Diagnostics diagnostics = {},
                        files::Durability durability = files::Durability::synced,
                        std::shared_ptr<CoalescingWriteQueue> writes = nullptr);
  ~UserDefaults();
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  /// The stored value, else the registered one, else nothing.
  std::optional<Value> object(const std::string& key) const;

  /// Stores `value` under `key`. True when the file now holds it (or the change is queued or
  /// batched); false when it could not be written (the value then lives in this object's memory
  /// only, and the failure is reported) or when the value cannot be encoded (a text that is not
  /// UTF-8; nothing changes).
  bool set(Value value, const std::string& key);

  /// Removes the stored value (a registered one shows again). True when the file was updated.
  bool removeObject(const std::string& key);

  /// Adds values to the registration domain (later registrations of a key replace earlier ones).
  void registerDefaults(const std::map<std::string, Value>& defaults);

  /// Checks the file now and reloads it if it changed, whoever changed it: for a program that
  /// reads because another program told it to (a reload), which must not read an older cache
  /// (invariant 3).
  void synchronize();

  /// Every key visible through this object: registered values overlaid by stored ones.
  Dictionary dictionaryRepresentation() const;

  /// Typed reads: the value under `key` when it has that kind, else nothing. integer() accepts an
  /// unsigned value that fits, unsignedInteger() a non-negative signed one; nothing else converts.
  std::optional<std::int64_t> integer(const std::string& key) const;
  std::optional<std::uint64_t> unsignedInteger(const std::string& key) const;
  std::optional<bool> boolean(const std::string& key) const;
  std::optional<double> doubleValue(const std::string& key) const;
  std::optional<std::string> string(const std::string& key) const;
  std::optional<Data> data(const std::string& key) const;
  std::optional<Date> date(const std::string& key) const;

  const std::filesystem::path& file() const { return file_; }

 private:
  /// Identity of the file a cache was loaded from.
  struct FileSignature {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    static FileSignature of(const struct stat& status);
    bool operator==(const FileSignature& other) const;
  };

  template <class T>
  std::optional<T> typed(const std::string& key, std::optional<T> (Value::*read)() const) const {
    const std::optional<Value> value = object(key);
    return value ? (*value.*read)() : std::nullopt;
  }
  std::optional<Value> lookupLocked(const std::string& key) const;
  // Checks the file unless the last check still holds (invariant 3).
  void reloadIfStaleLocked() const;
  // Checks the file now. `lockHeld`: the caller already holds the domain's flock (a second flock
  // in the same process would wait for itself).
  void reloadIfChangedLocked(bool lockHeld) const;
  void loadLocked(bool lockHeld) const;
  void setAsideLocked(const std::string& problem, bool lockHeld) const;
  void forgetLoadedFileLocked() const;
  // Keeps `file` open as the loaded one (invariant 3).
  void rememberLoadedFileLocked(files::FileReader&& file) const;
  using Changes = std::map<std::string, std::optional<Value>>;  // nothing: the key removed
  bool changeLocked(const std::string& key, std::optional<Value> value);
  // Writes `changes` into the file as it is now (invariant 2); `keys` names them in reports.
  bool writeChangesLocked(const Changes& changes, const std::string& keys);
  // Hands `changes` to the write queue (see "Queued writes").
  void queueWriteLocked(Changes changes);
  // Runs on the write queue: writes what waits in `queued_` through `fileWriter_`.
  void writeQueued();
  static std::string keyList(const Changes& changes);
  void endBatch();
  void report(std::string_view message) const;
  // Reports `message` when the write failure starts an episode (invariant 8).
  void reportWriteFailureLocked(std::string_view message);
  // Queues a check of the observed keys on the main loop, if anything is observed (invariant 6).
  void queueObserverCheck();

  const std::filesystem::path file_;
  const std::string fileName_;  // file_ as the write queue names it, made once
  const std::filesystem::path lockFile_;
  const Diagnostics diagnostics_;
  const files::Durability durability_;
  const std::shared_ptr<FileGeneration> generation_;  // shared with this process's objects on file_

  mutable std::mutex mutex_;   // guards every field below
  mutable Dictionary values_;  // the stored values as last loaded/written
  mutable std::optional<FileSignature> loadedSignature_;   // nothing: no file was there
  mutable std::unique_ptr<files::FileReader> loadedFile_;  // the loaded file, kept open
  mutable bool blocked_ = false;                           // see invariant 5
  // The last check of the file (invariant 3): the generation before it, and when it was made.
  mutable std::optional<std::uint64_t> checkedGeneration_;  // nothing: never checked
  mutable std::chrono::nanoseconds checkedAt_{};
  FailureEpisode writeFailures_;  // see invariant 8
  Dictionary registration_;
  int openBatches_ = 0;   // WriteBatch objects alive (invariant 9)
  Changes batched_;       // changes waiting for the outermost batch's end
  Changes queued_;        // changes handed to the write queue, not yet in the file
  bool writing_ = false;  // a queued write is between taking `queued_` and handing its file over

  // Queued writes only: the queue, and the object on the same file that writes on it.
  const std::shared_ptr<CoalescingWriteQueue> writeQueue_;
  const std::unique_ptr<UserDefaults> fileWriter_;

  // Observers and the watcher (invariants 6 and 7), under their own lock; shared with tokens
  // and queued checks, which find it emptied once this object is gone.
  const std::shared_ptr<Observation::Registry> observers_;
};

}  // namespace platform
