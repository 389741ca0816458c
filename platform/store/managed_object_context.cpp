/*
 * Buffers object changes in memory and writes them to SQLite through a leased connection, in one
 * transaction that save() commits. Pending objects wait in three lists until flush() takes a
 * lease, begins the transaction and turns them into statements; reads flush first, so a query sees
 * them. Both written_ and wroteChanges_ describe what has reached the database but not yet the
 * commit, and abandonTransaction() throws away everything since the last save. One mutex guards
 * this state; it is taken again by calls made inside performAndWait() or performInSavepoint(), so
 * it has to be re-entrant.
 */
#include "platform/store/managed_object_context.hpp"

#include <algorithm>
#include <utility>

#include "platform/foundation/fatal_error.hpp"
#include "platform/store/persistent_history.hpp"

namespace platform {
namespace {

// Date and double columns accept integers too, because SQLite may hold a whole number such as 5 as
// an integer; it is read as 5.0. A stored type that does not fit the attribute becomes null
// instead of an error, so one odd value does not fail the whole fetch.
Value readAttribute(const Statement& s, int column, AttributeKind kind) {
  switch (kind) {
    case AttributeKind::integer16:
    case AttributeKind::integer64:
      // Strict: a stored value of another type is not an integer; it reads as absent.
      return s.columnIsInteger(column) ? Value::integer(s.columnInt64(column)) : Value::null();
    case AttributeKind::doubleValue:
    case AttributeKind::date:
      if (s.columnIsReal(column) || s.columnIsInteger(column)) {
        return Value::real(s.columnDouble(column));
      }
      return Value::null();
    case AttributeKind::string:
      return s.columnIsText(column) ? Value::text(s.columnText(column)) : Value::null();
  }
  return Value::null();
}

StoreError statementError(const Statement& s, const Database& db) {
  return makeSqliteError(s.errorCode(), s.errorMessage(), db.path());
}

// The condition of an update that names none.
const Predicate kUpdateOfEveryRow = Predicate::truePredicate();

StoreError unknownEntityError(std::string description) {
  StoreError e;
  e.code = StoreError::Code::unknownEntity;
  e.description = std::move(description);
  return e;
}

}  // namespace

// Contexts have to be owned by a shared_ptr: objects get their link back through weak_from_this(),
// which yields an empty pointer for a context created any other way.
std::shared_ptr<ManagedObjectContext> ManagedObjectContext::make(
    ConcurrencyType type, std::shared_ptr<const ManagedObjectModel> model, LeaseProvider leases,
    bool ownsTransactions) {
  return std::shared_ptr<ManagedObjectContext>(
      new ManagedObjectContext(type, std::move(model), std::move(leases), ownsTransactions));
}

ManagedObjectContext::ManagedObjectContext(ConcurrencyType type,
                                           std::shared_ptr<const ManagedObjectModel> model,
                                           LeaseProvider leases, bool ownsTransactions)
    : type_(type),
      model_(std::move(model)),
      leases_(std::move(leases)),
      ownsTransactions_(ownsTransactions) {}

// Whatever was not saved is rolled back here, including changes that were already flushed to the
// connection.
ManagedObjectContext::~ManagedObjectContext() {
  std::lock_guard lock(mutex_);
  abandonTransaction();
}

void ManagedObjectContext::performAndWait(const std::function<void()>& block) {
  std::lock_guard lock(mutex_);  // the context is this block's alone until it returns
  block();
}

// The returned pointer points at the entity but counts as an owner of the whole model, so a
// ManagedObject that outlives its context can still read its entity.
std::shared_ptr<const EntityDescription> ManagedObjectContext::entityPointer(
    const EntityDescription* entity) const {
  // Shares ownership of the model, so objects keep their entity alive.
  return std::shared_ptr<const EntityDescription>(model_, entity);
}

// The result points into the binding, so it may be used only while the lease that supplied the
// binding is held.
Result<const std::string*, StoreError> ManagedObjectContext::table(
    const StoreBinding& binding, const std::string& entity) const {
  auto it = binding.find(entity);
  if (it == binding.end()) return unknownEntityError("No loaded store holds entity " + entity);
  return &it->second;
}

// Statements are built once for each pair of entity and table and then found by a linear search.
// Entities are compared by address, which works because the context holds its model for life. The
// update text has its objectID placeholder after the assignments, and writeObject() binds in that
// order.
const ManagedObjectContext::ObjectWriteSql& ManagedObjectContext::objectWriteSql(
    const EntityDescription& entity, const std::string& tableName) {
  for (const auto& sql : objectWriteSql_) {
    if (sql.entity == &entity && sql.table == tableName) return sql;
  }
  objectWriteSql_.push_back(
      {&entity, tableName, "INSERT INTO " + tableName + " " + entity.insertColumnsSql(),
       "UPDATE " + tableName + " SET " + entity.updateAssignmentsSql() + " WHERE \"objectID\" = ?",
       "DELETE FROM " + tableName + " WHERE \"objectID\" = ?"});
  return objectWriteSql_.back();
}

// Prepares what fetch(), readRows() and count() share: the connection, the FROM and WHERE text,
// and the values to bind. The caller must already hold the lock.
Result<ManagedObjectContext::Query, StoreError> ManagedObjectContext::beginQuery(
    const FetchRequest& request) {
  const EntityDescription* entity = model_->entity(request.entityName);
  if (!entity) return unknownEntityError("The model has no entity " + request.entityName);
  // Reads see this context's own changes.
  if (auto flushed = flush(); !flushed.ok()) return flushed.error();
  Query query;
  query.entity = entity;
  // Tested after the flush, since the flush may have taken lease_ itself. With a write lease open
  // the query must run on it to see uncommitted rows; otherwise it borrows a lease that lives
  // inside the Query and ends with it.
  if (!lease_) {
    auto lease = leases_();
    if (!lease) return lease.error();
    query.borrowed = std::move(lease.value());
  }
  const ConnectionLease& use = lease_ ? lease_ : query.borrowed;
  query.db = &use.database();
  auto tableName = table(use.binding(), entity->name());
  if (!tableName) return tableName.error();
  query.from = " FROM " + *tableName.value();
  if (request.predicate) {
    auto compiled = request.predicate->compile(*entity);
    if (!compiled) return compiled.error();
    query.from += " WHERE " + compiled->sql;
    query.values = std::move(compiled->values);
  }
  return query;
}

// Sort keys become part of the SQL text and cannot be bound, so each is checked against the entity
// first. Descending a, then ascending b, with a limit gives ORDER BY a DESC, b ASC LIMIT ?, with
// the names quoted.
Result<std::string, StoreError> ManagedObjectContext::orderAndLimit(const EntityDescription& entity,
                                                                    const FetchRequest& request) {
  std::string sql;
  for (std::size_t i = 0; i < request.sortDescriptors.size(); ++i) {
    const auto& sort = request.sortDescriptors[i];
    if (sort.key != SortDescriptor::kObjectID && !entity.attribute(sort.key)) {
      return unknownEntityError("Entity " + entity.name() + " has no sort key " + sort.key);
    }
    sql +=
        (i ? ", " : " ORDER BY ") + quoteIdentifier(sort.key) + (sort.ascending ? " ASC" : " DESC");
  }
  if (request.fetchLimit) sql += " LIMIT ?";
  return sql;
}

// Binding follows the order of placeholders in the text: the predicate's values first, then the
// limit. With two predicate values at 0 and 1, the limit goes to index 2.
void ManagedObjectContext::bindQuery(Statement& s, const Query& query,
                                     const FetchRequest& request) {
  int index = 0;
  for (const auto& v : query.values) s.bindValue(index++, v);
  if (request.fetchLimit) s.bindInt64(index, static_cast<std::int64_t>(*request.fetchLimit));
}

// Each call builds new objects, so fetching a row twice gives two independent copies. An update
// writes every attribute, so if both copies are changed, the one written later also puts back its
// older values for the attributes it did not change.
Result<std::vector<std::shared_ptr<ManagedObject>>, StoreError> ManagedObjectContext::fetch(
    const FetchRequest& request) {
  std::lock_guard lock(mutex_);
  auto query = beginQuery(request);
  if (!query) return query.error();
  const EntityDescription& entity = *query->entity;
  auto tail = orderAndLimit(entity, request);
  if (!tail) return tail.error();
  std::string sql = "SELECT \"objectID\"";
  for (const auto& a : entity.attributes()) sql += ", " + quoteIdentifier(a.name);
  sql += query->from + tail.value();

  Database& db = *query->db;
  Statement s = db.cachedStatement(sql);
  bindQuery(s, *query, request);

  std::vector<std::shared_ptr<ManagedObject>> objects;
  auto entityPtr = entityPointer(&entity);
  const auto& attributes = entity.attributes();
  while (s.step() == StepResult::row) {
    std::vector<Value> row;
    row.reserve(attributes.size());
    for (std::size_t i = 0; i < attributes.size(); ++i) {
      // Column 0 holds the objectID, so attribute i is read from column i + 1.
      row.push_back(readAttribute(s, static_cast<int>(i + 1), attributes[i].kind));
    }
    objects.push_back(std::make_shared<ManagedObject>(entityPtr, std::move(row), s.columnInt64(0),
                                                      weak_from_this()));
  }
  // step() stops the loop on an error as well as at the end of the rows. Without this check a read
  // that broke off would look like a shorter, complete result.
  if (!s.succeeded()) return statementError(s, db);
  return objects;
}

// The request is taken by value so its limit can be overwritten without touching the caller's. No
// match is a success holding a null pointer, which callers must tell apart from an error.
Result<std::shared_ptr<ManagedObject>, StoreError> ManagedObjectContext::fetchFirst(
    FetchRequest request) {
  request.fetchLimit = 1;
  auto found = fetch(request);
  if (!found) return found.error();
  if (found.value().empty()) return std::shared_ptr<ManagedObject>();
  return std::move(found.value().front());
}

// Reads chosen columns without building objects, calling row once per row under the context's
// lock. The one RowValues reads from the running statement, so it shows the current row and must
// not be kept after the callback returns. If a later step fails, the callback has already seen the
// earlier rows.
Result<std::size_t, StoreError> ManagedObjectContext::readRows(
    const FetchRequest& request, const std::vector<std::string>& attributes,
    const std::function<void(const RowValues&)>& row) {
  std::lock_guard lock(mutex_);
  auto query = beginQuery(request);
  if (!query) return query.error();
  const EntityDescription& entity = *query->entity;
  auto tail = orderAndLimit(entity, request);
  if (!tail) return tail.error();
  std::vector<AttributeKind> kinds;
  std::string sql = "SELECT ";
  for (const auto& name : attributes) {
    const AttributeDescription* attribute = entity.attribute(name);
    if (!attribute) {
      return unknownEntityError("Entity " + entity.name() + " has no attribute " + name);
    }
    sql += (kinds.empty() ? "" : ", ") + quoteIdentifier(name);
    kinds.push_back(attribute->kind);
  }
  if (kinds.empty()) return unknownEntityError("A read of " + entity.name() + " asks for nothing");
  sql += query->from + tail.value();

  Database& db = *query->db;
  Statement s = db.cachedStatement(sql);
  bindQuery(s, *query, request);
  const RowValues values(s, std::move(kinds));
  std::size_t rows = 0;
  while (s.step() == StepResult::row) {
    row(values);
    ++rows;
  }
  if (!s.succeeded()) return statementError(s, db);
  return rows;
}

// Sort descriptors are ignored, as they cannot change a count. The limit is applied to the number
// afterwards, because LIMIT in the SQL would cut the single result row and not the rows counted:
// 12 matches with a limit of 5 give 5.
Result<std::size_t, StoreError> ManagedObjectContext::count(const FetchRequest& request) {
  std::lock_guard lock(mutex_);
  auto query = beginQuery(request);
  if (!query) return query.error();
  Database& db = *query->db;
  Statement s = db.cachedStatement("SELECT count(*)" + query->from);
  int index = 0;
  for (const auto& v : query->values) s.bindValue(index++, v);
  if (s.step() != StepResult::row) return statementError(s, db);
  auto n = static_cast<std::size_t>(s.columnInt64(0));
  std::size_t limited = request.fetchLimit ? std::min(n, *request.fetchLimit) : n;
  return limited;
}

// Nothing is written yet: the object starts from the attribute defaults and gets its objectID when
// a flush inserts it. Values set before then need no registration, since the insert binds whatever
// the object holds at that moment.
std::shared_ptr<ManagedObject> ManagedObjectContext::insertNewObject(std::string_view entityName) {
  std::lock_guard lock(mutex_);
  const EntityDescription* entity = model_->entity(entityName);
  if (!entity) fatalError("The model has no entity " + std::string(entityName));
  std::vector<Value> values;
  values.reserve(entity->attributes().size());
  for (const auto& a : entity->attributes()) values.push_back(a.defaultValue());
  auto object = std::make_shared<ManagedObject>(entityPointer(entity), std::move(values),
                                                std::nullopt, weak_from_this());
  object->isInserted_ = true;
  inserted_.push_back(object);
  notePending();
  return object;
}

void ManagedObjectContext::deleteObject(const std::shared_ptr<ManagedObject>& object) {
  std::lock_guard lock(mutex_);
  if (!object || object->isDeleted_) return;
  object->isDeleted_ = true;
  // An object the store has not seen only has to leave the list; no DELETE is needed and the save
  // will not report it.
  if (object->isInserted_) {
    std::erase(inserted_, object);
    object->isInserted_ = false;
    return;
  }
  // The row is about to go, so its waiting update is dropped and it sits in one list only.
  if (object->isPendingUpdate_) {
    std::erase(updated_, object);
    object->isPendingUpdate_ = false;
  }
  if (object->objectID_) {
    deleted_.push_back(object);
    notePending();
  }
}

// The flag keeps an object from being listed twice however many setters run. New objects are
// skipped because their insert will carry the change, and objects without an objectID because
// there is no row to update.
void ManagedObjectContext::objectDidChange(const std::shared_ptr<ManagedObject>& object) {
  std::lock_guard lock(mutex_);
  if (object->isPendingUpdate_ || object->isInserted_ || !object->objectID_) return;
  object->isPendingUpdate_ = true;
  updated_.push_back(object);
  notePending();
}

// Keeps a high-water mark, not a current count: with 3 inserted and 1 updated it becomes 4, and it
// stays 4 after a flush empties the lists. Saving or abandoning sets it back to 0.
void ManagedObjectContext::notePending() {
  mostPending_ = std::max(mostPending_, inserted_.size() + updated_.size() + deleted_.size());
}

std::size_t ManagedObjectContext::mostPendingObjects() const {
  std::lock_guard lock(mutex_);
  return mostPending_;
}

// Takes no lock, so callers must hold it.
bool ManagedObjectContext::hasPendingChanges() const {
  return !inserted_.empty() || !updated_.empty() || !deleted_.empty();
}

// Flushed changes have left the lists but are still uncommitted, so wroteChanges_ counts as well.
bool ManagedObjectContext::hasChanges() const {
  std::lock_guard lock(mutex_);
  return hasPendingChanges() || wroteChanges_;
}

Result<void, StoreError> ManagedObjectContext::writePendingChanges() {
  std::lock_guard lock(mutex_);
  return flush();
}

// Binds all values in the entity's attribute order, which both SQL texts rely on, and for an
// update the objectID last. After an insert the new key is read at once, before another insert on
// the connection can replace it.
Result<void, StoreError> ManagedObjectContext::writeObject(Database& db,
                                                           const StoreBinding& binding,
                                                           ManagedObject& object, bool insert) {
  auto tableName = table(binding, object.entityName());
  if (!tableName) return tableName.error();
  const ObjectWriteSql& sql = objectWriteSql(object.entity(), *tableName.value());
  Statement s = db.cachedStatement(insert ? sql.insert : sql.update);
  int index = 0;
  for (const auto& v : object.values_) s.bindValue(index++, v);
  if (!insert) s.bindInt64(index, *object.objectID_);
  if (!s.run()) return statementError(s, db);
  if (insert) object.objectID_ = db.lastInsertRowId();
  return {};
}

// Does nothing when no object is pending, so reads alone never begin a transaction. When no lease
// can be had the lists stay as they were and a later flush can try again; a write error instead
// goes through failed(), which decides how much is lost.
Result<void, StoreError> ManagedObjectContext::flush() {
  if (savepointFailure_) return *savepointFailure_;  // the write failed: nothing more of it
  if (!hasPendingChanges()) return {};
  if (auto opened = openForWriting(); !opened.ok()) return opened;
  if (auto written = writePending(lease_.database()); !written.ok()) {
    return failed(written.error());
  }
  return {};
}

// The order is fixed: the transaction needs the leased connection, and the savepoint has to lie
// inside the transaction. In the failure branch below, savepointFailure_ is set so that further
// writes in the same block are refused too.
Result<void, StoreError> ManagedObjectContext::openForWriting() {
  if (auto leased = leaseConnection(); !leased.ok()) return leased;  // the changes stay pending
  if (auto begun = beginTransaction(); !begun.ok()) {
    abandonTransaction();  // nothing was begun, so nothing written before is lost
    if (inSavepoint_) savepointFailure_ = begun.error();
    return begun;
  }
  if (auto opened = openSavepoint(); !opened.ok()) return failed(opened.error());
  return {};
}

Result<void, StoreError> ManagedObjectContext::leaseConnection() {
  if (lease_) return {};
  auto lease = leases_();
  if (!lease) return lease.error();
  lease_ = std::move(lease.value());
  return {};
}

Result<void, StoreError> ManagedObjectContext::failed(StoreError error) {
  // Inside a savepoint only the write that runs is lost (performInSavepoint() rolls it back);
  // otherwise the whole transaction is.
  if (inSavepoint_) {
    savepointFailure_ = error;
  } else {
    abandonTransaction();
  }
  return error;
}

// A context that does not own its transactions writes into one opened elsewhere and begins none.
// Immediate mode takes SQLite's write lock now, so a competing writer shows up here, before any
// change has been made, and not halfway through the writes.
Result<void, StoreError> ManagedObjectContext::beginTransaction() {
  if (!ownsTransactions_ || transaction_) return {};
  transaction_.emplace(lease_.database());
  auto begun = transaction_->begin(Transaction::Mode::immediate);
  // The running write is the transaction's first: rolling the transaction back undoes it alone,
  // so it needs no savepoint (the recorder's fix, alone or first in its group, is this write).
  if (begun.ok() && inSavepoint_) writeScope_ = WriteScope::transaction;
  return begun;
}

// Deletes go first, so an insert can take over a unique value held by a row deleted in the same
// batch. Each change is added to written_ only after its statement succeeded. The lists are
// emptied only at the end; on an early return the caller's failure path clears them.
Result<void, StoreError> ManagedObjectContext::writePending(Database& db) {
  // A changed or deleted row may come to match an update's condition before the kept row.
  if (!deleted_.empty() || !updated_.empty()) updateShape_.kept.reset();
  for (const auto& object : deleted_) {
    auto tableName = table(lease_.binding(), object->entityName());
    if (!tableName) return tableName.error();
    Statement s = db.cachedStatement(objectWriteSql(object->entity(), *tableName.value()).remove);
    s.bindInt64(0, *object->objectID_);
    if (!s.run()) return statementError(s, db);
    StoreChanges::add(written_.deleted, object->entityName(), *object->objectID_);
  }
  for (const auto& object : inserted_) {
    if (auto written = writeObject(db, lease_.binding(), *object, true); !written.ok()) {
      return written.error();
    }
    object->isInserted_ = false;
    StoreChanges::add(written_.inserted, object->entityName(), *object->objectID_);
  }
  for (const auto& object : updated_) {
    if (auto written = writeObject(db, lease_.binding(), *object, false); !written.ok()) {
      return written.error();
    }
    object->isPendingUpdate_ = false;
    StoreChanges::add(written_.updated, object->entityName(), *object->objectID_);
  }
  deleted_.clear();
  inserted_.clear();
  updated_.clear();
  wroteChanges_ = true;
  return {};
}

// Opened at the first real write, and only when no cheaper scope can undo it. The scope is set
// after SAVEPOINT has run, so a failure here leaves it at none and performInSavepoint() does not
// try to roll back a savepoint that does not exist.
Result<void, StoreError> ManagedObjectContext::openSavepoint() {
  if (!inSavepoint_ || writeScope_ != WriteScope::none) return {};
  Database& db = lease_.database();
  if (!db.cachedStatement("SAVEPOINT write").run()) return db.lastError();
  writeScope_ = WriteScope::savepoint;
  return {};
}

void ManagedObjectContext::refuseWrite(StoreError error) {
  std::lock_guard lock(mutex_);
  if (!inSavepoint_) fatalError("Only a write run in a savepoint can be refused");
  savepointFailure_ = std::move(error);  // flush() answers it; performInSavepoint() undoes
}

// Runs one write so that its failure leaves earlier writes of the transaction in place where
// possible. The undo depends on writeScope_: the first write is undone with its transaction, a
// single later statement by SQLite itself, and anything larger by a savepoint. A third write that
// changes one object therefore runs bare, while one that changes two objects opens the savepoint.
Result<void, StoreError> ManagedObjectContext::performInSavepoint(
    const std::function<void()>& write) {
  std::lock_guard lock(mutex_);
  if (inSavepoint_) fatalError("Writes in savepoints do not nest");
  if (transactionLost_) return *transactionLost_;             // invariant 6
  // Flushing now keeps older pending changes outside the savepoint; otherwise a failure of this
  // write would take them along.
  if (auto flushed = flush(); !flushed.ok()) return flushed;  // changes made before are no write's
  const StoreChanges::Extent writtenBefore = written_.extent();
  const bool wroteBefore = wroteChanges_;

  inSavepoint_ = true;
  write();
  // A write that comes down to one statement needs no savepoint: SQLite undoes a failed
  // statement alone (or ends the whole transaction, which the failure path below notices).
  if (writeScope_ == WriteScope::none && transaction_ &&
      deleted_.size() + inserted_.size() + updated_.size() == 1) {
    writeScope_ = WriteScope::statement;
  }
  Result<void, StoreError> flushed = flush();
  inSavepoint_ = false;
  savepointFailure_.reset();
  // A write that changed nothing opened no savepoint (nor a transaction).
  const WriteScope scope = std::exchange(writeScope_, WriteScope::none);
  if (flushed.ok()) {
    if (scope != WriteScope::savepoint ||
        lease_.database().cachedStatement("RELEASE write").run()) {
      return {};
    }
    flushed = lease_.database().lastError();
  }
  // This write alone goes: its pending objects, what it wrote and what it reported, so the
  // history recorded at the commit names only what is committed.
  updateShape_.kept.reset();
  for (const auto& o : updated_) o->isPendingUpdate_ = false;
  for (const auto& o : inserted_) o->isInserted_ = false;
  inserted_.clear();
  updated_.clear();
  deleted_.clear();
  if (scope == WriteScope::none) return flushed;  // it failed before writing anything
  // A failed statement was never added to written_, so there is nothing to cut back. What matters
  // is whether SQLite still has the transaction open: if not, the earlier writes went with it, and
  // transactionLost_ makes save() report that.
  if (scope == WriteScope::statement) {
    if (!lease_.database().inTransaction()) transactionLost_ = flushed.error();
    return flushed;
  }
  if (scope == WriteScope::transaction) {
    abandonTransaction();  // it held this write alone
    return flushed;
  }
  // Removes this write's entries from the report and restores the flag as it was before, so a
  // transaction whose writes all failed is still treated as having changed nothing.
  written_.truncate(writtenBefore);
  wroteChanges_ = wroteBefore;
  Database& db = lease_.database();
  // ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE must follow. The
  // transaction is checked first because a savepoint vanishes together with it.
  const bool rolledBackAlone = db.inTransaction() &&
                               db.cachedStatement("ROLLBACK TO write").run() &&
                               db.cachedStatement("RELEASE write").run();
  // Otherwise SQLite ended (or cannot undo) more than this write, as on a full disk or an I/O
  // error: the writes before it are gone too, and no later one may start a transaction alone.
  if (!rolledBackAlone) transactionLost_ = flushed.error();
  return flushed;
}

// Order counts, because the cached SQL binds by position: keys a, b do not match an update that
// sets b, a.
bool ManagedObjectContext::UpdateShape::sets(const EntityDescription* other,
                                             const std::vector<Assignment>& values) const {
  if (entity != other || keys.size() != values.size()) return false;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != values[i].first) return false;
  }
  return true;
}

