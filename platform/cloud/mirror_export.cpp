#include "platform/cloud/mirror_export.hpp"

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

/// What changed since the last export, one entry per object, the last change deciding.
Result<void, CloudError> collectChanges(MirroredStore& store, MirrorMetadata& meta,
                                        std::int64_t exported, bool reconcile,
                                        PendingChanges& pending, std::int64_t& lastToken) {
  auto history = persistent_history::transactionsAfter(*store.db, exported);
  if (!history) return storeFailure(history.error());
  lastToken = history->empty() ? exported : history->back().token;
  for (const auto& transaction : history.value()) {
    for (const auto& change : transaction.changes) {
      if (!store.entity(change.entityName)) continue;
      pending[{change.entityName, change.objectID}] = {change.kind == HistoryChange::Kind::deletion,
                                                       transaction.timestamp};
    }
  }
  if (!reconcile) return {};
  const Date now = SystemClock().now();
  for (const EntityDescription* entity : store.entities) {
    auto unmirrored = meta.unmirroredObjects(entity->name());
    if (!unmirrored) return storeFailure(unmirrored.error());
    for (auto id : unmirrored.value()) pending.try_emplace({entity->name(), id}, false, now);
    auto orphaned = meta.orphanedRecords(entity->name());
    if (!orphaned) return storeFailure(orphaned.error());
    for (const auto& r : orphaned.value()) {
      pending.try_emplace({entity->name(), r.objectID}, true, now);
    }
  }
  return {};
}

/// The changes in the order they go out: objects that another counts (a trip's points) before
/// the others (its header), each entity's as the objects were made. Once a counting object
/// arrives elsewhere, all it counts has arrived before it, however the batches were fetched.
SendingOrder sendingOrder(const MirroredStore& store, const PendingChanges& pending) {
  const auto isCounted = [&store](const std::string& entity) {
    for (const KeyRule& rule : store.keys) {
      if (rule.countAttribute.empty()) continue;
      for (const auto& reference : rule.references) {
        if (reference.counted && reference.entity == entity) return true;
      }
    }
    return false;
  };
  SendingOrder order;
  order.reserve(pending.size());
  for (auto it = pending.cbegin(); it != pending.cend(); ++it) order.push_back(it);
  std::stable_partition(order.begin(), order.end(),
                        [&](const auto& it) { return isCounted(it->first.first); });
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

}  // namespace

MirrorExportResult exportChanges(MirroredStore& store, CloudRecordStore& records, bool reconcile,
                                 std::size_t batchSize) {
  MirrorExportResult result;
  MirrorMetadata meta(*store.db);
  auto exported = meta.token(MirrorMetadata::kExportedToken);
  if (!exported) {
    result.error = storeFailure(exported.error());
    return result;
  }
  PendingChanges pending;
  std::int64_t lastToken = exported.value();
  if (auto collected = collectChanges(store, meta, exported.value(), reconcile, pending, lastToken);
      !collected.ok()) {
    result.error = collected.error();
    return result;
  }
  // A batch's saves are made while the one before is on its way, so an export of any size holds
  // two batches.
  ExportBatch overwrites;
  MirrorKeys keys(store);
  MirrorShortfall shortfall(store, keys);
  auto dropped = keys.dropUnheld();
  if (dropped.ok()) dropped = shortfall.dropUnheld();
  if (!dropped.ok()) {
    result.error = storeFailure(dropped.error());
    return result;
  }
  std::unique_ptr<BatchInFlight> inFlight;
  OwnChanges own;
  const SendingOrder order = sendingOrder(store, pending);
  for (auto next = order.cbegin(); next != order.cend() || inFlight;) {
    ExportBatch made;
    if (next != order.cend()) {
      auto batch = makeSaves(store, meta, keys, shortfall, next, order.cend(), batchSize);
      if (!batch) {
        result.error = batch.error();
        return result;
      }
      made = std::move(batch.value());
    }
    // The batch before goes out only once the one before it was accepted.
    std::unique_ptr<BatchInFlight> landed = std::move(inFlight);
    std::vector<RecordSaveResult> answers;
    if (landed) {
      auto answered = landed->answers();
      if (!answered) {
        result.error = answered.error();
        return result;
      }
      answers = std::move(answered.value());
      own.add(landed->numbered());
    }
    if (!made.saves.empty()) inFlight = std::make_unique<BatchInFlight>(records, std::move(made));
    if (landed) {
      auto settled = settleAnswers(store, meta, landed->batch(), answers, overwrites, result.sent);
      if (!settled.ok()) {
        result.error = settled.error();
        return result;
      }
    }
  }
  // Overwrites after conflicts go out last, in batches of their own.
  while (!overwrites.saves.empty()) {
    if (auto error = sendBatch(store, meta, records, takeFront(overwrites, batchSize), overwrites,
                               result.sent, own)) {
      result.error = error;
      return result;
    }
  }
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
  return result;
}

}  // namespace platform
