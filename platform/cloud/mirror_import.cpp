#include "platform/cloud/mirror_import.hpp"

#include <map>

#include "platform/cloud/mirror_keys.hpp"
#include "platform/cloud/mirror_metadata.hpp"
#include "platform/cloud/mirror_shortfall.hpp"
#include "platform/cloud/record_translation.hpp"
#include "platform/store/persistent_history.hpp"
#include "platform/store/transaction.hpp"

namespace platform {
namespace {

using ObjectKey = std::pair<std::string, std::int64_t>;  // entity, objectID

/// An object's last local change not yet exported.
struct LocalChange {
  Date when;
  bool deletion = false;
};
using LocalChanges = std::map<ObjectKey, LocalChange>;

/// What each object changed locally and not yet exported became, the last change deciding.
Result<LocalChanges, StoreError> unexportedChanges(MirroredStore& store, MirrorMetadata& meta) {
  auto exported = meta.token(MirrorMetadata::kExportedToken);
  if (!exported) return exported.error();
  auto history = persistent_history::transactionsAfter(*store.db, exported.value());
  if (!history) return history.error();
  LocalChanges changed;
  for (const auto& transaction : history.value()) {
    for (const auto& c : transaction.changes)
      changed[{c.entityName, c.objectID}] = {transaction.timestamp,
                                             c.kind == HistoryChange::Kind::deletion};
  }
  return changed;
}

/// The record of an object this install sent and never heard back for (the answers were lost,
/// and another install changed it since), or that another copy of its file sent under the names
/// both inherited: named as this install names the object, which has no record yet. Such a
/// record is the object's, not another install's.
Result<std::optional<MirroredRecord>, StoreError> unansweredOwnRecord(
    MirroredStore& store, MirrorMetadata& meta, MirrorKeys& keys, const EntityDescription& entity,
    const CloudRecord& record) {
  constexpr std::size_t kDigits = 16;
  const std::string& name = record.recordName;
  if (name.size() < kDigits) return std::optional<MirroredRecord>();
  std::uint64_t id = 0;
  for (char c : name.substr(name.size() - kDigits)) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return std::optional<MirroredRecord>();
    id = id << 4 | static_cast<std::uint64_t>(digit);
  }
  const auto objectID = static_cast<std::int64_t>(id);
  auto named = keys.names().nameFor(entity.name(), objectID);
  if (!named) return named.error();
  if (named->recordName != name) return std::optional<MirroredRecord>();
  auto mapped = meta.recordFor(entity.name(), objectID);
  if (!mapped) return mapped.error();
  if (mapped.value()) return std::optional<MirroredRecord>();
  auto object = record_translation::readFields(*store.db, entity, objectID);
  if (!object) return object.error();
  if (!object.value()) return std::optional<MirroredRecord>();
  return std::optional<MirroredRecord>(MirroredRecord{entity.name(), objectID, name, {}, 0});
}

/// Applies one record; answers whether the store changed.
Result<bool, StoreError> applyRecord(MirroredStore& store, MirrorMetadata& meta, MirrorKeys& keys,
                                     MirrorShortfall& shortfall, const LocalChanges& unexported,
                                     const CloudRecord& record) {
  auto entityName = record_translation::entityName(record.recordType);
  const EntityDescription* entity = entityName ? store.entity(*entityName) : nullptr;
  if (!entity) {  // a newer app's, or of another configuration
    store.write(LogLevel::error, "Cloud record " + record.recordType + " " + record.recordName +
                                     " is of a type this store does not keep; set aside");
    return false;
  }
  auto mapped = meta.recordNamed(record.recordName);
  if (mapped && !mapped.value()) mapped = unansweredOwnRecord(store, meta, keys, *entity, record);
  if (!mapped) return mapped.error();
  std::optional<MirroredRecord> known = mapped.value();
  if (known && record.changeSequence <= known->changeSequence) return false;

  // The server's copy gives way to a local change that wins over it: the export then replaces
  // exactly this copy.
  const auto keepLocal = [&](const std::string& localChange) -> Result<bool, StoreError> {
    store.write(LogLevel::warning,
                "Cloud conflict on " + record.recordType + " " + record.recordName +
                    ": the server's " + (record.deleted ? "deletion" : "change") + " of " +
                    std::to_string(record.modificationDate.sinceReferenceDate) + " by " +
                    record.modifiedByDevice + " gives way to this install's " + localChange);
    known->changeTag = record.changeTag;
    known->changeSequence = record.changeSequence;
    if (auto done = meta.save(*known); !done.ok()) return done.error();
    return false;
  };
  if (known) {
    auto local = unexported.find({known->entity, known->objectID});
    if (local != unexported.end() &&
        localChangeWins({local->second.when, store.deviceID, local->second.deletion},
                        {record.modificationDate, record.modifiedByDevice, record.deleted})) {
      return keepLocal((local->second.deletion ? "deletion of " : "change of ") +
                       std::to_string(local->second.when.sinceReferenceDate));
    }
  }
  if (record.deleted) {
    if (!known) return false;
    if (auto done = shortfall.leaving(*entity, known->objectID); !done.ok()) return done.error();
    if (auto done = record_translation::deleteObject(*store.db, *entity, known->objectID);
        !done.ok())
      return done.error();
    if (auto done = meta.remove(record.recordName); !done.ok()) return done.error();
    return true;
  }
  auto values = record_translation::valuesFrom(*entity, record.fields);
  const auto outside = values ? applyLimits(*entity, *values, store.limits) : std::nullopt;
  if (!values || outside) {
    store.write(LogLevel::error, "Cloud record " + record.recordType + " " + record.recordName +
                                     " does not fit " + entity->name() +
                                     (outside ? " (" + *outside + ")" : "") + "; skipped");
    // What counts it here counts it no more; a stored object keeps what it was.
    if (!known) {
      if (auto done = shortfall.setAside(*entity, record); !done.ok()) return done.error();
    }
    return false;
  }
  MirroredRecord mirrored =
      known.value_or(MirroredRecord{entity->name(), 0, record.recordName, std::string(), 0});
  mirrored.changeTag = record.changeTag;
  mirrored.changeSequence = record.changeSequence;
  bool updated = false;
  if (known) {
    if (auto kept = keys.keepStored(*entity, known->objectID, *values); !kept.ok()) {
      return kept.error();
    }
    if (auto counted = shortfall.arriving(*entity, *values); !counted.ok()) {
      return counted.error();
    }
    if (auto done = record_translation::updateObject(*store.db, *entity, known->objectID, *values);
        !done.ok())
      return done.error();
    updated = store.db->changes() > 0;
  }
  // A record whose object is gone here without a deletion in the history was deleted while the
  // store was not mirrored: that deletion, sent when the store is next reconciled, wins too.
  if (known && !updated) return keepLocal("deletion made while the store was not mirrored");
  if (!updated) {  // new here
    if (auto local = keys.arriving(*entity, *values, record); !local.ok()) {
      return local.error();
    }
    if (auto counted = shortfall.arriving(*entity, *values); !counted.ok()) {
      return counted.error();
    }
    auto inserted = record_translation::insertObject(*store.db, *entity, *values);
    if (!inserted) return inserted.error();
    mirrored.objectID = inserted.value();
    if (auto counted = shortfall.stored(record); !counted.ok()) return counted.error();
  }
  if (auto counted = shortfall.arrived(*entity, *values); !counted.ok()) return counted.error();
  if (auto done = meta.save(mirrored); !done.ok()) return done.error();
  return true;
}

/// A record the fetch could not read, new here, counts no more in what it belongs to; one stored
/// here keeps what it was.
Result<void, StoreError> setAsideUnread(MirroredStore& store, MirrorMetadata& meta,
                                        MirrorKeys& keys, MirrorShortfall& shortfall,
                                        const CloudRecord& readable) {
  auto entityName = record_translation::entityName(readable.recordType);
  const EntityDescription* entity = entityName ? store.entity(*entityName) : nullptr;
  if (!entity || readable.deleted) return {};
  auto known = meta.recordNamed(readable.recordName);
  if (known && !known.value()) known = unansweredOwnRecord(store, meta, keys, *entity, readable);
  if (!known) return known.error();
  if (known.value()) return {};
  return shortfall.setAside(*entity, readable);
}

}  // namespace

