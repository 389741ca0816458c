#pragma once

// The checks the tracker runs on each corrected point; false drops the point. With an empty
// buffer every filter accepts. L below is the newest buffered point, P the new one.

#include <memory>
#include <vector>

#include "tracking/location_point.hpp"
#include "tracking/log_writer.hpp"
#include "tracking/smart_location_vozudor_configuration.hpp"

namespace trellium {

/// Drops P when it has L's timestamp: the platform repeated a fix.
class LastRepeatVozudorFilter final : public ISmartLocationVozudorFilter {
 public:
  explicit LastRepeatVozudorFilter(std::shared_ptr<ILogWriter> logger = nullptr);
  bool accept(const LocationPoint& point,
              const std::vector<LocationPointPtr>& previousPoints) override;

 private:
  std::shared_ptr<ILogWriter> logger_;  // optional
};

/// Drops a stopping P after a stopping L, so a long stop leaves one point.
class LastStoppedVozudorFilter final : public ISmartLocationVozudorFilter {
 public:
  explicit LastStoppedVozudorFilter(std::shared_ptr<ILogWriter> logger = nullptr);
  bool accept(const LocationPoint& point,
              const std::vector<LocationPointPtr>& previousPoints) override;

 private:
  std::shared_ptr<ILogWriter> logger_;  // optional
};

}  // namespace trellium
