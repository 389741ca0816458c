/*
 * Turns raw fixes from the platform's location manager into location points for a delegate. A fix
 * passes through the configured modifiers, then the filters; an accepted point enters a bounded
 * store of recent points and is then reported. That store is also what modifiers and filters
 * compare a new point with, and where the accuracy level is read. Starting may have to wait for
 * the user's answer about permission, so a pending flag carries the request over to the
 * authorization callback.
 */
#include "tracking/smart_location_vozudor.hpp"

#include <utility>

#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/main_thread.hpp"

namespace trellium {

using platform::AuthorizationStatus;

std::shared_ptr<SmartLocationVozudor> SmartLocationVozudor::create(
    std::shared_ptr<const SmartLocationVozudorConfiguration> configuration,
    std::shared_ptr<platform::ILocationManager> locationManager) {
  auto tracker = std::make_shared<SmartLocationVozudor>(Passkey{}, std::move(configuration),
                                                        std::move(locationManager));
  // Set here and not in the constructor, where no shared pointer to the object exists yet.
  tracker->locationManager_->setDelegate(tracker);
  return tracker;
}

SmartLocationVozudor::SmartLocationVozudor(
    Passkey, std::shared_ptr<const SmartLocationVozudorConfiguration> configuration,
    std::shared_ptr<platform::ILocationManager> locationManager)
    : locationManager_(std::move(locationManager)), configuration_(std::move(configuration)) {
  // Tests the members, since the parameters have been moved from, and comes before the body first
  // reads either of them.
  if (!configuration_)
    platform::fatalError("The tracker cannot be created without a configuration");
  if (!locationManager_) platform::fatalError("The tracker needs a location manager");
  pointsStorage_.reserve(configuration_->previousLocationPointStorageCount());
  locationManager_->setShowsBackgroundLocationIndicator(true);
  locationManager_->setDesiredAccuracy(platform::kLocationAccuracyBestForNavigation);
  locationManager_->setAllowsBackgroundLocationUpdates(true);
  locationManager_->setPausesLocationUpdatesAutomatically(false);
  locationManager_->setActivityType(platform::LocationActivityType::automotiveNavigation);
}

void SmartLocationVozudor::setDelegate(std::weak_ptr<SmartLocationVozudorDelegate> delegate) {
  delegate_ = std::move(delegate);
}

void SmartLocationVozudor::start() {
  platform::assertMainThread();
  isStartedRecordingFromRequest_ = true;
  switch (locationManager_->authorizationStatus()) {
    case AuthorizationStatus::restricted:
    case AuthorizationStatus::denied:
      // The request is settled, so a later change of permission won't start updates by itself.
      isStartedRecordingFromRequest_ = false;
      if (auto delegate = delegate_.lock()) delegate->didChange(LocationAccess::denied);
      return;
    case AuthorizationStatus::authorizedAlways:
    case AuthorizationStatus::authorizedWhenInUse:
      isStartedRecordingFromRequest_ = false;
      locationManager_->startUpdatingLocation();
      return;
    case AuthorizationStatus::notDetermined:
      // The flag stays true here: didChangeAuthorizationStatus() sees it and calls start() again
      // once the status changes.
      locationManager_->requestAlwaysAuthorization();
      return;
  }
  // A status this build does not know: wait for the next change.
}

void SmartLocationVozudor::stop() {
  platform::assertMainThread();
  locationManager_->stopUpdatingLocation();
}

// Needs both the app's permission and the device's location services; locationAccess() looks at
// the permission alone.
bool SmartLocationVozudor::servicesAvailable() const {
  const AuthorizationStatus status = locationManager_->authorizationStatus();
  return (status == AuthorizationStatus::authorizedAlways ||
          status == AuthorizationStatus::authorizedWhenInUse) &&
         locationManager_->locationServicesEnabled();
}

LocationAccess SmartLocationVozudor::locationAccess() const {
  switch (locationManager_->authorizationStatus()) {
    case AuthorizationStatus::restricted:
    case AuthorizationStatus::denied:
      return LocationAccess::denied;
    case AuthorizationStatus::authorizedAlways:
    case AuthorizationStatus::authorizedWhenInUse:
      return LocationAccess::granted;
    case AuthorizationStatus::notDetermined:
      return LocationAccess::unknow;
  }
  return LocationAccess::unknow;
}

// Judges by the newest accepted point only. A refused fix leaves the level as it was, and before
// the first accepted one there is no signal.
GPSLocationAccuracyLevel SmartLocationVozudor::accuracyLevel(AccuracyAxis axis) const {
  if (pointsStorage_.empty()) return GPSLocationAccuracyLevel::levelNoSignal;
  const LocationPoint& newest = *pointsStorage_.back();
  return gpsLocationAccuracyLevel(axis == AccuracyAxis::horizontal ? newest.horizontalAccuracy()
                                                                   : newest.verticalAccuracy());
}

void SmartLocationVozudor::handle(const std::vector<platform::Location>& locations) {
  if (locations.empty()) return;
  auto point = std::make_shared<LocationPoint>(locations.front());
  // Modifiers run first, so the filters judge the point as modified. Both see the store without
  // the new point in it.
  for (const auto& modifier : configuration_->modifiers()) modifier->modify(*point, pointsStorage_);
  for (const auto& filter : configuration_->filters()) {
    // One refusal is enough: the point is neither stored nor reported, and later filters aren't
    // asked.
    if (!filter->accept(*point, pointsStorage_)) return;
  }
  // Stored before the report, so a delegate that asks for accuracyLevel() inside didUpdate() gets
  // the level of this point.
  store(point);
  if (auto delegate = delegate_.lock()) delegate->didUpdate(point);
}

void SmartLocationVozudor::store(const LocationPointPtr& point) {
  // Makes room before adding, oldest first: with a count of 3, the fourth accepted point pushes
  // out the first.
  if (pointsStorage_.size() >= configuration_->previousLocationPointStorageCount()) {
    pointsStorage_.erase(pointsStorage_.begin());
  }
  pointsStorage_.push_back(point);
}

void SmartLocationVozudor::didUpdateLocations(platform::ILocationManager&,
                                              const std::vector<platform::Location>& locations) {
  platform::assertMainThread();
  handle(locations);
}

void SmartLocationVozudor::didFailWithError(platform::ILocationManager&,
                                            const platform::LocationError& error) {
  platform::assertMainThread();
  if (auto delegate = delegate_.lock()) delegate->didFailWith(error);
}

void SmartLocationVozudor::didChangeAuthorizationStatus(platform::ILocationManager&,
                                                        platform::AuthorizationStatus) {
  platform::assertMainThread();
  if (auto delegate = delegate_.lock()) delegate->didChange(locationAccess());
  // Resumes a start() that was waiting for permission; without a pending request, a change is only
  // reported.
  if (isStartedRecordingFromRequest_) start();
}

}  // namespace trellium