// Builds the assignment text, such as a = ?, b = ? with quoted names, and notes which keys may not
// be null. Clearing table makes prepareFor() rebuild its statements, which contain this text. If a
// key is unknown, entity stays null, so sets() refuses the half-filled shape next time.
Result<void, StoreError> ManagedObjectContext::UpdateShape::learn(
    const EntityDescription* other, const std::vector<Assignment>& values) {
  entity = nullptr;  // unusable until it has learnt every key
  keys.clear();
  required.clear();
  assignments.clear();
  condition.reset();
  table.clear();
  kept.reset();
  for (const auto& [key, value] : values) {
    const auto index = other->indexOfAttribute(key);
    if (!index) {
      return unknownEntityError("Entity " + other->name() + " has no attribute " +
                                std::string(key));
    }
    keys.emplace_back(key);
    required.push_back(!other->attributes()[*index].isOptional);
    if (!assignments.empty()) assignments += ", ";
    assignments += other->quotedAttributeName(*index);
    assignments += " = ?";
  }
  if (assignments.empty())
    return unknownEntityError("An update of " + other->name() + " sets nothing");
  entity = other;
  return {};
}

// Only the condition's shape is cached; its values are bound anew on every call, so the same
// comparison with another number reuses the SQL. The condition is stored after compiling succeeds,
// so a failed one is compiled again next time.
Result<void, StoreError> ManagedObjectContext::UpdateShape::learnCondition(
    const std::optional<Predicate>& predicate) {
  const Predicate& wanted = predicate ? *predicate : kUpdateOfEveryRow;
  if (condition && condition->hasSameShape(wanted)) return {};
  condition.reset();
  table.clear();
  kept.reset();
  auto compiled = wanted.compile(*entity);
  if (!compiled) return compiled.error();
  where = std::move(compiled->sql);
  condition = wanted;
  return {};
}

