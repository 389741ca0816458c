#pragma once

// The seam between the location manager and whatever produces positions: a scripted source in
// tests, a GPX or NMEA replay in the host. A source calls its client on the main thread only.

#include <memory>
#include <vector>

#include "platform/location/location.hpp"

namespace platform {

enum class AuthorizationStatus : int;
struct LocationError;

/// What a source reports to the manager it is attached to.
class ILocationSourceClient {
 public:
  virtual ~ILocationSourceClient() = default;
  virtual void sourceDidDeliver(const std::vector<Location>& locations) = 0;
  virtual void sourceDidFail(const LocationError& error) = 0;
  virtual void sourceDidChangeAuthorization(AuthorizationStatus status) = 0;
  virtual void sourceDidChangeServicesEnabled(bool enabled) = 0;
};

class ILocationSource {
 public:
  virtual ~ILocationSource() = default;
  /// Held weakly: the manager owns the source, not the other way round.
  virtual void attach(std::weak_ptr<ILocationSourceClient> client) = 0;
  virtual void startUpdates() = 0;
  virtual void stopUpdates() = 0;
  /// The user is asked; the source answers later through sourceDidChangeAuthorization, or never.
  virtual void requestAlwaysAuthorization() = 0;
};

}  // namespace platform
