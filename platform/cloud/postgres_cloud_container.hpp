#pragma once

// The cloud container of this Linux build: the user's private cloud database on a PostgreSQL
// server named by a connection string (libpq's own forms; the password from the password file).
//
// States: no account (no connection string) -- every answer says noAccount and nothing goes
// over the network; refused (a connection string that carries a password, logged at create) --
// couldNotDetermine; configured -- requests run on the container's serial worker queue, answers
// go through the answer executor (the main queue in the app); listening (startPushes()) -- a
// CloudPushListener turns the server's notifications into pushes.
// Invariants:
//   1. No request blocks the caller: account status and subscription saves run on the worker
//      queue, and every answer runs through the answer executor after the asking call returned.
//      A configured container checks the account once when made, so a refusal is logged at
//      launch ("Cloud sync is unavailable: ..."), and again only when its reason changes. The
//      account is also unavailable while the server refuses this install's changes for good
//      (setSendRefusal()), though it may read.
//   2. A push goes to the application only for a saved subscription whose record type and firing
//      options match the announced change, at most once per subscription and burst, and only
//      after the server-change handler (the store's mirror) has taken the changes in.
//   3. The push payload is what the platform's cloud notification recognises: a "ck" object with
//      "qry" (the subscription id and the reason) and the container identifier, and an "aps"
//      object asking for silent delivery; no record data travels in it.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/cloud/cloud_container.hpp"
#include "platform/cloud/cloud_push_listener.hpp"
#include "platform/cloud/cloud_record_store.hpp"
#include "platform/foundation/dispatch_queue.hpp"
#include "platform/foundation/json.hpp"

namespace platform {

class PostgresCloudContainer : public CloudContainer,
                               public std::enable_shared_from_this<PostgresCloudContainer> {
 public:
  using Executor = std::function<void(std::function<void()>)>;
  using PushHandler = std::function<void(const json::Json& payload)>;
  /// Told on the listener's thread that the server announced changes; it calls `deliverPushes`
  /// (from any thread) once it has taken them in, or at once when it has nothing to do.
  using ServerChangeHandler = std::function<void(std::function<void()> deliverPushes)>;

  /// `connectionString` none or empty: no account. An invalid one (or one with a password) is
  /// logged and makes the account status couldNotDetermine.
  static std::shared_ptr<PostgresCloudContainer> create(std::string identifier,
                                                        std::optional<std::string> connectionString,
                                                        Executor answers, CloudLog log = {});
  ~PostgresCloudContainer() override;

  const std::string& containerIdentifier() const override { return identifier_; }
  void accountStatus(StatusCompletion completion) override;
  std::shared_ptr<CloudDatabase> privateCloudDatabase() override;

  /// The record store of the private database; none without a usable connection string.
  std::shared_ptr<CloudRecordStore> recordStore() const { return records_; }
  /// Where pushes go (through the answer executor); listening starts with the first handler.
  void setRemoteNotificationHandler(PushHandler handler);
  void setServerChangeHandler(ServerChangeHandler handler);
  /// What the server said when it last refused this install's changes for good (a read-only
  /// session, a privilege taken away), or none once it took them: while there is one, the account
  /// is restricted with its words, logged once ("Cloud sync is unavailable: ...").
  void setSendRefusal(std::optional<CloudError> refusal);
  /// The account status an access check's answer means: unreachable servers and schemas that
  /// are missing or out of date are temporarily unavailable, refused roles restricted.
  static CloudAccountStatus statusFor(const std::optional<CloudError>& error);
  /// Ends listening (also done by the destructor).
  void stopPushes();
  /// True while the push listener has its LISTEN in place (for tests and diagnostics).
  bool isListening();

 private:
  class Database;
  PostgresCloudContainer(std::string identifier, Executor answers, CloudLog log);
  void serverDidChange(const std::set<RecordChangeNotice>& changes);
  /// Logs why the account cannot be used, once per reason (and when it can be again).
  void logRefusal(const std::optional<CloudError>& error);
  void deliverPushes(const std::set<RecordChangeNotice>& changes);

  const std::string identifier_;
  const Executor answers_;
  const CloudLog log_;
  std::optional<CloudError> configurationError_;
  std::optional<pg::ConnectionString> target_;
  std::shared_ptr<CloudRecordStore> records_;
  std::shared_ptr<DispatchQueue> worker_;
  std::shared_ptr<Database> database_;
  std::mutex mutex_;  // guards the handlers, listener_, lastRefusal_ and sendRefusal_
  PushHandler pushHandler_;
  ServerChangeHandler changeHandler_;
  std::unique_ptr<CloudPushListener> listener_;
  std::string lastRefusal_;  // the reason last logged; empty: none (or available)
  std::optional<CloudError> sendRefusal_;
};

}  // namespace platform
