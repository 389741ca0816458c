/*
 * Answers account checks, saves subscriptions and delivers pushes over a PostgreSQL record store.
 * create() parses the connection string and sets either target_ and records_ or
 * configurationError_; without records_, requests are answered without touching the network.
 * Checks and saves run on the serial worker and answer through answers_. Announced changes pass
 * from the listener to a global queue, then through serverDidChange() and the change handler to
 * deliverPushes(), which posts one payload per matching subscription. mutex_ guards the handlers,
 * the listener and the refusal fields, and is released before a handler or the log is called.
 */
#include "platform/cloud/postgres_cloud_container.hpp"

namespace platform {

class PostgresCloudContainer::Database : public CloudDatabase {
 public:
  // Holds a plain reference because the container owns this object through database_; an owning
  // pointer back would be a cycle that frees neither. records_ is looked up at each call, since it
  // is still empty when the container's constructor makes this object.
  explicit Database(PostgresCloudContainer& owner) : owner_(owner) {}

  void saveSubscription(QuerySubscription subscription, SaveCompletion completion) override {
    auto records = owner_.records_;
    auto answers = owner_.answers_;
    if (!records) {
      // A string that failed to parse is answered with its own error; without one, the answer is
      // notConfigured.
      CloudError error = owner_.configurationError_.value_or(
          CloudError{CloudError::notConfigured, "No private cloud database is configured"});
      answers([completion, error] {
        if (completion) completion(std::nullopt, error);
      });
      return;
    }
    // The task holds its own copies of the store, executor and completion, so a queued save uses
    // nothing of the container.
    owner_.worker_->async([records, answers, subscription, completion] {
      auto error = records->saveSubscription(subscription);
      answers([completion, subscription, error] {
        if (completion) completion(error ? std::nullopt : std::optional(subscription), error);
      });
    });
  }

  /// Blocks on the network: not for the main thread.
  std::vector<QuerySubscription> subscriptions() const override {
    if (!owner_.records_) return {};
    auto saved = owner_.records_->subscriptions();
    // A failed read gives the same empty list as having no subscriptions, so callers cannot tell
    // the two apart.
    return saved ? saved.value() : std::vector<QuerySubscription>{};
  }

