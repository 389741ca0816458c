#include "platform/cloud/mirror_export.hpp"

#include <malloc.h>

#include <algorithm>
#include <future>
#include <map>
#include <vector>

#include "platform/cloud/mirror_keys.hpp"
#include "platform/cloud/mirror_metadata.hpp"
#include "platform/cloud/mirror_shortfall.hpp"
#include "platform/cloud/record_name.hpp"
#include "platform/cloud/record_translation.hpp"
#include "platform/store/persistent_history.hpp"
#include "platform/store/transaction.hpp"

namespace platform {
namespace {

using ObjectKey = std::pair<std::string, std::int64_t>;  // entity, objectID

struct PendingChange {
  bool deletion = false;
  Date when;
};

using PendingChanges = std::map<ObjectKey, PendingChange>;
/// The pending changes in the order they are sent (sendingOrder()).
using SendingOrder = std::vector<PendingChanges::const_iterator>;

/// The saves of a batch, each with the object it is of.
struct ExportBatch {
  std::vector<RecordSave> saves;
  std::vector<ObjectKey> objects;
};

CloudError storeFailure(const StoreError& e) {
  return CloudError{CloudError::serverRejected, "The mirrored store: " + e.description};
}

std::string describe(Date date) {
  return std::to_string(date.sinceReferenceDate);
}

std::string kindOf(bool deletion) {
  return deletion ? "deletion" : "change";
}

/// Whether objects of `entity` are counted by another (a trip's points): they go before it.
bool isCountedEntity(const MirroredStore& store, const std::string& entity) {
  for (const KeyRule& rule : store.keys) {
    if (rule.countAttribute.empty()) continue;
    for (const auto& reference : rule.references) {
      if (reference.counted && reference.entity == entity) return true;
    }
  }
  return false;
}

/// Adds a page of history to the changes, one entry per object, the last change deciding: those
/// of counted objects to `now`, the others (a few, one a trip) to `last`.
void addChanges(const MirroredStore& store, const std::vector<HistoryTransaction>& page,
                PendingChanges& now, PendingChanges& last) {
  for (const auto& transaction : page) {
    for (const auto& change : transaction.changes) {
      if (!store.entity(change.entityName)) continue;
      auto& into = isCountedEntity(store, change.entityName) ? now : last;
      into[{change.entityName, change.objectID}] = {change.kind == HistoryChange::Kind::deletion,
                                                    transaction.timestamp};
    }
  }
}

/// What history cannot tell (the changes made while the store was not mirrored): every object the
/// server has no record of, and every record whose object is gone; what history brought stays.
Result<void, CloudError> addUnmirrored(MirroredStore& store, MirrorMetadata& meta,
                                       PendingChanges& now, PendingChanges& last) {
  const Date when = SystemClock().now();
  for (const EntityDescription* entity : store.entities) {
    auto& into = isCountedEntity(store, entity->name()) ? now : last;
    auto unmirrored = meta.unmirroredObjects(entity->name());
    if (!unmirrored) return storeFailure(unmirrored.error());
    for (auto id : unmirrored.value()) into.try_emplace({entity->name(), id}, false, when);
    auto orphaned = meta.orphanedRecords(entity->name());
    if (!orphaned) return storeFailure(orphaned.error());
    for (const auto& r : orphaned.value()) {
      into.try_emplace({entity->name(), r.objectID}, true, when);
    }
  }
  return {};
}

/// The changes in the order they go out: each entity's as the objects were made.
SendingOrder sendingOrder(const PendingChanges& pending) {
  SendingOrder order;
  order.reserve(pending.size());
  for (auto it = pending.cbegin(); it != pending.cend(); ++it) order.push_back(it);
  return order;
}

/// The saves for up to `count` pending changes from `next` on, which it advances past them. It only
/// reads, in one read transaction: an object sent for the first time gets its record name from what
/// it is (recordNameFor()), stored with the server's answer.
CloudResult<ExportBatch> makeSaves(MirroredStore& store, MirrorMetadata& meta, MirrorKeys& keys,
                                   MirrorShortfall& shortfall, SendingOrder::const_iterator& next,
                                   SendingOrder::const_iterator end, std::size_t count) {
  ExportBatch queue;
  queue.saves.reserve(count);
  queue.objects.reserve(count);
  // One read of the store for the batch: a statement outside a transaction locks the file anew.
  Transaction reading(*store.db);
  if (auto begun = reading.begin(Transaction::Mode::deferred); !begun.ok()) {
    return storeFailure(begun.error());
  }
  for (; next != end && count > 0; ++next, --count) {
    const auto& [key, change] = **next;
    const auto& [entityName, objectID] = key;
    const EntityDescription& entity = *store.entity(entityName);
    auto mapped = meta.recordFor(entityName, objectID);
    if (!mapped) return storeFailure(mapped.error());
    if (!mapped.value()) {
      // A name it inherited is its record's as a row of it would be: the server may have it.
      auto inherited = keys.names().nameFor(entityName, objectID);
      if (!inherited) return storeFailure(inherited.error());
      if (inherited->inherited) {
        mapped.value() = MirroredRecord{entityName, objectID, inherited->recordName, {}, 0};
      }
    }
    std::optional<CloudFields> fields;
    if (!change.deletion) {
      auto read = record_translation::readFields(*store.db, entity, objectID);
      if (!read) return storeFailure(read.error());
      fields = std::move(read.value());
      if (fields) {
        // Counted before the keys leave this install's.
        auto given = shortfall.departing(entity, *fields);
        if (given.ok()) given = keys.departing(entity, *fields);
        if (!given.ok()) return storeFailure(given.error());
      }
    }
    // An object gone by now is sent as deleted; one the server never had needs nothing.
    if (!fields && !mapped.value()) continue;
    RecordSave save;
    save.record.recordType = record_translation::recordType(entityName);
    save.record.recordName = mapped.value() ? mapped.value()->recordName
                                            : recordNameFor(store.deviceID, entityName, objectID);
    save.record.zone = store.zone;
    save.record.deleted = !fields;
    if (fields) save.record.fields = std::move(*fields);
    save.record.modificationDate = change.when;
    save.record.modifiedByDevice = store.deviceID;
    if (mapped.value() && !mapped.value()->changeTag.empty()) {
      save.expectedChangeTag = mapped.value()->changeTag;
    }
    save.newName = !mapped.value();
    queue.saves.push_back(std::move(save));
    queue.objects.push_back(key);
  }
  if (auto ended = reading.commit(); !ended.ok()) return storeFailure(ended.error());
  return queue;
}

/// Stores what the server answered for a batch; adds the saves to send again over newer server
/// copies to `overwrites`.
Result<void, CloudError> settleAnswers(MirroredStore& store, MirrorMetadata& meta,
                                       const ExportBatch& batch,
                                       const std::vector<RecordSaveResult>& answers,
                                       ExportBatch& overwrites, std::size_t& sent) {
  Transaction transaction(*store.db);
  if (auto begun = transaction.begin(); !begun.ok()) return storeFailure(begun.error());
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const RecordSave& save = batch.saves[i];
    const ObjectKey& object = batch.objects[i];
    const RecordSaveResult& answer = answers[i];
    if (answer.saved) {
      ++sent;
      auto done = save.record.deleted
                      ? meta.remove(save.record.recordName)
                      : meta.save({object.first, object.second, save.record.recordName,
                                   answer.saved->changeTag, answer.saved->changeSequence});
      if (!done.ok()) return storeFailure(done.error());
      continue;
    }
    if (!answer.conflict) continue;
    const CloudRecord& server = *answer.conflict;
    const bool local =
        localChangeWins({save.record.modificationDate, store.deviceID, save.record.deleted},
                        {server.modificationDate, server.modifiedByDevice, server.deleted});
    if (save.newName && !local) {
      // The server's copy of a record this install had not heard back for (another install
      // changed it meanwhile) is the object's record: the import brings that copy onto it.
      auto done =
          meta.save({object.first, object.second, save.record.recordName, server.changeTag, 0});
      if (!done.ok()) return storeFailure(done.error());
    }
    store.write(LogLevel::warning,
                "Cloud conflict on " + save.record.recordType + " " + save.record.recordName +
                    ": this install's " + kindOf(save.record.deleted) + " of " +
                    describe(save.record.modificationDate) +
                    (local ? " replaces " : " gives way to ") + "the server's " +
                    kindOf(server.deleted) + " of " + describe(server.modificationDate) + " by " +
                    server.modifiedByDevice);
    if (local) {
      RecordSave again = save;
      again.overwrite = true;
      overwrites.saves.push_back(std::move(again));
      overwrites.objects.push_back(object);
    }
  }
  if (auto committed = transaction.commit(); !committed.ok()) {
    return storeFailure(committed.error());
  }
  return {};
}

/// The changes this export's batches numbered on the server, as far as they follow one another
/// from the first batch on: past a change another save numbered between two batches, nothing is
/// known to be this install's.
class OwnChanges {
 public:
  void add(const ChangeSpan& batch) {
    if (!span_) {
      span_ = batch;
    } else if (!broken_ && batch.after == span_->upTo) {
      span_->upTo = batch.upTo;
    } else {
      broken_ = true;
    }
  }
  /// Where an import that has read up to `token` goes on from: past this export's changes when
  /// they begin at or before it (they are this install's own, which it passes over anyway).
  std::int64_t importFrom(std::int64_t token) const {
    return span_ && span_->after <= token && token < span_->upTo ? span_->upTo : token;
  }

