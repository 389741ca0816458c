#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "platform/foundation/fatal_error.hpp"

namespace platform {

/// An error of the object store: what went wrong, in words, plus details for the log.
struct StoreError {
  enum class Code {
    sqlite,               // SQLite refused a statement (see sqliteCode)
    notADatabase,         // the store file is not an SQLite database
    corrupt,              // the store file is damaged
    incompatibleVersion,  // the store's schema cannot be read or migrated by this model
    migrationFailed,      // a scripted upgrade reported failure
    unknownEntity,        // an entity or attribute the model does not have
    noStores,             // no persistent store is loaded
  };

  Code code = Code::sqlite;
  int sqliteCode = 0;  // SQLite's extended result code, 0 when not from SQLite
  std::string description;
  std::map<std::string, std::string> userInfo;

  const std::string& localizedDescription() const { return description; }
  /// The user info as one line, "{key = value; ...}", for log lines.
  std::string userInfoDescription() const;
};

/// A value or a StoreError. (C++20 has no std::expected yet.)
template <typename T>
class StoreResult {
 public:
  StoreResult(T value) : storage_(std::move(value)) {}
  StoreResult(StoreError error) : storage_(std::move(error)) {}

  bool ok() const { return storage_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() {
    if (!ok()) fatalError("StoreResult: value() of an error");
    return std::get<0>(storage_);
  }
  const T& value() const {
    if (!ok()) fatalError("StoreResult: value() of an error");
    return std::get<0>(storage_);
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const StoreError& error() const {
    if (ok()) fatalError("StoreResult: error() of a value");
    return std::get<1>(storage_);
  }

 private:
  std::variant<T, StoreError> storage_;
};

}  // namespace platform
