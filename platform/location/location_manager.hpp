#pragma once

// The location manager: the app's one door to positioning.
//
// The manager keeps the settings the app makes, the authorisation status, the device-wide
// "location services enabled" flag and whether updates are running. What it reports comes
// from a location source (scripted for tests, a GPX or NMEA replay for the host), chosen by
// whoever creates the manager.
//
// Invariants:
//  1. Every delegate call happens on the main thread, from the run loop, never from inside a
//     call the delegate made into the manager (no re-entrant callbacks).
//  2. The delegate is held weakly; once it is gone the manager reports to nobody.
//  3. Locations reach the delegate only while updates run, services are enabled and the app
//     is authorised (always or when in use); an empty delivery never reaches it.
//  4. An authorisation change reaches the delegate only when the status really changes.
//  5. An authorisation request is passed to the source only while the status is not
//     determined: the user is asked at most once, as on the phone.
//
// States of updating: stopped --startUpdatingLocation()--> running --stopUpdatingLocation()-->
// stopped. Authorisation moves only by the source's answer (sourceDidChangeAuthorization).

#include <memory>
#include <string>
#include <vector>

#include "platform/location/location.hpp"
#include "platform/location/location_source.hpp"

namespace platform {

/// How far the app may use positioning. Raw values are fixed: a source may hand over a value
/// outside this list (a newer platform's status), which callers treat as "any other".
enum class AuthorizationStatus : int {
  notDetermined = 0,
  restricted = 1,
  denied = 2,
  authorizedAlways = 3,
  authorizedWhenInUse = 4,
};

/// What the app says it is doing; recorded only.
enum class LocationActivityType : int {
  other = 1,
  automotiveNavigation = 2,
  fitness = 3,
  otherNavigation = 4,
  airborne = 5,
};

/// Desired accuracies in metres; the two negative values ask for the best the device has.
inline constexpr double kLocationAccuracyBestForNavigation = -2.0;
inline constexpr double kLocationAccuracyBest = -1.0;
inline constexpr double kLocationAccuracyNearestTenMeters = 10.0;
inline constexpr double kLocationAccuracyHundredMeters = 100.0;
inline constexpr double kLocationAccuracyKilometer = 1000.0;

enum class LocationErrorCode : int {
  locationUnknown = 0,  // no fix right now; updates go on
  denied = 1,           // the user refused positioning
  network = 2,
  other = 3,
};

struct LocationError {
  LocationErrorCode code = LocationErrorCode::other;
  std::string description;  // for logs, in English
};

/// The five settings in the order the manager saw them (diagnostics and tests).
enum class LocationManagerSetting {
  showsBackgroundLocationIndicator,
  desiredAccuracy,
  allowsBackgroundLocationUpdates,
  pausesLocationUpdatesAutomatically,
  activityType,
};

class ILocationManager;

/// Receives what the manager reports, always on the main thread.
class ILocationManagerDelegate {
 public:
  virtual ~ILocationManagerDelegate() = default;
  /// A non-empty list, oldest first.
  virtual void didUpdateLocations(ILocationManager& manager,
                                  const std::vector<Location>& locations) = 0;
  virtual void didFailWithError(ILocationManager& manager, const LocationError& error) = 0;
  virtual void didChangeAuthorizationStatus(ILocationManager& manager,
                                            AuthorizationStatus status) = 0;
};

class ILocationManager {
 public:
  virtual ~ILocationManager() = default;

  // Settings. Recorded; background updates, the indicator, the activity type and the accuracy
  // change nothing on this platform.
  virtual void setShowsBackgroundLocationIndicator(bool shows) = 0;
  virtual bool showsBackgroundLocationIndicator() const = 0;
  virtual void setDesiredAccuracy(double meters) = 0;
  virtual double desiredAccuracy() const = 0;
  virtual void setAllowsBackgroundLocationUpdates(bool allows) = 0;
  virtual bool allowsBackgroundLocationUpdates() const = 0;
  virtual void setPausesLocationUpdatesAutomatically(bool pauses) = 0;
  virtual bool pausesLocationUpdatesAutomatically() const = 0;
  virtual void setActivityType(LocationActivityType type) = 0;
  virtual LocationActivityType activityType() const = 0;