 private:
  std::optional<ChangeSpan> span_;
  bool broken_ = false;
};

/// Sends a batch and stores the answers.
std::optional<CloudError> sendBatch(MirroredStore& store, MirrorMetadata& meta,
                                    CloudRecordStore& records, const ExportBatch& batch,
                                    ExportBatch& overwrites, std::size_t& sent, OwnChanges& own) {
  if (batch.saves.empty()) return std::nullopt;
  ChangeSpan numbered;
  auto answers = records.saveRecords(batch.saves, &numbered);
  if (!answers) return answers.error();
  own.add(numbered);
  auto settled = settleAnswers(store, meta, batch, answers.value(), overwrites, sent);
  if (!settled.ok()) return settled.error();
  return std::nullopt;
}

/// A batch on its way to the server, sent from a thread of its own: meanwhile the mirror makes
/// the next batch and stores the answers to the last one, so the store's work and the server's
/// overlap. The store is only ever used from the mirror's thread.
class BatchInFlight {
 public:
  BatchInFlight(CloudRecordStore& records, ExportBatch batch)
      : batch_(std::move(batch)), answers_(std::async(std::launch::async, [&records, this] {
          return records.saveRecords(batch_.saves, &numbered_);
        })) {}
  ~BatchInFlight() {
    if (answers_.valid()) answers_.wait();  // the thread reads batch_
  }
  BatchInFlight(const BatchInFlight&) = delete;
  BatchInFlight& operator=(const BatchInFlight&) = delete;

