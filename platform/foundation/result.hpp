#pragma once

// Result<T, E>: a value or the error that stopped it from being made (C++20 has no
// std::expected yet). The one result type of the store, export and the request server.
//
// Invariants:
//  1. A result holds exactly one of a value and an error, from construction on; ok() tells which.
//  2. Reading the side it does not hold is a programming error: the program stops.
// Result<void, E> holds nothing on success.

#include <concepts>
#include <utility>
#include <variant>

#include "platform/foundation/fatal_error.hpp"

namespace platform {

/// Marks an error where T and E could be confused: `return Failure{error};` (also accepted
/// where they cannot).
template <typename E>
struct Failure {
  E error;
};
template <typename E>
Failure(E) -> Failure<E>;

template <typename T, typename E>
class Result {
 public:
  Result(T value) requires(!std::same_as<T, E>)
      : storage_(std::in_place_index<0>, std::move(value)) {}
  Result(E error) requires(!std::same_as<T, E>)
      : storage_(std::in_place_index<1>, std::move(error)) {}
  template <typename F>
  Result(Failure<F> failure) : storage_(std::in_place_index<1>, std::move(failure.error)) {}

  bool ok() const { return storage_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    if (!ok()) fatalError("Result: value() of an error");
    return std::get<0>(storage_);
  }
  const T& value() const& {
    if (!ok()) fatalError("Result: value() of an error");
    return std::get<0>(storage_);
  }
  T&& value() && {
    if (!ok()) fatalError("Result: value() of an error");
    return std::get<0>(std::move(storage_));
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const E& error() const {
    if (ok()) fatalError("Result: error() of a value");
    return std::get<1>(storage_);
  }

 private:
  std::variant<T, E> storage_;
};

template <typename E>
class Result<void, E> {
 public:
  Result() = default;
  Result(E error) : error_(std::move(error)), failed_(true) {}
  template <typename F>
  Result(Failure<F> failure) : error_(std::move(failure.error)), failed_(true) {}

  /// No conversion to bool here: a success holds nothing, and "if (result)" would read like
  /// "if there is an error". Ask ok().
  bool ok() const { return !failed_; }
  const E& error() const {
    if (ok()) fatalError("Result: error() of a success");
    return error_;
  }

 private:
  E error_{};
  bool failed_ = false;
};

}  // namespace platform
