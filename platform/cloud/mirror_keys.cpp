/*
 * Translates the identifiers that link objects between the numbers their origins gave and the ones
 * this store can hold without a clash. A record new here passes through arriving(), one already
 * stored through keepStored(), and one being sent through departing(), which turns local keys back
 * into the origin's. The _MirrorKey table holds the mapping, names_ answers for keys held from
 * before that have no row, and caches in front of both are emptied when rows are added or dropped
 * in bulk. A key with neither a row nor a naming counts as this install's own. prepare() has to
 * run first, since the lookups read the table.
 */
#include "platform/cloud/mirror_keys.hpp"

#include <bit>
#include <cstdio>
#include <utility>

#include "platform/cloud/mirror_metadata.hpp"
#include "platform/cloud/record_name.hpp"
#include "platform/cloud/record_translation.hpp"
#include "platform/store/transaction.hpp"

namespace platform {
namespace {

// The primary key gives a local key at most one origin, which given() relies on; the unique
// constraint gives an origin's key at most one local key, which localKey() relies on.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS \"_MirrorKey\" (\"entity\" TEXT NOT NULL, \"localKey\" INTEGER "
    "NOT NULL, \"origin\" TEXT NOT NULL, \"cloudKey\" INTEGER NOT NULL, PRIMARY KEY (\"entity\", "
    "\"localKey\"), UNIQUE (\"entity\", \"origin\", \"cloudKey\"))";

/// `key` moved by `by` as the unsigned identifier it stands for (wrapping, never overflowing).
std::int64_t moved(std::int64_t key, std::int64_t by) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(key) +
                                   static_cast<std::uint64_t>(by));
}

/// How far `to` lies from `from`, in whole keys.
std::int64_t distance(std::int64_t from, std::int64_t to) {
  // The subtraction wraps as unsigned and is read back as signed, so it works both ways: from 500
  // to 502 is 2, from 502 to 500 is -2. moved(from, distance(from, to)) is `to` for any pair.
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(to) -
                                   static_cast<std::uint64_t>(from));
}

/// The install whose keys a record carries.
std::string originOf(const CloudFields& fields) {
  if (auto it = fields.find(kKeyOriginField); it != fields.end()) {
    const auto* text = std::get_if<std::string>(&it->second);
    // A field of another type, or an empty text, counts as no origin at all; an empty origin is
    // kept for keys held before the table was.
    if (text && !text->empty()) return *text;
  }
  return kUnnamedOrigin;
}

/// The origin a record sent names for keys of `origin`: none for the keys this store held before
/// it kept the table, and for those of records that named none.
std::optional<std::string> sentOrigin(const std::string& origin) {
  if (origin.empty() || origin == kUnnamedOrigin) return std::nullopt;
  return origin;
}

/// 64-bit FNV-1a: a name made from what an object is, the same on every machine.
std::uint64_t fnv1a(std::string_view bytes) {
  // Changing the constants or the order of xor and multiply would change every name made here, and
  // copies of one store would stop agreeing on them.
  std::uint64_t hash = 14695981039346656037ULL;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  return hash;
}

}  // namespace

std::string originOfObject(const std::string& entity, std::int64_t key,
                           std::optional<double> date) {
  // The zero bytes keep the parts apart: without them entity "A1" with key 2 and entity "A" with
  // key 12 would hash the same text. A missing date is "-", which no printed number equals, so it
  // differs from a date of 0.
  std::string what = entity + '\0' + std::to_string(key) + '\0';
  // The date's exact bits: every copy of the store holds the same ones.
  what += date ? std::to_string(std::bit_cast<std::uint64_t>(*date)) : "-";
  // Sixteen hexadecimal digits and the terminating zero; the padding in the format keeps the
  // length fixed for small hashes too.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llX", static_cast<unsigned long long>(fnv1a(what)));
  return hex;
}

StoreError MirrorKeys::failed(const Statement& s) const {
  return makeSqliteError(s.errorCode(), s.errorMessage(), store_.db->path());
}

// Every column that may hold a key of the rule: the owner's own attribute, then the references to
// it. Those whose entity or attribute this store does not have are dropped, because the callers
// build SQL from the result and would name a missing table or column.
std::vector<KeyRule::Reference> MirrorKeys::holders(const KeyRule& rule) const {
  std::vector<KeyRule::Reference> found;
  found.push_back({rule.entity, rule.attribute});
  found.insert(found.end(), rule.references.begin(), rule.references.end());
  std::erase_if(found, [this](const KeyRule::Reference& h) {
    const EntityDescription* entity = store_.entity(h.entity);
    return !entity || !entity->attribute(h.attribute);
  });
  return found;
}