// An unchanged table name means all three statements are still valid, which is why learn() and
// learnCondition() clear it whenever they change a part of the text.
void ManagedObjectContext::UpdateShape::prepareFor(const std::string& tableName) {
  if (table == tableName) return;
  table = tableName;
  kept.reset();
  find = "SELECT \"objectID\" FROM " + table + " WHERE " + where + " ORDER BY \"objectID\" LIMIT 1";
  update = "UPDATE " + table + " SET " + assignments + " WHERE \"objectID\" = ?";
  updateIfMatches = update + " AND " + where;
}

// Updates at most one row, the matching one found with the lowest objectID, and answers false when
// none matches. It writes straight to the table without going through the pending lists, so
// objects already fetched for that row keep their old values.
Result<bool, StoreError> ManagedObjectContext::updateFirst(const FetchRequest& request,
                                                           const std::vector<Assignment>& values) {
  std::lock_guard lock(mutex_);
  const EntityDescription* entity = model_->entity(request.entityName);
  if (!entity) return unknownEntityError("The model has no entity " + request.entityName);
  // The recorder rewrites its header with the same keys and condition every fix: their checks
  // and SQL are made once.
  UpdateShape& shape = updateShape_;
  if (!shape.sets(entity, values)) {
    if (auto learnt = shape.learn(entity, values); !learnt.ok()) return learnt.error();
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (shape.required[i] && values[i].second.isNull()) {
      fatalError("Absent value for required attribute " + shape.keys[i]);
    }
  }
  if (auto learnt = shape.learnCondition(request.predicate); !learnt.ok()) return learnt.error();
  // These are pointers, refilled on each call, so the values they refer to must stay alive until
  // the last statement below is bound.
  shape.whereValues.clear();
  if (request.predicate) request.predicate->appendBoundValues(shape.whereValues);
  // Earlier changes first, so this one lands on what they wrote.
  if (auto flushed = flush(); !flushed.ok()) return flushed.error();
  // Needed even after the flush, which returns without opening anything when no object was
  // pending.
  if (auto opened = openForWriting(); !opened.ok()) return opened.error();
  Database& db = lease_.database();
  auto tableName = table(lease_.binding(), entity->name());
  if (!tableName) return failed(tableName.error()).error();
  shape.prepareFor(*tableName.value());

  // Returns the next free index. With two assignments and one condition value, the assignments
  // take 0 and 1, the objectID 2 and the condition 3.
  auto bindAssignments = [&values](Statement& s) {
    int index = 0;
    for (const auto& [key, value] : values) s.bindValue(index++, value);
    return index;
  };
  auto bindWhere = [&shape](Statement& s, int index) {
    for (const Value* value : shape.whereValues) s.bindValue(index++, *value);
  };
  std::optional<std::int64_t> updated;
  // Tries the row updated last time without searching for it. A different connection or data
  // version means the table may have changed, so the search runs again.
  if (shape.kept && ownsTransactions_ && shape.kept->connection == db.serial() &&
      shape.kept->dataVersion == db.dataVersion()) {
    Statement s = db.cachedStatement(shape.updateIfMatches);
    int index = bindAssignments(s);
    s.bindInt64(index++, shape.kept->objectID);
    bindWhere(s, index);
    if (!s.run()) return failed(statementError(s, db)).error();
    // No changed row means the kept one no longer meets the condition; updated stays empty and the
    // search below takes over.
    if (db.changes() > 0) updated = shape.kept->objectID;
  }
  if (!updated) {
    // Found, then updated by its key: an UPDATE ... RETURNING would open a temporary table (and
    // its page cache) for every fix.
    shape.kept.reset();
    {
      // This statement lives in its own block so that the read is finished before the update of
      // the same table starts.
      Statement find = db.cachedStatement(shape.find);
      bindWhere(find, 0);
      StepResult step = find.step();
      if (step == StepResult::row) updated = find.columnInt64(0);
      if (step == StepResult::error) return failed(statementError(find, db)).error();
    }
    if (!updated) return false;
    Statement s = db.cachedStatement(shape.update);
    s.bindInt64(bindAssignments(s), *updated);
    if (!s.run()) return failed(statementError(s, db)).error();
    shape.kept = UpdateShape::KeptRow{*updated, db.serial(), db.dataVersion()};
  }
  StoreChanges::add(written_.updated, entity->name(), *updated);
  wroteChanges_ = true;
  return true;
}

