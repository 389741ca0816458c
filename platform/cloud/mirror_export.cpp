#include "platform/cloud/mirror_export.hpp"

#include <map>

#include "platform/cloud/mirror_metadata.hpp"
#include "platform/cloud/record_translation.hpp"
#include "platform/foundation/uuid.hpp"
#include "platform/store/persistent_history.hpp"
#include "platform/store/transaction.hpp"

namespace platform {
namespace {

using ObjectKey = std::pair<std::string, std::int64_t>;  // entity, objectID

struct PendingChange {
  bool deletion = false;
  Date when;
};

CloudError storeFailure(const StoreError& e) {
  return CloudError{CloudError::serverRejected, "The mirrored store: " + e.description};
}

std::string describe(Date date) {
  return std::to_string(date.sinceReferenceDate);
}

/// What changed since the last export, one entry per object, the last change deciding.
Result<void, CloudError> collectChanges(MirroredStore& store, MirrorMetadata& meta,
                                        std::int64_t exported, bool reconcile,
                                        std::map<ObjectKey, PendingChange>& pending,
                                        std::int64_t& lastToken) {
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

/// The saves for the pending changes; objects sent for the first time get their record name here,
/// stored before anything is sent.
CloudResult<std::vector<RecordSave>> makeSaves(MirroredStore& store, MirrorMetadata& meta,
                                               const std::map<ObjectKey, PendingChange>& pending) {
  std::vector<RecordSave> saves;
  Transaction transaction(*store.db);
  if (auto begun = transaction.begin(); !begun.ok()) return storeFailure(begun.error());
  for (const auto& [key, change] : pending) {
    const auto& [entityName, objectID] = key;
    const EntityDescription& entity = *store.entity(entityName);
    auto mapped = meta.recordFor(entityName, objectID);
    if (!mapped) return storeFailure(mapped.error());
    std::optional<CloudFields> fields;
    if (!change.deletion) {
      auto read = record_translation::readFields(*store.db, entity, objectID);
      if (!read) return storeFailure(read.error());
      fields = std::move(read.value());
    }
    // An object gone by now is sent as deleted; one the server never had needs nothing.
    if (!fields && !mapped.value()) continue;
    MirroredRecord record = mapped.value().value_or(
        MirroredRecord{entityName, objectID, makeUUIDString(), std::string(), 0});
    if (!mapped.value()) {
      if (auto done = meta.save(record); !done.ok()) return storeFailure(done.error());
    }
    RecordSave save;
    save.record.recordType = record_translation::recordType(entityName);
    save.record.recordName = record.recordName;
    save.record.zone = store.zone;
    save.record.deleted = !fields;
    if (fields) save.record.fields = std::move(*fields);
    save.record.modificationDate = change.when;
    save.record.modifiedByDevice = store.deviceID;
    if (!record.changeTag.empty()) save.expectedChangeTag = record.changeTag;
    saves.push_back(std::move(save));
  }
  if (auto committed = transaction.commit(); !committed.ok()) {
    return storeFailure(committed.error());
  }
  return saves;
}

/// Stores what the server answered; answers the saves to send again over newer server copies.
CloudResult<std::vector<RecordSave>> settleAnswers(MirroredStore& store, MirrorMetadata& meta,
                                                   const std::vector<RecordSave>& batch,
                                                   const std::vector<RecordSaveResult>& answers,
                                                   std::size_t& sent) {
  std::vector<RecordSave> overwrites;
  Transaction transaction(*store.db);
  if (auto begun = transaction.begin(); !begun.ok()) return storeFailure(begun.error());
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const RecordSave& save = batch[i];
    const RecordSaveResult& answer = answers[i];
    if (answer.saved) {
      ++sent;
      auto mapped = meta.recordNamed(save.record.recordName);
      if (!mapped) return storeFailure(mapped.error());
      if (save.record.deleted) {
        if (auto done = meta.remove(save.record.recordName); !done.ok())
          return storeFailure(done.error());
      } else if (mapped.value()) {
        MirroredRecord record = *mapped.value();
        record.changeTag = answer.saved->changeTag;
        record.changeSequence = answer.saved->changeSequence;
        if (auto done = meta.save(record); !done.ok()) return storeFailure(done.error());
      }
      continue;
    }
    if (!answer.conflict) continue;
    const CloudRecord& server = *answer.conflict;
    const bool local = localChangeWins(save.record.modificationDate, store.deviceID,
                                       server.modificationDate, server.modifiedByDevice);
    store.write(LogLevel::warning,
                "Cloud conflict on " + save.record.recordType + " " + save.record.recordName +
                    ": this install's change of " + describe(save.record.modificationDate) +
                    (local ? " replaces " : " gives way to ") + "the server's of " +
                    describe(server.modificationDate) + " by " + server.modifiedByDevice);
    if (local) {
      RecordSave again = save;
      again.overwrite = true;
      overwrites.push_back(std::move(again));
    }
  }
  if (auto committed = transaction.commit(); !committed.ok()) {
    return storeFailure(committed.error());
  }
  return overwrites;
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
  std::map<ObjectKey, PendingChange> pending;
  std::int64_t lastToken = exported.value();
  if (auto collected = collectChanges(store, meta, exported.value(), reconcile, pending, lastToken);
      !collected.ok()) {
    result.error = collected.error();
    return result;
  }
  auto saves = makeSaves(store, meta, pending);
  if (!saves) {
    result.error = saves.error();
    return result;
  }
  std::vector<RecordSave> queue = std::move(saves.value());
  // Batches in order; overwrites after conflicts go out in later batches of the same export.
  for (std::size_t start = 0; start < queue.size();) {
    const std::size_t end = std::min(queue.size(), start + batchSize);
    std::vector<RecordSave> batch(queue.begin() + static_cast<std::ptrdiff_t>(start),
                                  queue.begin() + static_cast<std::ptrdiff_t>(end));
    start = end;
    auto answers = records.saveRecords(batch);
    if (!answers) {
      result.error = answers.error();
      return result;
    }
    auto overwrites = settleAnswers(store, meta, batch, answers.value(), result.sent);
    if (!overwrites) {
      result.error = overwrites.error();
      return result;
    }
    for (auto& o : overwrites.value()) queue.push_back(std::move(o));
  }
  Transaction transaction(*store.db);
  auto finished = transaction.begin();
  if (finished.ok()) finished = meta.setToken(MirrorMetadata::kExportedToken, lastToken);
  if (finished.ok()) finished = persistent_history::prune(*store.db, lastToken);
  if (finished.ok()) finished = transaction.commit();
  if (!finished.ok()) result.error = storeFailure(finished.error());
  return result;
}

}  // namespace platform