// The rules that touch one entity, seen from that entity. It can appear several times, as the
// owner of one key and a referrer to another. The results point into store_.keys, so that list
// must not change while they are in use.
std::vector<MirrorKeys::Keyed> MirrorKeys::keyed(const std::string& entity) const {
  std::vector<Keyed> found;
  for (const KeyRule& rule : store_.keys) {
    if (rule.entity == entity) found.push_back({&rule, rule.attribute, true});
    for (const auto& reference : rule.references) {
      if (reference.entity == entity) found.push_back({&rule, reference.attribute, false});
    }
  }
  return found;
}

// Makes the table and, the first time only, records the keys already held under the empty origin.
// Both happen in one transaction: if seeding failed after the table was kept, the next run would
// find the table and never seed.
Result<void, StoreError> MirrorKeys::prepare(bool heldCameAsTheyWere) {
  if (store_.keys.empty()) return {};
  Transaction transaction(*store_.db);
  if (auto begun = transaction.begin(); !begun.ok()) return begun.error();
  bool isNew = false;
  {
    // This has to be asked before the table is created; afterwards the count would be 1 in either
    // case.
    Statement exists = store_.db->prepare(
        "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = '_MirrorKey'");
    if (exists.step() != StepResult::row) return failed(exists);
    isNew = exists.columnInt64(0) == 0;
  }
  if (!store_.db->execute(kCreateTable)) return store_.db->lastError();
  // The keys a mirrored store held before the table was kept came as they were, from wherever:
  // they stay so.
  if (isNew && heldCameAsTheyWere) {
    if (auto seeded = giveHeldKeys(""); !seeded.ok()) return seeded.error();
  }
  return transaction.commit();
}

// Gives each key now held in the store a row that maps it to itself under `origin`. DISTINCT folds
// the many objects that refer to one key into one row, and OR IGNORE leaves a key that already has
// a row with the origin it had.
Result<void, StoreError> MirrorKeys::giveHeldKeys(const std::string& origin) {
  for (const KeyRule& rule : store_.keys) {
    for (const auto& holder : holders(rule)) {
      const std::string column = quoteIdentifier(holder.attribute);
      Statement seed = store_.db->prepare(
          "INSERT OR IGNORE INTO \"_MirrorKey\" (\"entity\", \"localKey\", \"origin\", "
          "\"cloudKey\") SELECT DISTINCT ?, " +
          column + ", ?, " + column + " FROM " + quoteIdentifier(holder.entity) + " WHERE " +
          column + " IS NOT NULL");
      seed.bindText(0, rule.entity);
      seed.bindText(1, origin);
      if (!seed.run()) return failed(seed);
    }
  }
  // Remembered answers may predate the new rows: given() also caches "no row", which would make a
  // key seeded here still look like this install's own.
  localKeys_.clear();
  givenKeys_.clear();
  keptApart_.clear();
  return {};
}

// Deletes the rows whose local key is held by neither an owner nor a referrer. One remaining
// reference is enough to keep a row, so the mapping outlives a deleted owner while something still
// points to it. A rule without any holder in this store loses all its rows.
Result<void, StoreError> MirrorKeys::dropUnheld() {
  for (const KeyRule& rule : store_.keys) {
    std::string sql = "DELETE FROM \"_MirrorKey\" WHERE \"entity\" = ?";
    for (const auto& holder : holders(rule)) {
      sql += " AND NOT EXISTS (SELECT 1 FROM " + quoteIdentifier(holder.entity) + " WHERE " +
             quoteIdentifier(holder.attribute) + " = \"_MirrorKey\".\"localKey\")";
    }
    Statement drop = store_.db->cachedStatement(sql);
    drop.bindText(0, rule.entity);
    if (!drop.run()) return failed(drop);
  }
  localKeys_.clear();
  givenKeys_.clear();
  keptApart_.clear();
  return {};
}