 private:
  PostgresCloudContainer& owner_;
};

std::shared_ptr<PostgresCloudContainer> PostgresCloudContainer::create(
    std::string identifier, std::optional<std::string> connectionString, Executor answers,
    CloudLog log) {
  // The constructor is private, so std::make_shared cannot call it. A shared_ptr must own the
  // container before weak references to it can be made.
  auto container = std::shared_ptr<PostgresCloudContainer>(
      new PostgresCloudContainer(std::move(identifier), std::move(answers), std::move(log)));
  if (connectionString && !connectionString->empty()) {
    auto parsed = pg::ConnectionString::parse(*connectionString);
    if (parsed) {
      container->target_ = parsed.value();
      container->records_ = std::make_shared<CloudRecordStore>(parsed.value());
      if (container->log_) {
        container->log_(LogLevel::info, "Cloud database: " + parsed->describe());
      }
      // Checked once as the app starts, so that a refusal is in the log from launch on, not
      // first when a screen asks for the account.
      std::weak_ptr<PostgresCloudContainer> weak = container;
      // The weak reference keeps a slow check from prolonging the container's life; the store is
      // captured separately, so the check can still finish, and its outcome is then dropped.
      container->worker_->async([weak, records = container->records_] {
        auto error = records->checkAccess();
        if (auto self = weak.lock()) self->logRefusal(error);
      });
    } else {
      container->configurationError_ = parsed.error();
      if (container->log_) {
        container->log_(LogLevel::error,
                        "Cloud sync is unavailable: " + parsed.error().localizedDescription);
      }
    }
  }
  return container;
}

PostgresCloudContainer::PostgresCloudContainer(std::string identifier, Executor answers,
                                               CloudLog log)
    : identifier_(std::move(identifier)),
      answers_(std::move(answers)),
      log_(std::move(log)),
      worker_(DispatchQueue::serial("cloud-database", QualityOfService::utility)) {
  database_ = std::make_shared<Database>(*this);
}

PostgresCloudContainer::~PostgresCloudContainer() {
  stopPushes();
}

void PostgresCloudContainer::accountStatus(StatusCompletion completion) {
  if (!records_) {
    auto status =
        configurationError_ ? CloudAccountStatus::couldNotDetermine : CloudAccountStatus::noAccount;
    answers_([completion, status, error = configurationError_] {
      if (completion) completion(status, error);
    });
    return;
  }
  std::weak_ptr<PostgresCloudContainer> weak = shared_from_this();
  worker_->async([weak, records = records_, answers = answers_, completion] {
    auto error = records->checkAccess();
    auto self = weak.lock();
    if (self && !error) {
      // Being able to read is not enough: a standing send refusal turns a passed check into an
      // error, while a failed check keeps its own.
      std::lock_guard lock(self->mutex_);  // guards sendRefusal_
      error = self->sendRefusal_;
    }
    if (self) self->logRefusal(error);
    const CloudAccountStatus status = statusFor(error);
    answers([completion, status, error] {
      if (completion) completion(status, error);
    });
  });
}

CloudAccountStatus PostgresCloudContainer::statusFor(const std::optional<CloudError>& error) {
  if (!error) return CloudAccountStatus::available;
  switch (error->code) {
    case CloudError::networkUnavailable:
    case CloudError::schemaUnavailable:
      return CloudAccountStatus::temporarilyUnavailable;
    case CloudError::permissionFailure:
      return CloudAccountStatus::restricted;
    default:
      return CloudAccountStatus::couldNotDetermine;
  }
}

void PostgresCloudContainer::setSendRefusal(std::optional<CloudError> refusal) {
  {
    std::lock_guard lock(mutex_);  // guards sendRefusal_
    const auto words = [](const std::optional<CloudError>& e) {
      return e ? e->localizedDescription : std::string();
    };
    // Refusals are compared by their words, and no refusal counts as empty words, so repeating the
    // same state neither stores nor logs anything.
    if (words(sendRefusal_) == words(refusal)) return;
    sendRefusal_ = refusal;
  }
  // Called after the block has released mutex_, because logRefusal() locks it again and std::mutex
  // is not recursive.
  logRefusal(refusal);
}

void PostgresCloudContainer::logRefusal(const std::optional<CloudError>& error) {
  // Empty text stands for availability. lastRefusal_ starts empty, so a first check that passes
  // returns early, and "available again" can only follow an earlier refusal.
  std::string reason = error ? error->localizedDescription : std::string();
  {
    std::lock_guard lock(mutex_);        // guards lastRefusal_
    if (reason == lastRefusal_) return;  // said once is enough while it lasts
    lastRefusal_ = reason;
  }
  if (!log_) return;
  if (error) {
    log_(LogLevel::error, "Cloud sync is unavailable: " + reason);
  } else {
    log_(LogLevel::info, "Cloud sync is available again");
  }
}

std::shared_ptr<CloudDatabase> PostgresCloudContainer::privateCloudDatabase() {
  return database_;
}

void PostgresCloudContainer::setRemoteNotificationHandler(PushHandler handler) {
  std::lock_guard lock(mutex_);  // guards the handlers and the listener
  pushHandler_ = std::move(handler);
  // A later handler replaces the earlier one but keeps the running listener. After stopPushes()
  // listener_ is null, so setting a handler starts a new one.
  if (listener_ || !target_ || !pushHandler_) return;
  std::weak_ptr<PostgresCloudContainer> weak = shared_from_this();
  listener_ = std::make_unique<CloudPushListener>(*target_, [weak](const auto& changes) {
    // Handled on another thread: the container may go while it is, and its destructor stops
    // the listener, which cannot wait for its own thread.
    DispatchQueue::global(QualityOfService::utility).async([weak, changes] {
      if (auto self = weak.lock()) self->serverDidChange(changes);
    });
  });
  listener_->start();
}

void PostgresCloudContainer::setServerChangeHandler(ServerChangeHandler handler) {
  std::lock_guard lock(mutex_);  // guards the handlers
  changeHandler_ = std::move(handler);
}

void PostgresCloudContainer::stopPushes() {
  std::unique_ptr<CloudPushListener> listener;
  {
    std::lock_guard lock(mutex_);  // guards the listener
    // Moving the pointer out under the lock means a second call, such as the destructor's, finds
    // null and does nothing.
    listener = std::move(listener_);
  }
  if (listener) listener->stop();  // outside the lock: its last burst may still ask for it
}

bool PostgresCloudContainer::isListening() {
  std::lock_guard lock(mutex_);  // guards the listener
  return listener_ && listener_->isListening();
}

void PostgresCloudContainer::serverDidChange(const std::set<RecordChangeNotice>& changes) {
  ServerChangeHandler handler;
  {
    std::lock_guard lock(mutex_);  // guards the handlers
    // Copied so that it runs without the lock: the handler may call deliver at once on this
    // thread, and deliverPushes() locks mutex_.
    handler = changeHandler_;
  }
  std::weak_ptr<PostgresCloudContainer> weak = shared_from_this();
  auto deliver = [weak, changes] {
    if (auto self = weak.lock()) self->deliverPushes(changes);
  };
  if (handler) {
    handler(deliver);
  } else {
    deliver();
  }
}

void PostgresCloudContainer::deliverPushes(const std::set<RecordChangeNotice>& changes) {
  PushHandler handler;
  {
    std::lock_guard lock(mutex_);  // guards the handlers
    handler = pushHandler_;
  }
  if (!handler || !records_) return;
  // Read anew for each burst on the delivering thread, so this blocks on the database. If the read
  // fails, the burst is logged and sends no pushes.
  auto saved = records_->subscriptions();
  if (!saved) {
    if (log_) log_(LogLevel::error, "Cloud subscriptions: " + saved.error().localizedDescription);
    return;
  }
  for (const auto& subscription : saved.value()) {
    unsigned reason = 0;  // the first matching reason names the push
    for (const auto& [type, option] : changes) {
      // Once reason is set, later matches are ignored. A subscription to creations and deletions
      // whose burst holds both gets one push, named after whichever notice comes first in the
      // set's order.
      if (type == subscription.recordType && (subscription.options & option) && !reason) {
        reason = option;
      }
    }
    // An empty set overrides type and options: each subscription gets a push with "fo" 2.
    if (changes.empty()) reason = QuerySubscription::firesOnRecordUpdate;  // anything may have
    if (!reason) continue;
    const int fired = reason == QuerySubscription::firesOnRecordCreation ? 1
                      : reason == QuerySubscription::firesOnRecordUpdate ? 2
                                                                         : 3;
    json::Json payload = {
        {"ck",
         {{"cid", identifier_}, {"qry", {{"sid", subscription.subscriptionID}, {"fo", fired}}}}}};
    if (subscription.notificationInfo.shouldSendContentAvailable) {
      payload["aps"] = {{"content-available", 1}};
    }
    answers_([handler, payload] { handler(payload); });
  }
}

}  // namespace platform