// Rolls back before ending the lease, since the transaction works on the leased connection. The
// objects keep their values in memory but are no longer registered. A context that does not own
// its transactions rolls nothing back and keeps its lease. The lock must be held.
void ManagedObjectContext::abandonTransaction() {
  if (transaction_) transaction_->rollback();
  transaction_.reset();
  if (ownsTransactions_) lease_.end();
  for (const auto& o : updated_) o->isPendingUpdate_ = false;
  for (const auto& o : inserted_) o->isInserted_ = false;
  inserted_.clear();
  updated_.clear();
  deleted_.clear();
  wroteChanges_ = false;
  written_ = {};
  mostPending_ = 0;
  transactionLost_.reset();
  updateShape_.kept.reset();  // what the rollback brings back may match before it
}

// Flushes, records history and commits, in that order; a failure at any step abandons the whole
// transaction, pending changes included. When nothing was written it succeeds without calling the
// observer. A context without its own transaction commits nothing and only resets its bookkeeping.
Result<void, StoreError> ManagedObjectContext::save() {
  StoreChanges changes;
  std::shared_ptr<const SaveObserver> observer;
  {
    std::lock_guard lock(mutex_);
    if (auto flushed = flush(); !flushed.ok()) {
      abandonTransaction();
      return flushed;
    }
    // The flush can succeed although SQLite dropped earlier writes, so the loss is checked
    // separately. The error is copied first because abandonTransaction() clears it.
    if (transactionLost_) {
      StoreError lost = *transactionLost_;
      abandonTransaction();
      return lost;
    }
    if (!wroteChanges_) {
      abandonTransaction();  // a transaction opened for writes that changed nothing
      return {};
    }
    // History goes in before the commit, so the changes and their record are stored together or
    // not at all.
    if (auto recorded = recordHistory(); !recorded.ok()) {
      abandonTransaction();
      return recorded;
    }
    if (transaction_) {
      const std::uint64_t pagesBefore = lease_.database().pagesWritten();
      if (auto committed = transaction_->commit(); !committed.ok()) {
        abandonTransaction();
        return committed;
      }
      transaction_.reset();
      // SQLite's commit writes a page whenever the transaction changed any: at least the one
      // that carries the commit, after the pages it spilled before.
      if (lease_.database().pagesWritten() != pagesBefore) ++savesThatWrote_;
      // The commit moved the connection's data version on; only this context wrote since.
      auto& kept = updateShape_.kept;
      // If the row was kept at version 7 and the commit moved it to 8, the next updateFirst()
      // would search again for no reason; storing 8 keeps the shortcut usable.
      if (kept && kept->connection == lease_.database().serial()) {
        kept->dataVersion = lease_.database().dataVersion();
      }
    }
    if (ownsTransactions_) lease_.end();
    changes = std::move(written_);
    // A moved-from value has no guaranteed content, so the report is reset explicitly before the
    // next transaction.
    written_ = {};
    wroteChanges_ = false;
    mostPending_ = 0;
    observer = saveObserver_;
  }
  // Called after this method's lock is released, so the observer can wait on other threads that
  // use the context. That does not hold when save() runs inside performAndWait(), whose lock is
  // still held.
  if (observer && ownsTransactions_) (*observer)(changes);
  return {};
}

