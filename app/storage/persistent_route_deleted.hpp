/*
 * Wraps the stored object that marks a route as deleted; the identifier is read from and written
 * to that object directly, with no copy kept here.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/store/managed_object.hpp"

namespace korvane {

/// A tombstone ("RouteInfoDeleted"): the identifier of a deleted route.
class PersistentRouteDeleted {
 public:
  explicit PersistentRouteDeleted(std::shared_ptr<platform::ManagedObject> object)
      : object_(std::move(object)) {}
  std::optional<std::uint64_t> identifier() const { return object_->unsigned64("identifier"); }
  void setIdentifier(std::uint64_t identifier) { object_->setUnsigned64("identifier", identifier); }
  const std::shared_ptr<platform::ManagedObject>& object() const { return object_; }

 private:
  // Shared ownership, so other holders of the object see an identifier set here.
  std::shared_ptr<platform::ManagedObject> object_;
};

}  // namespace korvane