// Tells whether a new key may not be placed at `key`: a row has it, an object owns or refers to
// it, or the rule's own check says it is held elsewhere. A row counts even when no object holds
// its key yet, because the owner may still be on its way. The key is bound once and used by each
// part through ?1.
Result<bool, StoreError> MirrorKeys::isTaken(const KeyRule& rule, std::int64_t key) {
  std::string sql =
      "SELECT EXISTS (SELECT 1 FROM \"_MirrorKey\" WHERE \"entity\" = ?2 AND \"localKey\" = ?1)";
  for (const auto& holder : holders(rule)) {
    sql += " OR EXISTS (SELECT 1 FROM " + quoteIdentifier(holder.entity) + " WHERE " +
           quoteIdentifier(holder.attribute) + " = ?1)";
  }
  Statement s = store_.db->cachedStatement(sql);
  s.bindInt64(0, key);
  s.bindText(1, rule.entity);
  if (s.step() != StepResult::row) return failed(s);
  if (s.columnInt64(0) != 0) return true;
  return rule.heldElsewhere && rule.heldElsewhere(key);
}

// Looks at the owning entity alone, unlike isTaken(): a key known only through references or a row
// is still free for its owner to arrive under.
Result<bool, StoreError> MirrorKeys::isOwned(const KeyRule& rule, std::int64_t key) {
  Statement s =
      store_.db->cachedStatement("SELECT EXISTS (SELECT 1 FROM " + quoteIdentifier(rule.entity) +
                                 " WHERE " + quoteIdentifier(rule.attribute) + " = ?)");
  s.bindInt64(0, key);
  if (s.step() != StepResult::row) return failed(s);
  return s.columnInt64(0) != 0;
}

// True when an owner here has the key and nothing says it came from elsewhere, neither a row nor a
// naming.
Result<bool, StoreError> MirrorKeys::isOwnKey(const KeyRule& rule, std::int64_t key) {
  Statement s = store_.db->cachedStatement(
      "SELECT EXISTS (SELECT 1 FROM " + quoteIdentifier(rule.entity) + " WHERE " +
      quoteIdentifier(rule.attribute) +
      " = ?1) AND NOT EXISTS (SELECT 1 FROM \"_MirrorKey\" WHERE \"entity\" = ?2 AND "
      "\"localKey\" = ?1)");
  s.bindInt64(0, key);
  s.bindText(1, rule.entity);
  if (s.step() != StepResult::row) return failed(s);
  if (s.columnInt64(0) == 0) return false;
  auto inherited = names_.keyOrigin(rule, key);  // a key with no row held from before
  if (!inherited) return inherited.error();
  return !inherited.value();
}

// Finds the local key for an origin's key, choosing and storing one the first time. It tries the
// cache, the row, the naming the store inherited, and then this install's own object; only if none
// answers does it look for a free number. The choice is kept as a row, so a reference that arrives
// before its owner and the owner itself end up with the same key.
Result<std::int64_t, StoreError> MirrorKeys::localKey(const KeyRule& rule,
                                                      const std::string& origin,
                                                      std::int64_t cloudKey) {
  const auto cacheKey = std::make_tuple(rule.entity, origin, cloudKey);
  if (auto cached = localKeys_.find(cacheKey); cached != localKeys_.end()) return cached->second;
  Statement known = store_.db->cachedStatement(
      "SELECT \"localKey\" FROM \"_MirrorKey\" WHERE \"entity\" = ? AND \"origin\" = ? AND "
      "\"cloudKey\" = ?");
  known.bindText(0, rule.entity);
  known.bindText(1, origin);
  known.bindInt64(2, cloudKey);
  // The origin's number is the first candidate, and the result wherever the key needs no
  // translation.
  std::int64_t local = cloudKey;
  if (known.step() == StepResult::row) {
    local = known.columnInt64(0);
  } else {
    if (!known.succeeded()) return failed(known);
    // A key the store held from before is its naming's, as a row of it would be.
    auto inherited = names_.keyOrigin(rule, cloudKey);
    if (!inherited) return inherited.error();
    // An inherited key kept its number, so it is cached without writing a row.
    if (inherited.value() == origin) {
      localKeys_.emplace(cacheKey, local);
      return local;
    }
    if (origin == store_.deviceID) {
      // This install's key names its own object here, as it does on every other install: what
      // arrives under it is of that object, or kept apart from it, alike everywhere.
      auto own = isOwnKey(rule, cloudKey);
      if (!own) return own.error();
      if (own.value()) {
        localKeys_.emplace(cacheKey, local);
        return local;
      }
    }
    // An origin's key new here: it stays as it came unless an object here holds it.
    for (;;) {
      // Steps upward to the first free number: if 500 and 501 are taken, key 500 of another origin
      // becomes 502. Since isTaken() counts rows as well as objects, the insert below cannot
      // collide with another row's local key.
      auto taken = isTaken(rule, local);
      if (!taken) return taken.error();
      if (!taken.value()) break;
      local = moved(local, 1);
    }
    // A row is written even when the number did not change. Without it given() would take the key
    // for this install's own, and departing() would send it under the wrong origin.
    Statement remember = store_.db->cachedStatement(
        "INSERT INTO \"_MirrorKey\" (\"entity\", \"localKey\", \"origin\", \"cloudKey\") "
        "VALUES (?, ?, ?, ?)");
    remember.bindText(0, rule.entity);
    remember.bindInt64(1, local);
    remember.bindText(2, origin);
    remember.bindInt64(3, cloudKey);
    if (!remember.run()) return failed(remember);
    // keptApart() may have remembered the list for this key without the new row; the next call
    // must read it again.
    if (origin.starts_with(kRecordOrigin)) keptApart_.erase({rule.entity, cloudKey});
    if (local != cloudKey) {
      const std::string from = origin == kUnnamedOrigin ? "of no named install"
                               : origin.starts_with(kRecordOrigin)
                                   ? "of " + origin + ", a second under its install's key,"
                                   : "of install " + origin;
      store_.write(LogLevel::info, "Cloud " + rule.entity + " " + std::to_string(cloudKey) + " " +
                                       from + " is held here by another; kept as " +
                                       std::to_string(local));
    }
  }
  localKeys_.emplace(cacheKey, local);
  return local;
}