  /// Held weakly.
  virtual void setDelegate(std::weak_ptr<ILocationManagerDelegate> delegate) = 0;

  virtual void startUpdatingLocation() = 0;
  virtual void stopUpdatingLocation() = 0;
  /// Asks the user once; the answer arrives later as an authorisation change.
  virtual void requestAlwaysAuthorization() = 0;

  virtual AuthorizationStatus authorizationStatus() const = 0;
  /// Whether positioning is switched on for the whole device.
  virtual bool locationServicesEnabled() const = 0;
};

/// The manager over a location source.
class LocationManager final : public ILocationManager,
                              public ILocationSourceClient,
                              public std::enable_shared_from_this<LocationManager> {
 public:
  struct InitialState {
    AuthorizationStatus authorizationStatus = AuthorizationStatus::notDetermined;
    bool servicesEnabled = true;
  };

  /// Attaches the manager to `source`, which it keeps alive. Without an initial state the
  /// status is not determined and services are enabled.
  static std::shared_ptr<LocationManager> create(std::shared_ptr<ILocationSource> source);
  static std::shared_ptr<LocationManager> create(std::shared_ptr<ILocationSource> source,
                                                 InitialState initial);

  void setShowsBackgroundLocationIndicator(bool shows) override;
  bool showsBackgroundLocationIndicator() const override { return showsIndicator_; }
  void setDesiredAccuracy(double meters) override;
  double desiredAccuracy() const override { return desiredAccuracy_; }
  void setAllowsBackgroundLocationUpdates(bool allows) override;
  bool allowsBackgroundLocationUpdates() const override { return allowsBackground_; }
  void setPausesLocationUpdatesAutomatically(bool pauses) override;
  bool pausesLocationUpdatesAutomatically() const override { return pausesAutomatically_; }
  void setActivityType(LocationActivityType type) override;
  LocationActivityType activityType() const override { return activityType_; }

  void setDelegate(std::weak_ptr<ILocationManagerDelegate> delegate) override;
  void startUpdatingLocation() override;
  void stopUpdatingLocation() override;
  void requestAlwaysAuthorization() override;
  AuthorizationStatus authorizationStatus() const override { return status_; }
  bool locationServicesEnabled() const override { return servicesEnabled_; }

  bool isUpdatingLocation() const { return updating_; }
  /// The settings in the order they were made.
  const std::vector<LocationManagerSetting>& settingsLog() const { return settingsLog_; }

  // What the source reports (main thread).
  void sourceDidDeliver(const std::vector<Location>& locations) override;
  void sourceDidFail(const LocationError& error) override;
  void sourceDidChangeAuthorization(AuthorizationStatus status) override;
  void sourceDidChangeServicesEnabled(bool enabled) override;

  /// Use create(); the tag keeps construction inside the class.
  struct ConstructionTag {
   private:
    ConstructionTag() = default;
    friend class LocationManager;
  };
  LocationManager(ConstructionTag, std::shared_ptr<ILocationSource> source, InitialState initial);

 private:
  bool isAuthorized() const;
  void record(LocationManagerSetting setting);

  std::shared_ptr<ILocationSource> source_;
  std::weak_ptr<ILocationManagerDelegate> delegate_;
  AuthorizationStatus status_;
  bool servicesEnabled_;
  bool updating_ = false;

  bool showsIndicator_ = false;
  double desiredAccuracy_ = kLocationAccuracyBest;  // metres
  bool allowsBackground_ = false;
  bool pausesAutomatically_ = true;
  LocationActivityType activityType_ = LocationActivityType::other;
  std::vector<LocationManagerSetting> settingsLog_;
};

}  // namespace platform
