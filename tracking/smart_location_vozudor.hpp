#pragma once

// The tracker: turns each location delivery into one corrected, filtered point.
//
// It sets up the location manager and is its delegate; the app's location service is the
// tracker's delegate. Per delivery: only the first location is used; it becomes a
// LocationPoint, every modifier corrects it against the buffer, every filter may drop it, and
// an accepted point enters the buffer (oldest out at capacity) and goes to the delegate.
//
// Invariants:
//  1. The buffer never holds more than previousLocationPointStorageCount points, oldest first,
//     and holds only accepted points; stop() does not clear it.
//  2. isStartedRecordingFromRequest is true only between a start() that had to ask for
//     authorisation (or met a status it does not know) and the next start that decides.
//  3. Everything runs on the main thread, where the manager calls back.
//
// States: idle --start(), authorised--> updating --stop()--> idle;
//         idle --start(), not determined--> waiting for the answer (request sent)
//              --authorisation change--> start() runs again and decides.

#include <memory>
#include <vector>

#include "platform/location/location.hpp"
#include "platform/location/location_manager.hpp"
#include "tracking/gps_location_accuracy_level.hpp"
#include "tracking/location_point.hpp"
#include "tracking/smart_location_vozudor_configuration.hpp"

namespace trellium {

/// The authorisation as the app sees it ("unknow" is the established spelling).
enum class LocationAccess { granted, denied, unknow };

/// Which accuracy of a point.
enum class AccuracyAxis { vertical, horizontal };

/// Receives the tracker's results on the main thread.
class SmartLocationVozudorDelegate {
 public:
  virtual ~SmartLocationVozudorDelegate() = default;
  /// An accepted point; it is also the newest point in the tracker's buffer.
  virtual void didUpdate(const LocationPointPtr& point) = 0;
  virtual void didChange(LocationAccess access) = 0;
  /// The location manager's error, unchanged.
  virtual void didFailWith(const platform::LocationError& error) = 0;
};

class SmartLocationVozudor final : public platform::ILocationManagerDelegate,
                                   public std::enable_shared_from_this<SmartLocationVozudor> {
  struct Passkey {};

 public:
  using LocationAccess = trellium::LocationAccess;
  using AccuracyAxis = trellium::AccuracyAxis;

  /// Applies the manager's settings (background indicator on, best-for-navigation accuracy,
  /// background updates on, no automatic pauses, automotive navigation), then becomes its
  /// delegate. Stops the program without a configuration or a manager.
  static std::shared_ptr<SmartLocationVozudor> create(
      std::shared_ptr<const SmartLocationVozudorConfiguration> configuration,
      std::shared_ptr<platform::ILocationManager> locationManager);
  SmartLocationVozudor(Passkey,
                       std::shared_ptr<const SmartLocationVozudorConfiguration> configuration,
                       std::shared_ptr<platform::ILocationManager> locationManager);

  /// Held weakly.
  void setDelegate(std::weak_ptr<SmartLocationVozudorDelegate> delegate);

  /// Starts location updates, asking for authorisation first when it is not determined.
  void start();
  /// Stops location updates; the buffer stays.
  void stop();

  /// Authorised (always or when in use) and location services enabled on the device.
  bool servicesAvailable() const;
  LocationAccess locationAccess() const;
  /// The level of the newest buffered point's accuracy on `axis`; no signal with an empty buffer.
  GPSLocationAccuracyLevel accuracyLevel(AccuracyAxis axis) const;

  /// One delivery of the platform (see the note at the top).
  void handle(const std::vector<platform::Location>& locations);

  const std::vector<LocationPointPtr>& pointsStorage() const { return pointsStorage_; }
  bool isStartedRecordingFromRequest() const { return isStartedRecordingFromRequest_; }
  platform::ILocationManager& locationManager() { return *locationManager_; }

  // The manager's callbacks.
  void didUpdateLocations(platform::ILocationManager& manager,
                          const std::vector<platform::Location>& locations) override;
  void didFailWithError(platform::ILocationManager& manager,
                        const platform::LocationError& error) override;
  void didChangeAuthorizationStatus(platform::ILocationManager& manager,
                                    platform::AuthorizationStatus status) override;

 private:
  void store(const LocationPointPtr& point);

  std::shared_ptr<platform::ILocationManager> locationManager_;
  std::shared_ptr<const SmartLocationVozudorConfiguration> configuration_;
  std::vector<LocationPointPtr> pointsStorage_;  // oldest first, capacity reserved at creation
  bool isStartedRecordingFromRequest_ = false;
  std::weak_ptr<SmartLocationVozudorDelegate> delegate_;
};

}  // namespace trellium