namespace {

/// The answer `map` remembers for `key`, else `read`'s, remembered once it is read.
template <typename Map, typename Read>
auto remembered(Map& map, const typename Map::key_type& key, const Read& read)
    -> Result<typename Map::mapped_type, StoreError> {
  if (auto cached = map.find(key); cached != map.end()) return cached->second;
  auto answer = read();
  // Errors are not remembered, so a failed read is tried again on the next call.
  if (answer) map.emplace(key, answer.value());
  return answer;
}

}  // namespace

// The reverse of localKey(): the origin and number a local key came with. An empty answer means
// the key is this install's own, and that answer is cached too.
Result<std::optional<MirrorKeys::Given>, StoreError> MirrorKeys::given(const KeyRule& rule,
                                                                       std::int64_t localKey) {
  return remembered(givenKeys_, {rule.entity, localKey},
                    [&]() -> Result<std::optional<Given>, StoreError> {
                      Statement s = store_.db->cachedStatement(
                          "SELECT \"origin\", \"cloudKey\" FROM \"_MirrorKey\" WHERE "
                          "\"entity\" = ? AND \"localKey\" = ?");
                      s.bindText(0, rule.entity);
                      s.bindInt64(1, localKey);
                      if (s.step() == StepResult::row) {
                        return std::optional(Given{s.columnText(0), s.columnInt64(1)});
                      }
                      if (!s.succeeded()) return failed(s);
                      auto inherited = names_.keyOrigin(rule, localKey);
                      if (!inherited) return inherited.error();
                      if (inherited.value())
                        return std::optional(Given{*inherited.value(), localKey});
                      return std::optional<Given>();
                    });
}

// Lists the second objects that arrived under a number their origin had already used, each with
// the namer of its record and the local key it was given. Such rows are recognised by an origin
// made of kRecordOrigin and the record's name.
Result<MirrorKeys::KeptApart, StoreError> MirrorKeys::keptApart(const KeyRule& rule,
                                                                std::int64_t cloudKey) {
  return remembered(keptApart_, {rule.entity, cloudKey}, [&]() -> Result<KeptApart, StoreError> {
    const std::string prefix = kRecordOrigin;
    // substr() compares the prefix exactly, where LIKE would ignore case and treat some characters
    // as wildcards.
    Statement s = store_.db->cachedStatement(
        "SELECT \"origin\", \"localKey\" FROM \"_MirrorKey\" WHERE \"entity\" = ? AND "
        "\"cloudKey\" = ? AND substr(\"origin\", 1, ?) = ?");
    s.bindText(0, rule.entity);
    s.bindInt64(1, cloudKey);
    s.bindInt64(2, static_cast<std::int64_t>(prefix.size()));
    s.bindText(3, prefix);
    KeptApart found;
    while (s.step() == StepResult::row) {
      const std::string origin = s.columnText(0);
      found.emplace_back(std::string(recordNamer(std::string_view(origin).substr(prefix.size()))),
                         s.columnInt64(1));
    }
    if (!s.succeeded()) return failed(s);
    return found;
  });
}

