#pragma once

// The chains a tracker runs on every fix, and the configuration that holds them.

#include <cstddef>
#include <memory>
#include <vector>

#include "tracking/location_point.hpp"

namespace trellium {

/// Corrects a new point in place, given the buffer of accepted points (oldest first).
class ISmartLocationVozudorModifier {
 public:
  virtual ~ISmartLocationVozudorModifier() = default;
  virtual void modify(LocationPoint& point,
                      const std::vector<LocationPointPtr>& previousPoints) = 0;
};

/// Decides whether a new point is kept; false drops it.
class ISmartLocationVozudorFilter {
 public:
  virtual ~ISmartLocationVozudorFilter() = default;
  virtual bool accept(const LocationPoint& point,
                      const std::vector<LocationPointPtr>& previousPoints) = 0;
};

/// Set once at creation. The buffer must hold at least one point (a smaller count stops the
/// program: it is a programming error, and the chains need the previous point).
class SmartLocationVozudorConfiguration {
 public:
  SmartLocationVozudorConfiguration(
      std::size_t previousLocationPointStorageCount,
      std::vector<std::shared_ptr<ISmartLocationVozudorFilter>> filters,
      std::vector<std::shared_ptr<ISmartLocationVozudorModifier>> modifiers);

  std::size_t previousLocationPointStorageCount() const { return storageCount_; }
  const std::vector<std::shared_ptr<ISmartLocationVozudorFilter>>& filters() const {
    return filters_;
  }
  const std::vector<std::shared_ptr<ISmartLocationVozudorModifier>>& modifiers() const {
    return modifiers_;
  }

 private:
  std::size_t storageCount_;  // points kept in the tracker's buffer
  std::vector<std::shared_ptr<ISmartLocationVozudorFilter>> filters_;      // run in list order
  std::vector<std::shared_ptr<ISmartLocationVozudorModifier>> modifiers_;  // run in list order
};

}  // namespace trellium
