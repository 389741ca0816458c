#pragma once

// Annotation: a point a map marks with a view, whose coordinate can be observed.
//
// Invariants:
//  1. Every assignment of the coordinate is announced (subclasses call coordinateDidChange() in
//     their setter), also when the new value equals the old: a view that refreshes its labels
//     on the announcement relies on it.
//  2. Observers run at once, on the announcing thread (the main thread), in the order they
//     started; one that starts or ends observations while it runs affects the next announcement.
//  3. An observation ends when its token is invalidated or destroyed; the annotation and the
//     token do not keep each other alive.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/location/location.hpp"

namespace platform {

namespace detail {
struct CoordinateObservers {
  std::map<std::uint64_t, std::shared_ptr<std::function<void()>>> handlers;  // by start order
  std::uint64_t nextId = 1;
};
}  // namespace detail

/// The handle of one observation of an annotation's coordinate (move-only).
class AnnotationObservation {
 public:
  AnnotationObservation() = default;
  AnnotationObservation(std::weak_ptr<detail::CoordinateObservers> observers, std::uint64_t id)
      : observers_(std::move(observers)), id_(id) {}
  AnnotationObservation(AnnotationObservation&& other) noexcept;
  AnnotationObservation& operator=(AnnotationObservation&& other) noexcept;
  ~AnnotationObservation() { invalidate(); }

  void invalidate();
  bool isValid() const;

 private:
  std::weak_ptr<detail::CoordinateObservers> observers_;
  std::uint64_t id_ = 0;
};

class Annotation {
 public:
  Annotation();
  virtual ~Annotation() = default;
  Annotation(const Annotation&) = delete;
  Annotation& operator=(const Annotation&) = delete;

  virtual Coordinate2D coordinate() const = 0;
  virtual std::optional<std::string> title() const { return std::nullopt; }
  virtual std::optional<std::string> subtitle() const { return std::nullopt; }

  /// Runs `handler` after each later assignment of the coordinate (not now).
  [[nodiscard]] AnnotationObservation observeCoordinate(std::function<void()> handler);

 protected:
  /// Subclasses call it after every assignment of the coordinate.
  void coordinateDidChange();

 private:
  std::shared_ptr<detail::CoordinateObservers> observers_;
};

}  // namespace platform