Result<std::size_t, StoreError> applyChanges(MirroredStore& store, const RecordChanges& page) {
  MirrorMetadata meta(*store.db);
  Transaction transaction(*store.db);
  if (auto begun = transaction.begin(); !begun.ok()) return begun.error();
  auto unexported = unexportedChanges(store, meta);
  if (!unexported) return unexported.error();
  MirrorKeys keys(store);
  MirrorShortfall shortfall(store, keys);
  std::size_t applied = 0;
  for (const auto& record : page.records) {
    auto changed = applyRecord(store, meta, keys, shortfall, unexported.value(), record);
    // On an error the transaction rolls back: the page is fetched again next time.
    if (!changed) return changed.error();
    if (changed.value()) ++applied;
  }
  for (const auto& unreadable : page.unreadable) {
    if (!unreadable.readable) continue;  // fetched again later
    if (auto done = setAsideUnread(store, meta, keys, shortfall, *unreadable.readable);
        !done.ok()) {
      return done.error();
    }
  }
  // The last page: what arrived counts what is here (MirrorShortfall invariant 3).
  if (!page.moreComing) {
    auto settled = shortfall.settle();
    if (!settled) return settled.error();
    applied += settled.value();
  }
  if (auto saved = meta.setToken(MirrorMetadata::kServerToken, page.token); !saved.ok()) {
    return saved.error();
  }
  if (auto committed = transaction.commit(); !committed.ok()) return committed.error();
  return applied;
}

}  // namespace platform