  const ExportBatch& batch() const { return batch_; }
  /// Waits for the server's answers; once only.
  CloudResult<std::vector<RecordSaveResult>> answers() { return answers_.get(); }
  /// The changes the batch numbered, once answered.
  const ChangeSpan& numbered() const { return numbered_; }

 private:
  const ExportBatch batch_;
  ChangeSpan numbered_;  // written by the sending thread before its answers
  std::future<CloudResult<std::vector<RecordSaveResult>>> answers_;
};

/// The first `count` saves of `queue`, taken out of it.
ExportBatch takeFront(ExportBatch& queue, std::size_t count) {
  const auto n = static_cast<std::ptrdiff_t>(std::min(count, queue.saves.size()));
  ExportBatch front;
  front.saves.assign(std::make_move_iterator(queue.saves.begin()),
                     std::make_move_iterator(queue.saves.begin() + n));
  front.objects.assign(queue.objects.begin(), queue.objects.begin() + n);
  queue.saves.erase(queue.saves.begin(), queue.saves.begin() + n);
  queue.objects.erase(queue.objects.begin(), queue.objects.begin() + n);
  return front;
}

/// One export's sending: the changes go out a part at a time (sendChanges()), a batch's saves made
/// while the one before is on its way, so an export of any size holds two batches.
class ExportSending {
 public:
  ExportSending(MirroredStore& store, MirrorMetadata& meta, CloudRecordStore& records,
                std::size_t batchSize, const std::function<bool()>& stopping,
                MirrorExportResult& result)
      : store_(store),
        meta_(meta),
        records_(records),
        keys_(store),
        shortfall_(store, keys_),
        batchSize_(batchSize),
        stopping_(stopping),
        result_(result) {}

  /// Forgets the keys and counts no object holds any more.
  bool prepare() {
    auto dropped = keys_.dropUnheld();
    if (dropped.ok()) dropped = shortfall_.dropUnheld();
    if (!dropped.ok()) result_.error = storeFailure(dropped.error());
    return dropped.ok();
  }