// Answers who named the record of the object that owns `localKey`. The result is empty when no
// object owns the key, or when its owner has no record yet and its name is not an inherited one.
Result<std::string, StoreError> MirrorKeys::ownerNamer(const KeyRule& rule, std::int64_t localKey) {
  Statement s = store_.db->cachedStatement(
      "SELECT m.\"recordName\" FROM " + quoteIdentifier(rule.entity) +
      " o JOIN \"_MirrorRecord\" m ON m.\"entity\" = ?2 AND m.\"objectID\" = o.\"objectID\" "
      "WHERE o." +
      quoteIdentifier(rule.attribute) + " = ?1 LIMIT 1");
  s.bindInt64(0, localKey);
  s.bindText(1, rule.entity);
  if (s.step() == StepResult::row) return std::string(recordNamer(s.columnText(0)));
  if (!s.succeeded()) return failed(s);
  // One with no record yet is named as its naming says.
  Statement unnamed =
      store_.db->cachedStatement("SELECT \"objectID\" FROM " + quoteIdentifier(rule.entity) +
                                 " WHERE " + quoteIdentifier(rule.attribute) + " = ? LIMIT 1");
  unnamed.bindInt64(0, localKey);
  if (unnamed.step() != StepResult::row) {
    if (!unnamed.succeeded()) return failed(unnamed);
    return std::string();
  }
  auto name = names_.nameFor(rule.entity, unnamed.columnInt64(0));
  if (!name) return name.error();
  if (!name->inherited) return std::string();
  return std::string(recordNamer(name->recordName));
}

// Called when a second object was kept apart at `to`: referrers that arrived earlier were put on
// `from`, and those named by the second object's namer belong to it. If 500 was kept apart as 501,
// a referrer holding 500 whose record name starts with that namer and a dot moves to 501, while
// the others stay.
Result<void, StoreError> MirrorKeys::moveReferrers(const KeyRule& rule, std::int64_t from,
                                                   std::int64_t to, const std::string& namer) {
  auto firstNamer = ownerNamer(rule, from);
  if (!firstNamer) return firstNamer.error();
  // With one namer for both owners the names cannot tell whose the referrers are, so they stay
  // with the first.
  if (firstNamer.value() == namer) return {};
  const std::string prefix = namer + ".";
  bool moved = false;
  for (const auto& holder : holders(rule)) {
    // The owner's own column is left alone; changing it would move the first object itself.
    if (holder.entity == rule.entity && holder.attribute == rule.attribute) continue;
    const std::string column = quoteIdentifier(holder.attribute);
    // This has to come before the update, which finds referrers by their stored record names and
    // would miss those without a record. It must also see the old key, since an inherited name is
    // derived from it.
    if (auto named = nameInherited(holder, from, namer); !named.ok()) return named;
    Statement s = store_.db->cachedStatement(
        "UPDATE " + quoteIdentifier(holder.entity) + " SET " + column + " = ?1 WHERE " + column +
        " = ?2 AND \"objectID\" IN (SELECT \"objectID\" FROM \"_MirrorRecord\" WHERE "
        "\"entity\" = ?3 AND substr(\"recordName\", 1, ?4) = ?5)");
    s.bindInt64(0, to);
    s.bindInt64(1, from);
    s.bindText(2, holder.entity);
    s.bindInt64(3, static_cast<std::int64_t>(prefix.size()));
    s.bindText(4, prefix);
    if (!s.run()) return failed(s);
    moved = moved || store_.db->changes() > 0;
  }
  if (moved) {
    // Kept until takeMovedFrom() collects it: the owner at `from` has lost referrers.
    movedFrom_.emplace_back(rule.entity, from);
    store_.write(LogLevel::info, "Cloud " + rule.entity + " " + std::to_string(to) +
                                     ", kept apart from " + std::to_string(from) +
                                     ", takes the objects " + namer + " named for it");
  }
  return {};
}

