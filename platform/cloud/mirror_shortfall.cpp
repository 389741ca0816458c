/*
 * Keeps the count an owner object carries in step with the objects that refer to it, when some
 * were set aside or did not arrive, without losing the number its origin gave. setAside() takes a
 * record out of the count and stored() puts it back, while arriving() applies the same correction
 * to an owner coming in. arrived() and leaving() mark owners whose objects changed, and settle()
 * then compares each marked count with the objects held. departing() restores the origin's number
 * in what is sent out. prepare() has to run first, as the others use its tables.
 */
#include "platform/cloud/mirror_shortfall.hpp"

#include "platform/cloud/record_translation.hpp"

namespace platform {

StoreError MirrorShortfall::failed(const Statement& s) const {
  return makeSqliteError(s.errorCode(), s.errorMessage(), store_.db->path());
}

// The pointers lead into store_.keys, so they hold while that list is not changed. Rules without a
// usable count attribute are dropped, which is why the methods below can build SQL from it
// unchecked.
std::vector<const KeyRule*> MirrorShortfall::counting() const {
  std::vector<const KeyRule*> found;
  for (const KeyRule& rule : store_.keys) {
    const EntityDescription* entity = store_.entity(rule.entity);
    if (!rule.countAttribute.empty() && entity && entity->attribute(rule.countAttribute)) {
      found.push_back(&rule);
    }
  }
  return found;
}

Result<void, StoreError> MirrorShortfall::prepare() {
  // With no counting rule the tables are not made. The loops over counting() then do nothing, and
  // anySetAside() answers before it would query a missing table.
  if (counting().empty()) return {};
  // recordName as primary key lets a record be counted out once. In "_MirrorCount", settled 0
  // marks an owner settle() still has to compare, and originCount is NULL until a difference from
  // the objects held was found.
  if (!store_.db->execute("CREATE TABLE IF NOT EXISTS \"_MirrorShortfall\" (\"recordName\" TEXT "
                          "PRIMARY KEY NOT NULL, \"entity\" TEXT NOT NULL, \"localKey\" INTEGER "
                          "NOT NULL);"
                          "CREATE TABLE IF NOT EXISTS \"_MirrorCount\" (\"entity\" TEXT NOT NULL, "
                          "\"localKey\" INTEGER NOT NULL, \"originCount\" INTEGER, \"settled\" "
                          "INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (\"entity\", \"localKey\"))")) {
    return store_.db->lastError();
  }
  return {};
}

Result<bool, StoreError> MirrorShortfall::anySetAside() {
  // The answer is kept so that the usual case, nothing set aside, costs no query per record.
  // setAside() turns it to true and dropUnheld() has it read again; after stored() removed the
  // last row it may still say true, which costs a query that finds nothing.
  if (anySetAside_) return *anySetAside_;
  if (counting().empty()) {  // no table: nothing counts
    anySetAside_ = false;
    return false;
  }
  Statement s = store_.db->cachedStatement("SELECT EXISTS (SELECT 1 FROM \"_MirrorShortfall\")");
  if (s.step() != StepResult::row) return failed(s);
  anySetAside_ = s.columnInt64(0) != 0;
  return *anySetAside_;
}

Result<std::int64_t, StoreError> MirrorShortfall::setAsideOf(const KeyRule& rule,
                                                             std::int64_t localKey) {
  auto any = anySetAside();
  if (!any) return any.error();
  if (!any.value()) return std::int64_t{0};
  Statement s = store_.db->cachedStatement(
      "SELECT count(*) FROM \"_MirrorShortfall\" WHERE \"entity\" = ? AND \"localKey\" = ?");
  s.bindText(0, rule.entity);
  s.bindInt64(1, localKey);
  if (s.step() != StepResult::row) return failed(s);
  return s.columnInt64(0);
}

Result<void, StoreError> MirrorShortfall::recount(const KeyRule& rule, std::int64_t localKey,
                                                  int by) {
  const std::string count = quoteIdentifier(rule.countAttribute);
  // The count does not go below 0: at 0, a change of -1 leaves 0. A NULL count stays NULL, as
  // SQLite's max() gives NULL when an argument is.
  Statement s = store_.db->cachedStatement("UPDATE " + quoteIdentifier(rule.entity) + " SET " +
                                           count + " = max(" + count + " + ?, 0) WHERE " +
                                           quoteIdentifier(rule.attribute) + " = ?");
  s.bindInt64(0, std::int64_t{by});
  s.bindInt64(1, localKey);
  if (!s.run()) return failed(s);
  // The count has changed, so settle() must compare it with the objects held once more.
  return touch(rule, localKey, OriginCount::unchanged);
}

Result<void, StoreError> MirrorShortfall::touch(const KeyRule& rule, std::int64_t localKey,
                                                OriginCount origin) {
  const bool restored = origin == OriginCount::restored;
  // A thousand objects of one owner write its row once, since touched_ remembers the key. A
  // restored owner goes on regardless, because its remembered originCount has to be cleared even
  // if the key was touched before.
  if (!touched_.emplace(rule.entity, localKey).second && !restored) return {};
  // A new row starts unsettled with no origin count. An existing row becomes unsettled again and
  // keeps its originCount, unless the owner itself came anew with a count that replaces it.
  Statement s = store_.db->cachedStatement(
      std::string("INSERT INTO \"_MirrorCount\" (\"entity\", \"localKey\", \"originCount\", "
                  "\"settled\") VALUES (?, ?, NULL, 0) ON CONFLICT (\"entity\", \"localKey\") "
                  "DO UPDATE SET \"settled\" = 0") +
      (restored ? ", \"originCount\" = NULL" : ""));
  s.bindText(0, rule.entity);
  s.bindInt64(1, localKey);
  if (!s.run()) return failed(s);
  return {};
}

// The result is an expression for a query in which the owner's table has the alias o, as in
// settle(). Two counted references give the sum of two subqueries, and none gives 0.
std::string MirrorShortfall::heldCountSql(const KeyRule& rule) const {
  std::string sql;
  for (const auto& reference : rule.references) {
    const EntityDescription* holder = store_.entity(reference.entity);
    if (!reference.counted || !holder || !holder->attribute(reference.attribute)) continue;
    sql += (sql.empty() ? "" : " + ") + std::string("(SELECT count(*) FROM ") +
           quoteIdentifier(reference.entity) + " p WHERE p." +
           quoteIdentifier(reference.attribute) + " = o." + quoteIdentifier(rule.attribute) + ")";
  }
  return sql.empty() ? "0" : "(" + sql + ")";
}

Result<std::optional<std::int64_t>, StoreError> MirrorShortfall::originCount(
    const KeyRule& rule, std::int64_t localKey) {
  // A row whose originCount is NULL is treated like no row: either way there is no number to put
  // back.
  Statement s = store_.db->cachedStatement(
      "SELECT \"originCount\" FROM \"_MirrorCount\" WHERE \"entity\" = ? AND \"localKey\" = ? "
      "AND \"originCount\" IS NOT NULL");
  s.bindText(0, rule.entity);
  s.bindInt64(1, localKey);
  if (s.step() == StepResult::row) return std::optional<std::int64_t>(s.columnInt64(0));
  if (!s.succeeded()) return failed(s);
  return std::optional<std::int64_t>();
}

Result<void, StoreError> MirrorShortfall::arrived(const EntityDescription& entity,
                                                  const std::vector<Value>& values) {
  // A second header that took its points from the first: the first counts anew too.
  for (const auto& [owner, key] : keys_.takeMovedFrom()) {
    for (const KeyRule* rule : counting()) {
      if (rule->entity != owner) continue;
      if (auto done = touch(*rule, key, OriginCount::unchanged); !done.ok()) return done;
    }
  }
  for (const KeyRule* rule : counting()) {
    // The owner itself arrived and brings its origin's count with it, so the number remembered
    // from an earlier copy is dropped.
    if (rule->entity == entity.name()) {
      const auto index = entity.indexOfAttribute(rule->attribute);
      if (auto key = index ? values[*index].integerValue() : std::nullopt) {
        if (auto done = touch(*rule, *key, OriginCount::restored); !done.ok()) return done;
      }
    }
    // An object that refers to an owner arrived, which changes how many are held but not what the
    // origin counted.
    for (const auto& reference : rule->references) {
      if (!reference.counted || reference.entity != entity.name()) continue;
      const auto index = entity.indexOfAttribute(reference.attribute);
      if (auto key = index ? values[*index].integerValue() : std::nullopt) {
        if (auto done = touch(*rule, *key, OriginCount::unchanged); !done.ok()) return done;
      }
    }
  }
  return {};
}

Result<void, StoreError> MirrorShortfall::leaving(const EntityDescription& entity,
                                                  std::int64_t objectID) {
  for (const KeyRule* rule : counting()) {
    for (const auto& reference : rule->references) {
      if (!reference.counted || reference.entity != entity.name() ||
          !entity.attribute(reference.attribute)) {
        continue;
      }
      // The key is read from the object's own row, so this has to run before that row is deleted.
      // Afterwards the query would find nothing and the owner would not be compared again.
      Statement s =
          store_.db->cachedStatement("SELECT " + quoteIdentifier(reference.attribute) + " FROM " +
                                     quoteIdentifier(entity.name()) + " WHERE \"objectID\" = ?");
      s.bindInt64(0, objectID);
      if (s.step() == StepResult::row) {
        if (auto key = s.columnValue(0).integerValue()) {
          if (auto done = touch(*rule, *key, OriginCount::unchanged); !done.ok()) return done;
        }
      } else if (!s.succeeded()) {
        return failed(s);
      }
    }
  }
  return {};
}

Result<std::size_t, StoreError> MirrorShortfall::settle() {
  std::size_t changed = 0;
  for (const KeyRule* rule : counting()) {
    const std::string count = quoteIdentifier(rule->countAttribute);
    const std::string key = quoteIdentifier(rule->attribute);
    struct Touched {
      std::int64_t localKey;
      std::optional<std::int64_t> originCount;
      std::int64_t count;
      std::int64_t held;
    };
    std::vector<Touched> touched;
    {
      // The join passes over keys whose owner is not here yet; they stay unsettled until it is.
      // The rows are gathered before the updates below, which write to both tables this query
      // reads.
      Statement s = store_.db->cachedStatement(
          "SELECT c.\"localKey\", c.\"originCount\", o." + count + ", " + heldCountSql(*rule) +
          " FROM \"_MirrorCount\" c JOIN " + quoteIdentifier(rule->entity) + " o ON o." + key +
          " = c.\"localKey\" WHERE c.\"entity\" = ? AND c.\"settled\" = 0");
      s.bindText(0, rule->entity);
      while (s.step() == StepResult::row) {
        touched.push_back({s.columnInt64(0), s.columnValue(1).integerValue(), s.columnInt64(2),
                           s.columnInt64(3)});
      }
      if (!s.succeeded()) return failed(s);
    }
    for (const Touched& t : touched) {
      std::optional<std::int64_t> origin = t.originCount;
      // The first time the numbers differ, the origin's count is worked out: a count of 9 with one
      // record set aside came from 10. A number found earlier is kept, because the count has since
      // been overwritten with what was held. So with origin 10 and count 8, one more object
      // arriving makes the count 9 and the origin stays 10.
      if (t.count != t.held && !origin) {
        auto missing = setAsideOf(*rule, t.localKey);
        if (!missing) return missing.error();
        origin = t.count + missing.value();
      }
      // Counted as its origin counts, less what was set aside: nothing to remember.
      const bool forget = t.count == t.held && !origin;
      Statement mark = store_.db->cachedStatement(
          forget ? "DELETE FROM \"_MirrorCount\" WHERE \"entity\" = ?1 AND \"localKey\" = ?2"
                 : "UPDATE \"_MirrorCount\" SET \"originCount\" = ?3, \"settled\" = 1 WHERE "
                   "\"entity\" = ?1 AND \"localKey\" = ?2");
      mark.bindText(0, rule->entity);
      mark.bindInt64(1, t.localKey);
      // There is a value here in each case: a row is kept either because the counts differ, and
      // origin was filled above, or because origin was already known.
      if (!forget) mark.bindInt64(2, *origin);
      if (!mark.run()) return failed(mark);
      // The count is right already, so marking the row was enough and the owner is neither written
      // nor reported as changed.
      if (t.count == t.held) continue;
      Statement set = store_.db->cachedStatement("UPDATE " + quoteIdentifier(rule->entity) +
                                                 " SET " + count + " = ? WHERE " + key + " = ?");
      set.bindInt64(0, t.held);
      set.bindInt64(1, t.localKey);
      if (!set.run()) return failed(set);
      ++changed;
      store_.write(LogLevel::warning,
                   "Cloud " + rule->entity + " " + std::to_string(t.localKey) + " counts " +
                       std::to_string(*origin) + " objects that refer to it, and " +
                       std::to_string(t.held) +
                       " are here with nothing more to fetch: it is complete with those");
    }
  }
  // The rows are settled now, so a later touch() has to reach the table again; with its key still
  // in the set it would be skipped and the owner left uncompared.
  touched_.clear();
  return changed;
}

Result<void, StoreError> MirrorShortfall::setAside(const EntityDescription& entity,
                                                   const CloudRecord& record) {
  for (const KeyRule* rule : counting()) {
    for (const auto& reference : rule->references) {
      if (!reference.counted || reference.entity != entity.name()) continue;
      // Finds which local owner the record refers to; without one there is no count to correct.
      auto local = keys_.localReference(*rule, reference, record);
      if (!local) return local.error();
      if (!local.value()) continue;
      Statement remember = store_.db->cachedStatement(
          "INSERT OR IGNORE INTO \"_MirrorShortfall\" (\"recordName\", \"entity\", \"localKey\") "
          "VALUES (?, ?, ?)");
      remember.bindText(0, record.recordName);
      remember.bindText(1, rule->entity);
      remember.bindInt64(2, *local.value());
      if (!remember.run()) return failed(remember);
      // No row was added because the record is already noted, so a second delivery does not lower
      // the count again. This has to be read straight after the insert, before another statement
      // writes.
      if (store_.db->changes() == 0) continue;  // counted out before
      anySetAside_ = true;
      // An owner that counts 10 now counts 9. An owner that is not here yet is not updated, and
      // arriving() makes up for that from the row just written.
      if (auto done = recount(*rule, *local.value(), -1); !done.ok()) return done.error();
      store_.write(LogLevel::warning, "Cloud " + rule->entity + " " +
                                          std::to_string(*local.value()) + " counts " +
                                          entity.name() + " " + record.recordName +
                                          ", which was set aside: it is complete with the others "
                                          "that arrived");
    }
  }
  return {};
}

Result<void, StoreError> MirrorShortfall::stored(const CloudRecord& record) {
  auto any = anySetAside();
  if (!any) return any.error();
  // Spares the lookup for each stored record as long as nothing was set aside.
  if (!any.value()) return {};
  std::string entity;
  std::int64_t localKey = 0;
  {
    Statement found = store_.db->cachedStatement(
        "SELECT \"entity\", \"localKey\" FROM \"_MirrorShortfall\" WHERE \"recordName\" = ?");
    found.bindText(0, record.recordName);
    if (found.step() != StepResult::row) {
      if (!found.succeeded()) return failed(found);
      return {};
    }
    // Both values are copied out because the statement ends with this block and the row is deleted
    // next.
    entity = found.columnText(0);
    localKey = found.columnInt64(1);
  }
  Statement forget =
      store_.db->cachedStatement("DELETE FROM \"_MirrorShortfall\" WHERE \"recordName\" = ?");
  forget.bindText(0, record.recordName);
  if (!forget.run()) return failed(forget);
  for (const KeyRule* rule : counting()) {
    if (rule->entity != entity) continue;
    // The reverse of setAside(): the record is here after all, so a count of 9 goes back to 10.
    if (auto done = recount(*rule, localKey, +1); !done.ok()) return done.error();
  }
  return {};
}

Result<void, StoreError> MirrorShortfall::arriving(const EntityDescription& entity,
                                                   std::vector<Value>& values) {
  for (const KeyRule* rule : counting()) {
    if (rule->entity != entity.name()) continue;
    const auto keyIndex = entity.indexOfAttribute(rule->attribute);
    const auto countIndex = entity.indexOfAttribute(rule->countAttribute);
    const auto key = keyIndex ? values[*keyIndex].integerValue() : std::nullopt;
    const auto count = countIndex ? values[*countIndex].integerValue() : std::nullopt;
    if (!key || !count) continue;
    // The records set aside may have come before their owner. An owner arriving with a count of 10
    // while 2 are set aside is stored with 8, and the result stops at 0.
    auto missing = setAsideOf(*rule, *key);
    if (!missing) return missing.error();
    if (missing.value() > 0)
      values[*countIndex] = Value::integer(std::max<std::int64_t>(*count - missing.value(), 0));
  }
  return {};
}

Result<void, StoreError> MirrorShortfall::departing(const EntityDescription& entity,
                                                    CloudFields& fields) {
  for (const KeyRule* rule : counting()) {
    if (rule->entity != entity.name()) continue;
    auto keyField = fields.find(record_translation::fieldName(rule->attribute));
    auto countField = fields.find(record_translation::fieldName(rule->countAttribute));
    if (keyField == fields.end() || countField == fields.end()) continue;
    // Fields that do not hold an integer are left as they are.
    const auto* key = std::get_if<std::int64_t>(&keyField->second);
    auto* count = std::get_if<std::int64_t>(&countField->second);
    if (!key || !count) continue;
    auto settled = originCount(*rule, *key);
    if (!settled) return settled.error();
    // The remembered number replaces the count and nothing is added, since settle() already
    // included what was set aside. An owner lowered from 10 to 8 is sent with 10.
    if (settled.value()) {
      *count = *settled.value();
      continue;
    }
    // With no remembered number, the count is short by the records set aside alone: 9 here and 1
    // set aside are sent as 10.
    auto missing = setAsideOf(*rule, *key);
    if (!missing) return missing.error();
    *count += missing.value();
  }
  return {};
}

Result<void, StoreError> MirrorShortfall::dropUnheld() {
  for (const KeyRule* rule : counting()) {
    for (const char* table : {"\"_MirrorShortfall\"", "\"_MirrorCount\""}) {
      // The name is qualified with the outer table so that it means the row being deleted, even if
      // a table in a subquery has a column of the same name.
      const std::string local = std::string(table) + ".\"localKey\"";
      std::string sql = std::string("DELETE FROM ") + table +
                        " WHERE \"entity\" = ? AND NOT EXISTS (SELECT 1 FROM " +
                        quoteIdentifier(rule->entity) + " WHERE " +
                        quoteIdentifier(rule->attribute) + " = " + local + ")";
      // A row is kept while the owner or any counted object still has the key. Objects can be here
      // before their owner, and what was noted for it is needed when it comes.
      for (const auto& reference : rule->references) {
        const EntityDescription* holder = store_.entity(reference.entity);
        if (!reference.counted || !holder || !holder->attribute(reference.attribute)) continue;
        sql += " AND NOT EXISTS (SELECT 1 FROM " + quoteIdentifier(reference.entity) + " WHERE " +
               quoteIdentifier(reference.attribute) + " = " + local + ")";
      }
      Statement drop = store_.db->cachedStatement(sql);
      drop.bindText(0, rule->entity);
      if (!drop.run()) return failed(drop);
    }
  }
  // Rows may be gone now, so whether any record is set aside is read anew, and a touched key must
  // be able to get its row again.
  anySetAside_.reset();
  touched_.clear();
  return {};
}

}  // namespace platform
