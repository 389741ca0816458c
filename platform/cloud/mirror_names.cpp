/*
 * Names objects that have no record row yet, and finds the origin of keys, from a few rows written
 * when the file got its identifier. recordNaming() stores how far each entity's objects and the
 * keys reached at that moment, and gives the keys of the rules' own objects their rows in
 * "_MirrorKey". namings() loads these rows once, oldest first, and nameFor() and keyOrigin() walk
 * them until one covers the object or key. If none does, the name comes from store_.deviceID and
 * the key has no origin. createTable() has to run before recordNaming(), which drops what was
 * cached.
 */
#include "platform/cloud/mirror_names.hpp"

#include "platform/cloud/mirror_keys.hpp"
#include "platform/cloud/record_name.hpp"

namespace platform {
namespace {

/// Where the rule's keys are held in `store`: its own attribute, then its references.
std::vector<KeyRule::Reference> namedKeyHolders(const MirroredStore& store, const KeyRule& rule) {
  std::vector<KeyRule::Reference> found;
  found.push_back({rule.entity, rule.attribute});
  found.insert(found.end(), rule.references.begin(), rule.references.end());
  // A rule may name an entity or attribute this store does not describe. Such holders are left out
  // here because the callers build SQL from what remains.
  std::erase_if(found, [&store](const KeyRule::Reference& h) {
    const EntityDescription* entity = store.entity(h.entity);
    return !entity || !entity->attribute(h.attribute);
  });
  return found;
}

}  // namespace

StoreError MirrorNames::failed(const Statement& s) const {
  return makeSqliteError(s.errorCode(), s.errorMessage(), store_.db->path());
}

Result<void, StoreError> MirrorNames::createTable() {
  if (!store_.db->execute("CREATE TABLE IF NOT EXISTS \"_MirrorNaming\" (\"naming\" INTEGER NOT "
                          "NULL, \"entity\" TEXT NOT NULL, \"install\" TEXT NOT NULL, "
                          "\"upToObject\" INTEGER NOT NULL, \"upToKey\" INTEGER, PRIMARY KEY "
                          "(\"naming\", \"entity\"))")) {
    return store_.db->lastError();
  }
  return {};
}

Result<void, StoreError> MirrorNames::recordNaming(const std::string& install) {
  // Each a walk down one index: the last object, the last key of each holder.
  std::optional<std::int64_t> upToKey;
  // One limit serves the whole naming, whatever the rule: if one holder's last key is 7 and
  // another's is 12, each row written below gets 12.
  for (const KeyRule& rule : store_.keys) {
    for (const auto& holder : namedKeyHolders(store_, rule)) {
      Statement last = store_.db->prepare("SELECT max(" + quoteIdentifier(holder.attribute) +
                                          ") FROM " + quoteIdentifier(holder.entity));
      if (last.step() != StepResult::row) return failed(last);
      // max() over an empty table still returns a row, holding NULL, so the type is checked before
      // the value is used.
      if (last.columnIsInteger(0) && (!upToKey || last.columnInt64(0) > *upToKey)) {
        upToKey = last.columnInt64(0);
      }
    }
  }
  // Numbers grow with each naming, starting at 1, so ordering by them is ordering by age, which
  // the oldest-first walks rely on.
  Statement next =
      store_.db->prepare("SELECT coalesce(max(\"naming\"), 0) + 1 FROM \"_MirrorNaming\"");
  if (next.step() != StepResult::row) return failed(next);
  const std::int64_t naming = next.columnInt64(0);
  // An entity without objects gets no row, so nameFor() passes this naming over for whatever is
  // made in that entity later.
  for (const EntityDescription* entity : store_.entities) {
    Statement last =
        store_.db->prepare("SELECT max(\"objectID\") FROM " + quoteIdentifier(entity->name()));
    if (last.step() != StepResult::row) return failed(last);
    if (!last.columnIsInteger(0)) continue;  // holds nothing to name
    Statement write = store_.db->prepare(
        "INSERT INTO \"_MirrorNaming\" (\"naming\", \"entity\", \"install\", \"upToObject\", "
        "\"upToKey\") VALUES (?, ?, ?, ?, ?)");
    write.bindInt64(0, naming);
    write.bindText(1, entity->name());
    write.bindText(2, install);
    write.bindInt64(3, last.columnInt64(0));
    if (upToKey) {
      write.bindInt64(4, *upToKey);
    } else {
      // NULL says that no key was held: keyOrigin() then skips this naming, and nameFor() skips it
      // for an object that holds a key.
      write.bindNull(4);
    }
    if (!write.run()) return failed(write);
  }
  // The keys the rules' own objects hold (a trip's identifier, not its points') get their rows, as
  // any key from elsewhere has: one stays its naming's when the objects holding it are deleted and
  // a tombstone refers to it.
  for (const KeyRule& rule : store_.keys) {
    const EntityDescription* owner = store_.entity(rule.entity);
    if (!owner || !owner->attribute(rule.attribute)) continue;
    const std::string key = quoteIdentifier(rule.attribute);
    if (!install.empty()) {
      // A single statement is enough here, as the origin is the same for each key and the cloud
      // key equals the local one. OR IGNORE leaves a row that is already there with the origin it
      // has.
      Statement give = store_.db->prepare(
          "INSERT OR IGNORE INTO \"_MirrorKey\" (\"entity\", \"localKey\", \"origin\", "
          "\"cloudKey\") SELECT DISTINCT ?1, " +
          key + ", ?2, " + key + " FROM " + quoteIdentifier(rule.entity) + " WHERE " + key +
          " IS NOT NULL");
      give.bindText(0, rule.entity);
      give.bindText(1, install);
      if (!give.run()) return failed(give);
      continue;
    }
    // Here the origin differs from key to key, so the keys are read out first and the read is over
    // before the queries and inserts for each one begin.
    std::vector<std::int64_t> held;
    {
      Statement s =
          store_.db->prepare("SELECT DISTINCT " + key + " FROM " + quoteIdentifier(rule.entity) +
                             " WHERE " + key + " IS NOT NULL");
      while (s.step() == StepResult::row) held.push_back(s.columnInt64(0));
      if (!s.succeeded()) return failed(s);
    }
    for (const std::int64_t k : held) {
      auto origin = originByWhatItIs(rule, k);
      if (!origin) return origin.error();
      // ?2 stands for both localKey and cloudKey, so three values fill four columns.
      Statement give = store_.db->cachedStatement(
          "INSERT OR IGNORE INTO \"_MirrorKey\" (\"entity\", \"localKey\", \"origin\", "
          "\"cloudKey\") VALUES (?1, ?2, ?3, ?2)");
      give.bindText(0, rule.entity);
      give.bindInt64(1, k);
      give.bindText(2, origin.value());
      if (!give.run()) return failed(give);
    }
  }
  // Both caches were filled without the new naming and would go on answering as if it did not
  // exist.
  namings_.reset();
  keyOrigins_.clear();
  return {};
}

Result<const std::vector<MirrorNames::Naming>*, StoreError> MirrorNames::namings() {
  if (namings_) return &*namings_;
  std::vector<Naming> found;
  Statement s = store_.db->prepare(
      "SELECT \"naming\", \"entity\", \"install\", \"upToObject\", \"upToKey\" FROM "
      "\"_MirrorNaming\" ORDER BY \"naming\"");
  while (s.step() == StepResult::row) {
    // The rows of one naming come together because of the ORDER BY, so a new number opens a new
    // entry. install and upToKey are read from its first row alone, since recordNaming() writes
    // them alike in all its rows.
    if (found.empty() || found.back().naming != s.columnInt64(0)) {
      Naming n;
      n.naming = s.columnInt64(0);
      n.install = s.columnText(2);
      if (s.columnIsInteger(4)) n.upToKey = s.columnInt64(4);
      found.push_back(std::move(n));
    }
    found.back().upToObject[s.columnText(1)] = s.columnInt64(3);
  }
  if (!s.succeeded()) {
    // A store file of a build that kept no namings has none.
    Statement exists = store_.db->prepare(
        "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = '_MirrorNaming'");
    // A missing table is the one failure that counts as an empty list; with the table there, the
    // error of the first query is passed on.
    if (exists.step() != StepResult::row) return failed(exists);
    if (exists.columnInt64(0) != 0) return failed(s);
  }
  namings_ = std::move(found);
  return &*namings_;
}

Result<std::optional<std::pair<const KeyRule*, std::int64_t>>, StoreError> MirrorNames::heldKey(
    const std::string& entity, std::int64_t objectID) {
  using Held = std::optional<std::pair<const KeyRule*, std::int64_t>>;
  // The first rule with a holder in this entity decides. If that column is NULL the object counts
  // as holding no key, and later rules are not tried.
  for (const KeyRule& rule : store_.keys) {
    for (const auto& holder : namedKeyHolders(store_, rule)) {
      if (holder.entity != entity) continue;
      Statement s =
          store_.db->cachedStatement("SELECT " + quoteIdentifier(holder.attribute) + " FROM " +
                                     quoteIdentifier(entity) + " WHERE \"objectID\" = ?");
      s.bindInt64(0, objectID);
      if (s.step() == StepResult::row) {
        if (s.columnIsInteger(0)) return Held(std::pair(&rule, s.columnInt64(0)));
        return Held();
      }
      if (!s.succeeded()) return failed(s);
      return Held();
    }
  }
  return Held();
}

Result<std::string, StoreError> MirrorNames::originByWhatItIs(const KeyRule& rule,
                                                              std::int64_t key) {
  const EntityDescription* owner = store_.entity(rule.entity);
  std::optional<double> date;
  if (owner && !rule.dateAttribute.empty() && owner->attribute(rule.dateAttribute)) {
    Statement s = store_.db->cachedStatement("SELECT " + quoteIdentifier(rule.dateAttribute) +
                                             " FROM " + quoteIdentifier(rule.entity) + " WHERE " +
                                             quoteIdentifier(rule.attribute) + " = ? LIMIT 1");
    s.bindInt64(0, key);
    if (s.step() == StepResult::row) {
      const Value made = s.columnValue(0);
      // A date stored as an integer is turned into a double, so 5 and 5.0 give the same origin.
      // With no owner row the date stays empty and the origin rests on entity and key.
      date = made.realValue();
      if (auto whole = made.integerValue()) date = static_cast<double>(*whole);
    } else if (!s.succeeded()) {
      return failed(s);
    }
  }
  return originOfObject(rule.entity, key, date);
}

Result<MirrorNames::Name, StoreError> MirrorNames::nameFor(const std::string& entity,
                                                           std::int64_t objectID) {
  auto all = namings();
  if (!all) return all.error();
  std::optional<bool> exists;
  std::optional<std::pair<const KeyRule*, std::int64_t>> key;
  // Take naming 1 by A up to object 100 and key 5, and naming 2 by B up to object 150 and key 9.
  // Object 80 with key 4 is named by A. Object 120 with key 4 is past 100, so B names it, as it
  // does object 80 with key 7. Object 80 with key 12 is past both and is this install's own.
  for (const Naming& n : *all.value()) {
    auto upTo = n.upToObject.find(entity);
    if (upTo == n.upToObject.end() || objectID > upTo->second) continue;
    // The object is looked up once, and not before a naming reaches its identifier, so one made
    // after all namings costs no query. For an object that is gone, key stays empty and the key
    // limit below does not apply.
    if (!exists) {
      Statement s = store_.db->cachedStatement(
          "SELECT EXISTS (SELECT 1 FROM " + quoteIdentifier(entity) + " WHERE \"objectID\" = ?)");
      s.bindInt64(0, objectID);
      if (s.step() != StepResult::row) return failed(s);
      exists = s.columnInt64(0) != 0;
      if (*exists) {
        auto held = heldKey(entity, objectID);
        if (!held) return held.error();
        key = held.value();
      }
    }
    // Under a key given after the naming: made since, under an identifier given again.
    if (key && (!n.upToKey || key->second > *n.upToKey)) continue;
    if (!n.install.empty()) return Name{recordNameFor(n.install, entity, objectID), true};
    // Named by what it is: the objects that held a key then.
    if (!key) continue;
    auto origin = originByWhatItIs(*key->first, key->second);
    if (!origin) return origin.error();
    return Name{recordNameFor(origin.value(), entity, objectID), true};
  }
  return Name{recordNameFor(store_.deviceID, entity, objectID), false};
}

Result<std::optional<std::string>, StoreError> MirrorNames::keyOrigin(const KeyRule& rule,
                                                                      std::int64_t key) {
  // An empty answer is cached like any other, and entries stay until the next recordNaming(), even
  // if the rows holding the key are deleted meanwhile.
  if (auto cached = keyOrigins_.find({rule.entity, key}); cached != keyOrigins_.end()) {
    return cached->second;
  }
  auto all = namings();
  if (!all) return all.error();
  std::optional<std::string> origin;
  for (const Naming& n : *all.value()) {
    // The key limit alone does not prove that the key was held, so a holder within the naming's
    // object limit must have it too. With limits of key 9 and object 100, key 4 found just in
    // object 120 does not belong to this naming.
    if (!n.upToKey || key > *n.upToKey) continue;
    bool held = false;
    for (const auto& holder : namedKeyHolders(store_, rule)) {
      auto upTo = n.upToObject.find(holder.entity);
      if (upTo == n.upToObject.end()) continue;
      Statement s = store_.db->cachedStatement(
          "SELECT EXISTS (SELECT 1 FROM " + quoteIdentifier(holder.entity) + " WHERE " +
          quoteIdentifier(holder.attribute) + " = ? AND \"objectID\" <= ?)");
      s.bindInt64(0, key);
      s.bindInt64(1, upTo->second);
      if (s.step() != StepResult::row) return failed(s);
      held = s.columnInt64(0) != 0;
      if (held) break;
    }
    if (!held) continue;
    if (!n.install.empty()) {
      origin = n.install;
    } else {
      auto byWhat = originByWhatItIs(rule, key);
      if (!byWhat) return byWhat.error();
      origin = byWhat.value();
    }
    break;
  }
  keyOrigins_.emplace(std::pair(rule.entity, key), origin);
  return origin;
}

}  // namespace platform