// Stores the inherited names of referrers that hold `key` and have no record row yet, limited to
// those `namer` gave. Objects with other names are left without a row.
Result<void, StoreError> MirrorKeys::nameInherited(const KeyRule::Reference& holder,
                                                   std::int64_t key, const std::string& namer) {
  // Their names depend on the key they hold: they keep the one they had, as a row.
  Statement s = store_.db->cachedStatement(
      "SELECT o.\"objectID\" FROM " + quoteIdentifier(holder.entity) + " o WHERE o." +
      quoteIdentifier(holder.attribute) +
      " = ?1 AND NOT EXISTS (SELECT 1 FROM \"_MirrorRecord\" m WHERE m.\"entity\" = ?2 AND "
      "m.\"objectID\" = o.\"objectID\")");
  s.bindInt64(0, key);
  s.bindText(1, holder.entity);
  // The whole list is gathered before anything is saved, since saving adds to the table this query
  // reads.
  std::vector<std::int64_t> unnamed;
  while (s.step() == StepResult::row) unnamed.push_back(s.columnInt64(0));
  if (!s.succeeded()) return failed(s);
  MirrorMetadata meta(*store_.db);
  for (const std::int64_t objectID : unnamed) {
    auto name = names_.nameFor(holder.entity, objectID);
    if (!name) return name.error();
    if (!name->inherited || recordNamer(name->recordName) != namer) continue;
    // With an empty tag and sequence 0 the row fixes only the name; a server copy with a higher
    // sequence is still applied by applyRecord().
    if (auto saved = meta.save({holder.entity, objectID, name->recordName, "", 0}); !saved.ok()) {
      return saved.error();
    }
  }
  return {};
}

// Hands over the moves and empties the list, so a move is reported once.
std::vector<std::pair<std::string, std::int64_t>> MirrorKeys::takeMovedFrom() {
  return std::exchange(movedFrom_, {});
}

// Picks the local key for a reference when its number may stand for several objects. The record's
// namer decides: the first owner if it has the same namer, else the object kept apart for that
// namer, else the first owner's key again.
Result<std::int64_t, StoreError> MirrorKeys::referredKey(const KeyRule& rule,
                                                         const std::string& origin,
                                                         std::int64_t cloudKey,
                                                         const std::string& recordName) {
  auto local = localKey(rule, origin, cloudKey);
  if (!local) return local.error();
  auto apart = keptApart(rule, cloudKey);
  if (!apart) return apart.error();
  // Usually nothing was kept apart, and the owner need not be looked up.
  if (apart->empty()) return local;
  const std::string_view namer = recordNamer(recordName);
  auto first = ownerNamer(rule, local.value());
  if (!first) return first.error();
  if (first.value() == namer) return local;
  for (const auto& [keptNamer, keptKey] : apart.value()) {
    if (keptNamer == namer) return keptKey;
  }
  return local;
}

// Rewrites the keys of an object about to be inserted from its origin's numbers to local ones. An
// owner gets its own key, a reference the key of the object it points to. A missing or null key is
// left as it is.
Result<void, StoreError> MirrorKeys::arriving(const EntityDescription& entity,
                                              std::vector<Value>& values,
                                              const CloudRecord& record) {
  const auto keys = keyed(entity.name());
  if (keys.empty()) return {};
  const std::string origin = originOf(record.fields);
  for (const Keyed& k : keys) {
    const auto index = entity.indexOfAttribute(k.attribute);
    const auto cloudKey = index ? values[*index].integerValue() : std::nullopt;
    if (!cloudKey) continue;
    auto local = k.owner ? localKey(*k.rule, origin, *cloudKey)
                         : referredKey(*k.rule, origin, *cloudKey, record.recordName);
    if (!local) return local.error();
    if (k.owner) {
      // Another object under a key of its origin that an object here holds already (one made
      // by hand with an identifier in use): a second object, never the one it names.
      auto owned = isOwned(*k.rule, local.value());
      if (!owned) return owned.error();
      if (owned.value()) {
        const std::int64_t first = local.value();
        // The record's own name serves as the origin here, so the second object gets a row of its
        // own although its origin and number are already mapped. The first object holds the
        // number, so the search moves on to a free one.
        local = localKey(*k.rule, kRecordOrigin + record.recordName, *cloudKey);
        if (!local) return local.error();
        const std::string namer(recordNamer(record.recordName));
        if (auto moved = moveReferrers(*k.rule, first, local.value(), namer); !moved.ok()) {
          return moved.error();
        }
      }
    }
    if (local.value() == *cloudKey) continue;
    values[*index] = Value::integer(local.value());
    // Only the owner's date moves with its key. A key that went from 500 to 502 adds 2 to the
    // date, so both keep their relation, and departing() takes the 2 off again.
    const auto dateIndex = k.owner ? entity.indexOfAttribute(k.rule->dateAttribute) : std::nullopt;
    if (auto date = dateIndex ? values[*dateIndex].realValue() : std::nullopt) {
      values[*dateIndex] =
          Value::real(*date + static_cast<double>(distance(*cloudKey, local.value())));
    }
  }
  return {};
}