Result<void, StoreError> ManagedObjectContext::recordHistory() {
  // A migration's context writes into its creator's transaction, which records no history.
  if (!ownsTransactions_ || !lease_ || !lease_.history()) return {};
  return persistent_history::record(lease_.database(), *lease_.history(), written_);
}

std::uint64_t ManagedObjectContext::savesThatWrote() const {
  std::lock_guard lock(mutex_);
  return savesThatWrote_;
}

// Discards flushed but uncommitted writes as well as pending ones; earlier saves are unaffected.
void ManagedObjectContext::rollback() {
  std::lock_guard lock(mutex_);
  abandonTransaction();
}

void ManagedObjectContext::setMergePolicy(MergePolicy policy) {
  std::lock_guard lock(mutex_);
  mergePolicy_ = policy;
}
ManagedObjectContext::MergePolicy ManagedObjectContext::mergePolicy() const {
  std::lock_guard lock(mutex_);
  return mergePolicy_;
}
void ManagedObjectContext::setAutomaticallyMergesChangesFromParent(bool merges) {
  std::lock_guard lock(mutex_);
  mergesFromParent_ = merges;
}
bool ManagedObjectContext::automaticallyMergesChangesFromParent() const {
  std::lock_guard lock(mutex_);
  return mergesFromParent_;
}
// An empty function is stored as null, which is what save() tests for. Shared ownership lets
// save() call its own copy after unlocking, even if the observer is replaced in the meantime.
void ManagedObjectContext::setSaveObserver(SaveObserver observer) {
  std::lock_guard lock(mutex_);
  saveObserver_ = observer ? std::make_shared<const SaveObserver>(std::move(observer)) : nullptr;
}

}  // namespace platform