  /// Sends the changes and stores the answers; false once the export cannot go on.
  bool sendChanges(const PendingChanges& pending) {
    const SendingOrder order = sendingOrder(pending);
    std::unique_ptr<BatchInFlight> inFlight;
    for (auto next = order.cbegin(); next != order.cend() || inFlight;) {
      if (stopped()) return false;  // the batch in flight is answered (or cancelled) first
      ExportBatch made;
      if (next != order.cend()) {
        auto batch = makeSaves(store_, meta_, keys_, shortfall_, next, order.cend(), batchSize_);
        if (!batch) {
          result_.error = batch.error();
          return false;
        }
        made = std::move(batch.value());
      }
      // The batch before goes out only once the one before it was accepted.
      std::unique_ptr<BatchInFlight> landed = std::move(inFlight);
      std::vector<RecordSaveResult> answers;
      if (landed) {
        auto answered = landed->answers();
        if (!answered) {
          result_.error = answered.error();
          return false;
        }
        answers = std::move(answered.value());
        own_.add(landed->numbered());
      }
      if (!made.saves.empty()) {
        inFlight = std::make_unique<BatchInFlight>(records_, std::move(made));
      }
      if (landed) {
        auto settled =
            settleAnswers(store_, meta_, landed->batch(), answers, overwrites_, result_.sent);
        if (!settled.ok()) {
          result_.error = settled.error();
          return false;
        }
      }
    }
    return true;
  }

  /// Sends the overwrites after conflicts, last, in batches of their own.
  bool sendOverwrites() {
    while (!overwrites_.saves.empty()) {
      if (stopped()) return false;
      if (auto error = sendBatch(store_, meta_, records_, takeFront(overwrites_, batchSize_),
                                 overwrites_, result_.sent, own_)) {
        result_.error = error;
        return false;
      }
    }
    return true;
  }

  const OwnChanges& own() const { return own_; }

 private:
  bool stopped() {
    if (!stopping_ || !stopping_()) return false;
    result_.error = CloudError{CloudError::networkUnavailable, "the mirror was stopped"};
    return true;
  }

  MirroredStore& store_;
  MirrorMetadata& meta_;
  CloudRecordStore& records_;
  MirrorKeys keys_;
  MirrorShortfall shortfall_;
  const std::size_t batchSize_;
  const std::function<bool()>& stopping_;
  MirrorExportResult& result_;
  ExportBatch overwrites_;
  OwnChanges own_;
};

}  // namespace

MirrorExportResult exportChanges(MirroredStore& store, CloudRecordStore& records, bool reconcile,
                                 const ExportOptions& options) {
  MirrorExportResult result;
  MirrorMetadata meta(*store.db);
  auto exported = meta.token(MirrorMetadata::kExportedToken);
  if (!exported) {
    result.error = storeFailure(exported.error());
    return result;
  }
  // What this export covers: history up to its last transaction now.
  auto last = persistent_history::lastToken(*store.db);
  if (!last) {
    result.error = storeFailure(last.error());
    return result;
  }
  const std::int64_t lastToken = std::max(exported.value(), last.value());
  ExportSending sending(store, meta, records, options.batchSize, options.stopping, result);
  if (!sending.prepare()) return result;
  // History is read a page at a time and each page's counted objects (a trip's points) sent at
  // once; the objects that count them (a few, one a trip) wait in `counting` and go last, so one
  // arrives elsewhere after what it counts. What the export holds stays bounded whatever a save
  // wrote.
  PendingChanges counting;
  persistent_history::HistoryPosition position{exported.value(), 0};
  for (;;) {
    auto page =
        persistent_history::changesAfter(*store.db, position, lastToken, options.historyPage);
    if (!page) {
      result.error = storeFailure(page.error());
      return result;
    }
    if (page->empty()) break;
    PendingChanges counted;
    addChanges(store, page.value(), counted, counting);
    page->clear();
    if (!sending.sendChanges(counted)) return result;
  }
  if (reconcile) {
    PendingChanges counted;
    if (auto added = addUnmirrored(store, meta, counted, counting); !added.ok()) {
      result.error = added.error();
      return result;
    }
    if (!sending.sendChanges(counted)) return result;
  }
  if (!sending.sendChanges(counting) || !sending.sendOverwrites()) return result;
  const OwnChanges& own = sending.own();
  Transaction transaction(*store.db);
  auto finished = transaction.begin();
  if (finished.ok()) finished = meta.setToken(MirrorMetadata::kExportedToken, lastToken);
  // The import after the export need not walk the server's copies of what it just sent.
  if (finished.ok()) {
    auto imported = meta.token(MirrorMetadata::kServerToken);
    if (!imported) {
      finished = imported.error();
    } else if (const auto from = own.importFrom(imported.value()); from != imported.value()) {
      finished = meta.setToken(MirrorMetadata::kServerToken, from);
    }
  }
  if (finished.ok()) finished = persistent_history::prune(*store.db, lastToken);
  if (finished.ok()) finished = transaction.commit();
  if (!finished.ok()) result.error = storeFailure(finished.error());
  // What the batches held goes back to the system, not kept for this thread's next export.
  if (result.sent > 0) ::malloc_trim(0);
  return result;
}

}  // namespace platform