// Answers which local object a raw record refers to, by the same choice arriving() makes for
// references, without changing the record. It is empty when the field is absent or not an integer.
// It can write a row, because localKey() stores the first mapping of a key.
Result<std::optional<std::int64_t>, StoreError> MirrorKeys::localReference(
    const KeyRule& rule, const KeyRule::Reference& reference, const CloudRecord& record) {
  auto field = record.fields.find(record_translation::fieldName(reference.attribute));
  const auto* cloudKey =
      field != record.fields.end() ? std::get_if<std::int64_t>(&field->second) : nullptr;
  if (!cloudKey) return std::optional<std::int64_t>();
  auto local = referredKey(rule, originOf(record.fields), *cloudKey, record.recordName);
  if (!local) return local.error();
  return std::optional<std::int64_t>(local.value());
}

// Puts the stored keys, and an owner's stored date, over the values that came from the server.
// They may have been shifted when the object arrived, and writing the origin's numbers over them
// would break its references or land on another object.
Result<void, StoreError> MirrorKeys::keepStored(const EntityDescription& entity,
                                                std::int64_t objectID, std::vector<Value>& values) {
  std::vector<std::size_t> kept;
  for (const Keyed& k : keyed(entity.name())) {
    if (auto index = entity.indexOfAttribute(k.attribute)) kept.push_back(*index);
    if (!k.owner) continue;
    if (auto index = entity.indexOfAttribute(k.rule->dateAttribute)) kept.push_back(*index);
  }
  // An entity without keys needs no query, and one with no columns would not be valid SQL.
  if (kept.empty()) return {};
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    sql += (i ? ", " : "") + quoteIdentifier(entity.attributes()[kept[i]].name);
  }
  Statement s = store_.db->cachedStatement(sql + " FROM " + quoteIdentifier(entity.name()) +
                                           " WHERE \"objectID\" = ?");
  s.bindInt64(0, objectID);
  if (s.step() != StepResult::row) {
    if (!s.succeeded()) return failed(s);
    return {};  // gone here: it arrives anew
  }
  // Columns come back in the order of `kept`, which built the SELECT list, so position i belongs
  // to attribute kept[i].
  for (std::size_t i = 0; i < kept.size(); ++i) {
    values[kept[i]] = s.columnValue(static_cast<int>(i));
  }
  return {};
}

// Turns local keys back into the ones their origin gave before a record is sent, and names that
// origin. A local key 502 that came as 500 leaves as 500, with 2 taken off the owner's date.
// Fields that are absent or not integers are passed over.
Result<void, StoreError> MirrorKeys::departing(const EntityDescription& entity,
                                               CloudFields& fields) {
  for (const Keyed& k : keyed(entity.name())) {
    auto field = fields.find(record_translation::fieldName(k.attribute));
    const auto* local = field != fields.end() ? std::get_if<std::int64_t>(&field->second) : nullptr;
    if (!local) continue;
    auto found = given(*k.rule, *local);
    if (!found) return found.error();
    if (!found.value()) {  // this install's own key
      // The number is already right and only needs this install's name beside it, so that others
      // map it under this origin.
      fields[kKeyOriginField] = store_.deviceID;
      continue;
    }
    const Given& g = *found.value();
    // Keys whose origin is unknown set no origin field, so the receiver files them under the
    // unnamed one unless another key of the record sets it.
    if (auto origin = sentOrigin(g.origin)) fields[kKeyOriginField] = *origin;
    // The distance must be taken before the next line: `local` points into the field that line
    // overwrites, and afterwards the result would always be 0.
    const std::int64_t by = distance(*local, g.cloudKey);
    field->second = g.cloudKey;
    if (!k.owner || by == 0) continue;
    auto date = fields.find(record_translation::fieldName(k.rule->dateAttribute));
    if (date == fields.end()) continue;
    if (auto* d = std::get_if<CloudDate>(&date->second)) {
      d->date.sinceReferenceDate += static_cast<double>(by);
    }
  }
  return {};
}

}  // namespace platform
