#include "platform/foundation/user_defaults.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/file_watcher.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/json.hpp"
#include "platform/foundation/run_loop.hpp"

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kFileFormat = 1;  // 1 (2026-12): {"format", "values"} with tagged values
constexpr std::string_view kStandardDomain = "standard";

/// Exclusive flock of a domain's lock file, released when it leaves scope. The data file itself
/// cannot carry the lock: it is replaced by rename on every write.
class FileLock {
 public:
  explicit FileLock(const fs::path& path)
      : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  bool held() const { return fd_ >= 0; }

 private:
  int fd_;
};

std::string timestampText(const timespec& time) {
  tm utc{};
  const time_t seconds = time.tv_sec;
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

// CLOCK_MONOTONIC_COARSE is served by the vDSO: reading it makes no system call.
std::chrono::nanoseconds userDefaultsCoarseNow() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

void checkDomainName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    fatalError("Invalid user-defaults suite name: \"" + name + "\"");
  }
}

UserDefaults::Dictionary decodeFile(const std::string& text) {
  const json::Json document = json::parse(text);
  const std::int64_t format = json::getInt64(document, "format");
  if (format != kFileFormat) {
    throw json::DecodeError("unknown format " + std::to_string(format));
  }
  UserDefaults::Dictionary values;
  for (const auto& [key, tagged] : json::getObject(json::member(document, "values"))) {
    try {
      values.emplace(key, DefaultsValue::fromJson(tagged));
    } catch (const json::DecodeError& error) {
      throw json::DecodeError(json::quotedPrefix(key) + ": " + error.what());
    }
  }
  return values;
}

std::string encodeFile(const UserDefaults::Dictionary& values) {
  json::Json members = json::Json::object();
  for (const auto& [key, value] : values) members[key] = value.toJson();
  return json::dump(json::Json{{"format", kFileFormat}, {"values", std::move(members)}}, 2) + "\n";
}

