#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/store/database.hpp"

namespace platform {

/// Where each entity's rows live on a connection: entity name -> quoted, schema-qualified table.
using StoreBinding = std::map<std::string, std::string, std::less<>>;

struct HistoryBinding;  // persistent_history.hpp

/// The use of one connection by one context, handed back when the lease ends.
class ConnectionLease {
 public:
  using GiveBack = std::function<void(Database*)>;

  ConnectionLease() = default;
  /// `lender`, when given, is kept alive until the connection is given back: `giveBack` can
  /// then hold a plain pointer to it, which a std::function keeps without an allocation.
  ConnectionLease(Database* db, std::shared_ptr<const StoreBinding> binding, GiveBack giveBack,
                  std::shared_ptr<const HistoryBinding> history = nullptr,
                  std::shared_ptr<const void> lender = nullptr)
      : db_(db),
        binding_(std::move(binding)),
        history_(std::move(history)),
        giveBack_(std::move(giveBack)),
        lender_(std::move(lender)) {}
  ConnectionLease(ConnectionLease&& other) noexcept { *this = std::move(other); }
  ConnectionLease& operator=(ConnectionLease&& other) noexcept {
    if (this != &other) {
      end();
      db_ = std::exchange(other.db_, nullptr);
      binding_ = std::move(other.binding_);
      history_ = std::move(other.history_);
      giveBack_ = std::move(other.giveBack_);
      other.giveBack_ = nullptr;
      lender_ = std::move(other.lender_);
    }
    return *this;
  }
  ~ConnectionLease() { end(); }

  explicit operator bool() const { return db_ != nullptr; }
  Database& database() const { return *db_; }
  const StoreBinding& binding() const { return *binding_; }
  /// Where the changes written on this connection are recorded; none when no store tracks them.
  const HistoryBinding* history() const { return history_.get(); }

  void end() {
    if (db_ && giveBack_) giveBack_(db_);
    db_ = nullptr;
    giveBack_ = nullptr;
    lender_.reset();
  }

 private:
  Database* db_ = nullptr;
  std::shared_ptr<const StoreBinding> binding_;
  std::shared_ptr<const HistoryBinding> history_;
  GiveBack giveBack_;
  std::shared_ptr<const void> lender_;
};

}  // namespace platform
