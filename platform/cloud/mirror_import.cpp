#include "platform/cloud/mirror_import.hpp"

#include <map>

#include "platform/cloud/mirror_metadata.hpp"
#include "platform/cloud/record_translation.hpp"
#include "platform/store/persistent_history.hpp"
#include "platform/store/transaction.hpp"

namespace platform {
namespace {

using ObjectKey = std::pair<std::string, std::int64_t>;  // entity, objectID

/// When each object was last changed locally and not yet exported.
StoreResult<std::map<ObjectKey, Date>> unexportedChanges(MirroredStore& store,
                                                         MirrorMetadata& meta) {
  auto exported = meta.token(MirrorMetadata::kExportedToken);
  if (!exported) return exported.error();
  auto history = persistent_history::transactionsAfter(*store.db, exported.value());
  if (!history) return history.error();
  std::map<ObjectKey, Date> changed;
  for (const auto& transaction : history.value()) {
    for (const auto& c : transaction.changes)
      changed[{c.entityName, c.objectID}] = transaction.timestamp;
  }
  return changed;
}

/// Applies one record; answers whether the store changed.
StoreResult<bool> applyRecord(MirroredStore& store, MirrorMetadata& meta,
                              const std::map<ObjectKey, Date>& unexported,
                              const CloudRecord& record) {
  auto entityName = record_translation::entityName(record.recordType);
  const EntityDescription* entity = entityName ? store.entity(*entityName) : nullptr;
  if (!entity) return false;  // not a record of this store's configuration
  auto mapped = meta.recordNamed(record.recordName);
  if (!mapped) return mapped.error();
  std::optional<MirroredRecord> known = mapped.value();
  if (known && record.changeSequence <= known->changeSequence) return false;

  if (known) {
    auto local = unexported.find({known->entity, known->objectID});
    if (local != unexported.end() &&
        localChangeWins(local->second, store.deviceID, record.modificationDate,
                        record.modifiedByDevice)) {
      store.write(LogLevel::warning,
                  "Cloud conflict on " + record.recordType + " " + record.recordName +
                      ": the server's change of " +
                      std::to_string(record.modificationDate.sinceReferenceDate) + " by " +
                      record.modifiedByDevice + " gives way to this install's of " +
                      std::to_string(local->second.sinceReferenceDate));
      known->changeTag = record.changeTag;  // the export then replaces exactly this copy
      known->changeSequence = record.changeSequence;
      if (auto error = meta.save(*known)) return *error;
      return false;
    }
  }
  if (record.deleted) {
    if (!known) return false;
    if (auto error = record_translation::deleteObject(*store.db, *entity, known->objectID)) {
      return *error;
    }
    if (auto error = meta.remove(record.recordName)) return *error;
    return true;
  }
  auto values = record_translation::valuesFrom(*entity, record.fields);
  if (!values) {
    store.write(LogLevel::error, "Cloud record " + record.recordType + " " + record.recordName +
                                     " does not fit " + entity->name() + "; skipped");
    return false;
  }
  MirroredRecord mirrored =
      known.value_or(MirroredRecord{entity->name(), 0, record.recordName, std::string(), 0});
  mirrored.changeTag = record.changeTag;
  mirrored.changeSequence = record.changeSequence;
  bool updated = false;
  if (known) {
    if (auto error =
            record_translation::updateObject(*store.db, *entity, known->objectID, *values)) {
      return *error;
    }
    updated = store.db->changes() > 0;
  }
  if (!updated) {  // new here, or deleted here without a newer change: made anew
    auto inserted = record_translation::insertObject(*store.db, *entity, *values);
    if (!inserted) return inserted.error();
    mirrored.objectID = inserted.value();
  }
  if (auto error = meta.save(mirrored)) return *error;
  return true;
}

}  // namespace

MirrorImportResult applyChanges(MirroredStore& store, const RecordChanges& page) {
  MirrorImportResult result;
  MirrorMetadata meta(*store.db);
  Transaction transaction(*store.db);
  if (!transaction.begin()) {
    result.error = transaction.error();
    return result;
  }
  auto unexported = unexportedChanges(store, meta);
  if (!unexported) {
    result.error = unexported.error();
    return result;
  }
  for (const auto& record : page.records) {
    auto applied = applyRecord(store, meta, unexported.value(), record);
    if (!applied) {
      result.error = applied.error();
      return result;  // rolled back: the page is fetched again next time
    }
    if (applied.value()) ++result.applied;
  }
  if (auto error = meta.setToken(MirrorMetadata::kServerToken, page.token)) {
    result.error = error;
    return result;
  }
  if (!transaction.commit()) result.error = transaction.error();
  return result;
}

}  // namespace platform