// Whether `value` under `key` is sure to encode: bytes, Booleans and integers under an ASCII key
// cannot fail, so checking them first would only encode them twice (the widget payloads are
// stored every second).
bool defaultsValueAlwaysEncodes(const std::string& key, const DefaultsValue& value) {
  const bool asciiKey = std::all_of(key.begin(), key.end(),
                                    [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return asciiKey && std::visit(
                         [](const auto& held) {
                           using Held = std::decay_t<decltype(held)>;
                           return std::is_same_v<Held, Data> || std::is_same_v<Held, bool> ||
                                  std::is_same_v<Held, std::int64_t> ||
                                  std::is_same_v<Held, std::uint64_t>;
                         },
                         value.storage());
}

}  // namespace

/// The observers of one UserDefaults (invariants 6 and 7 of the header).
struct UserDefaults::Observation::Registry {
  struct Entry {
    std::string key;
    std::shared_ptr<Observer> observer;  // shared so it can be called with no lock held
    std::optional<Value> last;           // the value last reported, or seen at observe()
  };

  // Runs on the main loop: reads every observed key again and calls those that changed.
  void check() {
    std::vector<std::pair<std::uint64_t, std::optional<Value>>> changed;
    std::vector<std::shared_ptr<Observer>> callbacks;
    {
      std::lock_guard guard(mutex);  // guards the entries and `owner` while they are compared
      checkQueued = false;
      if (owner == nullptr) return;
      owner->synchronize();  // the watcher's report may be newer than the last check
      for (auto& [id, entry] : entries) {
        std::optional<Value> now = owner->object(entry.key);
        if (now == entry.last) continue;
        entry.last = now;
        changed.emplace_back(id, std::move(now));
        callbacks.push_back(entry.observer);
      }
    }
    for (std::size_t i = 0; i < changed.size(); ++i) {
      {
        std::lock_guard guard(mutex);  // guards the entries
        // An earlier callback may have ended this observation.
        if (entries.find(changed[i].first) == entries.end()) continue;
      }
      (*callbacks[i])(changed[i].second);
    }
  }

  static void queueCheck(const std::shared_ptr<Registry>& registry) {
    std::lock_guard guard(registry->mutex);  // guards the entries and the queued flag
    if (registry->owner == nullptr || registry->entries.empty() || registry->loop == nullptr ||
        registry->checkQueued) {
      return;
    }
    registry->checkQueued = true;
    registry->loop->post([weak = std::weak_ptr(registry)] {
      if (auto alive = weak.lock()) alive->check();
    });
  }

  void remove(std::uint64_t id) {
    std::unique_ptr<FileWatcher> stopped;  // joined outside the lock
    std::lock_guard guard(mutex);          // guards the entries and the watcher
    entries.erase(id);
    if (entries.empty()) stopped = std::move(watcher);
  }

  std::mutex mutex;               // guards every field below; taken before the owner's
  UserDefaults* owner = nullptr;  // null once the UserDefaults is gone
  RunLoop* loop = nullptr;        // the main loop, set by the first observe()
  std::map<std::uint64_t, Entry> entries;
  std::uint64_t nextId = 1;              // 0 marks an ended Observation
  bool checkQueued = false;              // a check waits on the loop; more would add nothing
  std::unique_ptr<FileWatcher> watcher;  // only while there are entries
};

UserDefaults::Observation::Observation(Observation&& other) noexcept
    : registry_(std::move(other.registry_)), id_(std::exchange(other.id_, 0)) {}

UserDefaults::Observation& UserDefaults::Observation::operator=(Observation&& other) noexcept {
  if (this != &other) {
    reset();
    registry_ = std::move(other.registry_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void UserDefaults::Observation::reset() {
  if (auto registry = registry_.lock(); registry && id_ != 0) registry->remove(id_);
  registry_.reset();
  id_ = 0;
}

std::shared_ptr<UserDefaults> UserDefaults::standard(const Sandbox& sandbox,
                                                     Diagnostics diagnostics) {
  return std::make_shared<UserDefaults>(
      sandbox.preferences() / (std::string(kStandardDomain) + ".json"), std::move(diagnostics));
}

std::shared_ptr<UserDefaults> UserDefaults::suite(const Sandbox& sandbox, const std::string& name,
                                                  Diagnostics diagnostics,
                                                  files::Durability durability,
                                                  std::shared_ptr<CoalescingWriteQueue> writes) {
  checkDomainName(name);
  return suite(sandbox.groupContainer(name) / "Library" / "Preferences", name,
               std::move(diagnostics), durability, std::move(writes));
}

std::shared_ptr<UserDefaults> UserDefaults::suite(const fs::path& folder, const std::string& name,
                                                  Diagnostics diagnostics,
                                                  files::Durability durability,
                                                  std::shared_ptr<CoalescingWriteQueue> writes) {
  checkDomainName(name);
  return std::make_shared<UserDefaults>(folder / (name + ".json"), std::move(diagnostics),
                                        durability, std::move(writes));
}

UserDefaults::UserDefaults(fs::path file, Diagnostics diagnostics, files::Durability durability,
                           std::shared_ptr<CoalescingWriteQueue> writes)
    : file_(std::move(file)),
      fileName_(file_.string()),
      lockFile_(fs::path(file_).replace_extension(".lock")),
      diagnostics_(std::move(diagnostics)),
      durability_(durability),
      generation_(FileGeneration::of(file_)),
      writeQueue_(std::move(writes)),
      fileWriter_(writeQueue_ ? std::make_unique<UserDefaults>(file_, diagnostics_, durability_)
                              : nullptr),
      observers_(std::make_shared<Observation::Registry>()) {
  files::createDirectories(file_.parent_path());
  observers_->owner = this;
}

UserDefaults::~UserDefaults() {
  if (writeQueue_) writeQueue_->drain();  // its writes call back into this object
  std::unique_ptr<FileWatcher> stopped;   // joined outside the lock
  {
    std::lock_guard guard(observers_->mutex);  // waits for a check that is reading this object
    observers_->owner = nullptr;
    observers_->entries.clear();
    stopped = std::move(observers_->watcher);
  }
  stopped.reset();
}

UserDefaults::Observation UserDefaults::observe(const std::string& key, Observer observer) {
  RunLoop& loop = RunLoop::main();
  std::lock_guard guard(observers_->mutex);  // guards the entries and the watcher
  observers_->loop = &loop;
  if (!observers_->watcher) {
    // Before the starting value is read (invariant 7).
    observers_->watcher =
        std::make_unique<FileWatcher>(file_, loop, [weak = std::weak_ptr(observers_)] {
          if (auto registry = weak.lock()) registry->check();
        });
    if (!observers_->watcher->valid()) {
      report(observers_->watcher->error() + "; changes by other programs are not reported");
    }
  }
  synchronize();  // the starting value is the file's as it is now (invariant 7)
  const std::uint64_t id = observers_->nextId++;
  observers_->entries.emplace(
      id, Observation::Registry::Entry{key, std::make_shared<Observer>(std::move(observer)),
                                       object(key)});
  return Observation(observers_, id);
}

void UserDefaults::queueObserverCheck() {
  Observation::Registry::queueCheck(observers_);
}

void UserDefaults::report(std::string_view message) const {
  const std::string line = "User defaults " + file_.string() + ": " + std::string(message);
  if (diagnostics_) {
    diagnostics_(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

void UserDefaults::reloadIfStaleLocked() const {
  if (writing_) return;  // see "Queued writes"
  if (checkedGeneration_ == generation_->current() &&
      userDefaultsCoarseNow() - checkedAt_ < kRecheckInterval) {
    return;
  }
  reloadIfChangedLocked(/*lockHeld=*/false);
}

void UserDefaults::synchronize() {
  std::lock_guard guard(mutex_);  // guards the cache and the loaded file
  reloadIfChangedLocked(/*lockHeld=*/false);
}

void UserDefaults::reloadIfChangedLocked(bool lockHeld) const {
  // Taken before the stat: a change counted after it makes the next read check again.
  checkedGeneration_ = generation_->current();
  checkedAt_ = userDefaultsCoarseNow();
  struct stat status {};
  if (::stat(file_.c_str(), &status) != 0) {
    if (errno == ENOENT) {  // removed since loaded (or never written): the domain is empty
      if (loadedSignature_) {
        values_.clear();
        forgetLoadedFileLocked();
      }
      blocked_ = false;
    }
    return;
  }
  if (loadedSignature_ && *loadedSignature_ == FileSignature::of(status)) return;
  loadLocked(lockHeld);
}

void UserDefaults::loadLocked(bool lockHeld) const {
  auto file = files::FileReader::open(file_, kMaxFileBytes);
  if (!file) {
    if (file.error().errorNumber == ENOENT) {
      values_.clear();
      forgetLoadedFileLocked();
      blocked_ = false;
      return;
    }
    setAsideLocked("cannot be read (" + file.error().description + ")", lockHeld);
    return;
  }
  const auto text = file->readToEnd();
  if (!text) {
    setAsideLocked("cannot be read (" + text.error().description + ")", lockHeld);
    return;
  }
  try {
    values_ = decodeFile(*text);
  } catch (const json::DecodeError& error) {
    setAsideLocked(std::string("is corrupt (") + error.what() + ")", lockHeld);
    return;
  }
  rememberLoadedFileLocked(std::move(file).value());
  blocked_ = false;
}

void UserDefaults::setAsideLocked(const std::string& problem, bool lockHeld) const {
  std::optional<FileLock> lock;
  if (!lockHeld) lock.emplace(lockFile_);
  values_.clear();
  forgetLoadedFileLocked();

  // Under the lock, the file at the path is still the bad one unless another process has already
  // set it aside and written a new one; that new file must not be moved away in its place.
  struct stat status {};
  if (::stat(file_.c_str(), &status) != 0) {
    blocked_ = false;
    return;
  }
  if (auto file = files::FileReader::open(file_, kMaxFileBytes)) {
    if (const auto text = file->readToEnd()) {
      try {
        values_ = decodeFile(*text);
        rememberLoadedFileLocked(std::move(file).value());  // replaced by a good file meanwhile
        blocked_ = false;
        return;
      } catch (const json::DecodeError&) {
      }
    }
  }

  const fs::path base = file_.string() + ".corrupt-" + timestampText(status.st_mtim);
  fs::path aside = base;
  for (int n = 2; files::exists(aside); ++n) aside = base.string() + "-" + std::to_string(n);
  if ((lockHeld || lock->held()) && files::move(file_, aside)) {
    generation_->bump();
    report(problem + "; kept as " + aside.filename().string() + ", reading the domain as empty");
    blocked_ = false;
    return;
  }
  // Keep the file untouched: it may still hold the user's settings.
  report(problem + " and cannot be moved aside; changes are kept in memory only");
  blocked_ = true;
  loadedSignature_ = FileSignature::of(status);
}

void UserDefaults::forgetLoadedFileLocked() const {
  loadedFile_.reset();
  loadedSignature_.reset();
}

void UserDefaults::rememberLoadedFileLocked(files::FileReader&& file) const {
  loadedSignature_ = FileSignature::of(file.status());
  loadedFile_ = std::make_unique<files::FileReader>(std::move(file));
}

UserDefaults::FileSignature UserDefaults::FileSignature::of(const struct stat& status) {
  return {status.st_dev, status.st_ino, status.st_size, status.st_mtim};
}

bool UserDefaults::FileSignature::operator==(const FileSignature& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

std::optional<UserDefaults::Value> UserDefaults::lookupLocked(const std::string& key) const {
  reloadIfStaleLocked();
  if (auto batched = batched_.find(key); batched != batched_.end()) {
    if (batched->second) return batched->second;
  } else if (auto queued = queued_.find(key); queued != queued_.end()) {
    if (queued->second) return queued->second;
  } else if (auto stored = values_.find(key); stored != values_.end()) {
    return stored->second;
  }
  if (auto registered = registration_.find(key); registered != registration_.end()) {
    return registered->second;
  }
  return std::nullopt;
}

std::optional<UserDefaults::Value> UserDefaults::object(const std::string& key) const {
  std::lock_guard guard(mutex_);  // guards the cache, the loaded file and the registration domain
  return lookupLocked(key);
}

bool UserDefaults::set(Value value, const std::string& key) {
  bool written = false;
  {
    std::lock_guard guard(mutex_);  // guards the cache and the loaded file while the key is written
    written = changeLocked(key, std::move(value));
  }
  queueObserverCheck();  // also for a value kept in memory only, which is visible too
  return written;
}

bool UserDefaults::removeObject(const std::string& key) {
  bool written = false;
  {
    std::lock_guard guard(mutex_);  // guards the cache and the loaded file while the key is written
    written = changeLocked(key, std::nullopt);
  }
  queueObserverCheck();
  return written;
}

bool UserDefaults::changeLocked(const std::string& key, std::optional<Value> value) {
  // Quoted only where a message may name it: a queued suite changes a key every second.
  const auto quoted = [&key] { return "\"" + key + "\""; };
  if (openBatches_ == 0 && !writeQueue_) {
    return writeChangesLocked(Changes{{key, std::move(value)}}, quoted());
  }
  if (value && !defaultsValueAlwaysEncodes(key, *value)) {
    // Refused now, as outside a batch, so that one bad value cannot sink the batch's write.
    try {
      encodeFile(Dictionary{{key, *value}});
    } catch (const json::EncodeError& error) {
      report(quoted() + " cannot be stored: " + error.what());
      return false;
    }
  }
  if (openBatches_ > 0) {
    batched_.insert_or_assign(key, std::move(value));
  } else {
    queueWriteLocked(Changes{{key, std::move(value)}});
  }
  return true;
}

void UserDefaults::queueWriteLocked(Changes changes) {
  // Moved, not copied, entries and all: a widget's payload is queued every second.
  while (!changes.empty()) {
    auto change = changes.extract(changes.begin());
    if (auto queued = queued_.find(change.key()); queued != queued_.end()) {
      queued->second = std::move(change.mapped());
    } else {
      queued_.insert(std::move(change));
    }
  }
  // One waiting write takes everything queued by then (the queue coalesces by file).
  writeQueue_->submit(fileName_, [this] { writeQueued(); });
}

void UserDefaults::writeQueued() {
  Changes changes;
  {
    std::lock_guard guard(mutex_);  // guards the queued changes
    changes = queued_;              // they stay readable here until the file holds them
    writing_ = !changes.empty();
  }
  if (changes.empty()) return;
  bool written = false;
  Dictionary writtenValues;
  std::optional<files::FileReader> writtenFile;
  std::optional<std::uint64_t> writtenGeneration;
  std::chrono::nanoseconds writtenAt{};
  {
    UserDefaults& writer = *fileWriter_;
    std::lock_guard guard(writer.mutex_);  // guards the writer's cache and loaded file
    written = writer.writeChangesLocked(changes, keyList(changes));
    if (written && writer.loadedSignature_) {
      // Hand the file on only when it is still the one written, so its values are these.
      if (auto file = files::FileReader::open(file_, kMaxFileBytes);
          file && FileSignature::of(file->status()) == *writer.loadedSignature_) {
        writtenValues = writer.values_;
        writtenFile.emplace(std::move(file).value());
        writtenGeneration = writer.checkedGeneration_;
        writtenAt = writer.checkedAt_;
      }
    }
  }
  // What the write replaces is freed once the lock is released: the main thread reads and
  // queues here every second of a trip and should not wait while this thread frees payloads.
  std::vector<Changes::node_type> sent;
  Dictionary replacedValues;
  std::unique_ptr<files::FileReader> replacedFile;
  if (written) sent.reserve(changes.size());
  {
    std::lock_guard guard(mutex_);  // guards the queued changes, the cache and the loaded file
    writing_ = false;
    if (written) {
      for (const auto& [key, value] : changes) {
        // A newer value queued meanwhile stays for the next write.
        if (auto queued = queued_.find(key); queued != queued_.end() && queued->second == value) {
          sent.push_back(queued_.extract(queued));
        }
      }
    }
    if (writtenFile) {
      replacedValues = std::exchange(values_, std::move(writtenValues));
      replacedFile = std::move(loadedFile_);
      rememberLoadedFileLocked(std::move(*writtenFile));
      blocked_ = false;
      // The file was this one at that generation; a later change in this process moved it on.
      checkedGeneration_ = writtenGeneration;
      checkedAt_ = writtenAt;
    }
  }
  queueObserverCheck();  // a change the file refused reads as before again
}

std::string UserDefaults::keyList(const Changes& changes) {
  std::string keys;
  for (const auto& [key, value] : changes) keys += (keys.empty() ? "\"" : ", \"") + key + "\"";
  return keys;
}

bool UserDefaults::writeChangesLocked(const Changes& changes, const std::string& keys) {
  FileLock lock(lockFile_);
  if (!lock.held()) {
    reportWriteFailureLocked("cannot lock " + lockFile_.string() + " (" + std::strerror(errno) +
                             "); " + keys + " not written");
    return false;
  }
  // Another process may have written since the cache was loaded: start from its file (invariant 2).
  reloadIfChangedLocked(/*lockHeld=*/true);

  Dictionary next = values_;
  for (const auto& [key, value] : changes) {
    if (value) {
      next.insert_or_assign(key, *value);
    } else {
      next.erase(key);
    }
  }
  if (next == values_ && !blocked_) return true;

  std::string text;
  try {
    text = encodeFile(next);
  } catch (const json::EncodeError& error) {
    report(keys + " cannot be stored: " + error.what());
    return false;
  }
  if (text.size() > kMaxFileBytes) {
    report(keys + " cannot be stored: the file would be larger than " +
           std::to_string(kMaxFileBytes >> 20) + " MiB");
    return false;
  }
  values_ = std::move(next);
  if (blocked_) {
    reportWriteFailureLocked(keys +
                             " changed in memory only, as are later changes; the unreadable "
                             "file is left as it is");
    return false;
  }
  if (!files::writeAtomically(file_, text, 0666, durability_)) {
    reportWriteFailureLocked("cannot write the file (" + std::string(std::strerror(errno)) + "); " +
                             keys +
                             " changed in memory only, as are later changes until a write "
                             "succeeds");
    return false;
  }
  if (writeFailures_.succeeded()) report("the file is written again");
  // The file at the path is ours until the lock is released: remember it as the loaded one, as
  // of the generation this write makes.
  checkedGeneration_ = generation_->bump();
  checkedAt_ = userDefaultsCoarseNow();
  forgetLoadedFileLocked();
  if (auto written = files::FileReader::open(file_, kMaxFileBytes)) {
    rememberLoadedFileLocked(std::move(written).value());
  }
  return true;
}

UserDefaults::WriteBatch::WriteBatch(UserDefaults& defaults) : defaults_(defaults) {
  std::lock_guard guard(defaults_.mutex_);  // guards the count of open batches
  ++defaults_.openBatches_;
}

UserDefaults::WriteBatch::~WriteBatch() {
  defaults_.endBatch();
}

void UserDefaults::endBatch() {
  {
    std::lock_guard guard(mutex_);  // guards the batch, the cache and the loaded file
    if (--openBatches_ > 0 || batched_.empty()) return;
    Changes changes = std::exchange(batched_, {});
    if (writeQueue_) {
      queueWriteLocked(std::move(changes));
    } else {
      writeChangesLocked(changes, keyList(changes));
    }
  }
  queueObserverCheck();  // a change the file refused reads as before again
}

void UserDefaults::reportWriteFailureLocked(std::string_view message) {
  if (writeFailures_.failed()) report(message);
}

void UserDefaults::registerDefaults(const std::map<std::string, Value>& defaults) {
  {
    std::lock_guard guard(mutex_);  // guards the registration domain
    for (const auto& [key, value] : defaults) registration_.insert_or_assign(key, value);
  }
  queueObserverCheck();  // a registered value shows for a key with no stored one
}

UserDefaults::Dictionary UserDefaults::dictionaryRepresentation() const {
  std::lock_guard guard(mutex_);  // guards the cache and the registration domain
  reloadIfStaleLocked();
  Dictionary all = registration_;
  for (const auto& [key, value] : values_) all.insert_or_assign(key, value);
  for (const Changes* changes : {&queued_, &batched_}) {  // the later ones win
    for (const auto& [key, value] : *changes) {
      if (value) {
        all.insert_or_assign(key, *value);
      } else if (auto registered = registration_.find(key); registered != registration_.end()) {
        all.insert_or_assign(key, registered->second);
      } else {
        all.erase(key);
      }
    }
  }
  return all;
}

std::optional<std::int64_t> UserDefaults::integer(const std::string& key) const {
  return typed(key, &Value::integerValue);
}
std::optional<std::uint64_t> UserDefaults::unsignedInteger(const std::string& key) const {
  return typed(key, &Value::unsignedIntegerValue);
}
std::optional<bool> UserDefaults::boolean(const std::string& key) const {
  return typed(key, &Value::boolValue);
}
std::optional<double> UserDefaults::doubleValue(const std::string& key) const {
  return typed(key, &Value::doubleValue);
}
std::optional<std::string> UserDefaults::string(const std::string& key) const {
  return typed(key, &Value::stringValue);
}
std::optional<Data> UserDefaults::data(const std::string& key) const {
  return typed(key, &Value::dataValue);
}
std::optional<Date> UserDefaults::date(const std::string& key) const {
  return typed(key, &Value::dateValue);
}

}  // namespace platform
