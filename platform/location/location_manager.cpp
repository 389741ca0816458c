/*
 * Keeps the app's positioning settings and state, and gates the traffic between a delegate and a
 * location source. Starting, stopping and the authorisation request go down to the source; its
 * reports come back through the sourceDid methods, which check the stored state before the
 * delegate hears of anything. That state has no lock: the methods that change it assert the main
 * thread instead.
 */
#include "platform/location/location_manager.hpp"

#include <utility>

#include "platform/foundation/main_thread.hpp"

namespace platform {

std::shared_ptr<LocationManager> LocationManager::create(std::shared_ptr<ILocationSource> source) {
  return create(std::move(source), InitialState{});
}

std::shared_ptr<LocationManager> LocationManager::create(std::shared_ptr<ILocationSource> source,
                                                         InitialState initial) {
  auto manager = std::make_shared<LocationManager>(ConstructionTag{}, std::move(source), initial);
  // Attaching has to wait until the shared_ptr exists: the source takes a weak_ptr to the manager,
  // which the constructor could not yet hand out.
  manager->source_->attach(manager);
  return manager;
}

LocationManager::LocationManager(ConstructionTag, std::shared_ptr<ILocationSource> source,
                                 InitialState initial)
    : source_(std::move(source)),
      status_(initial.authorizationStatus),
      servicesEnabled_(initial.servicesEnabled) {}

// The setters' shared main-thread check; setting the same value again adds another entry.
void LocationManager::record(LocationManagerSetting setting) {
  assertMainThread();
  settingsLog_.push_back(setting);
}

void LocationManager::setShowsBackgroundLocationIndicator(bool shows) {
  record(LocationManagerSetting::showsBackgroundLocationIndicator);
  showsIndicator_ = shows;
}

void LocationManager::setDesiredAccuracy(double meters) {
  record(LocationManagerSetting::desiredAccuracy);
  desiredAccuracy_ = meters;
}

void LocationManager::setAllowsBackgroundLocationUpdates(bool allows) {
  record(LocationManagerSetting::allowsBackgroundLocationUpdates);
  allowsBackground_ = allows;
}

void LocationManager::setPausesLocationUpdatesAutomatically(bool pauses) {
  record(LocationManagerSetting::pausesLocationUpdatesAutomatically);
  pausesAutomatically_ = pauses;
}

void LocationManager::setActivityType(LocationActivityType type) {
  record(LocationManagerSetting::activityType);
  activityType_ = type;
}

void LocationManager::setDelegate(std::weak_ptr<ILocationManagerDelegate> delegate) {
  assertMainThread();
  delegate_ = std::move(delegate);
}

void LocationManager::startUpdatingLocation() {
  assertMainThread();
  if (updating_) return;
  // Set before the source is called, so fixes it delivers from inside startUpdates() already pass
  // the check in sourceDidDeliver.
  updating_ = true;
  source_->startUpdates();
}

void LocationManager::stopUpdatingLocation() {
  assertMainThread();
  if (!updating_) return;
  updating_ = false;
  source_->stopUpdates();
}

void LocationManager::requestAlwaysAuthorization() {
  assertMainThread();
  if (status_ != AuthorizationStatus::notDetermined) return;
  source_->requestAlwaysAuthorization();
}

bool LocationManager::isAuthorized() const {
  return status_ == AuthorizationStatus::authorizedAlways ||
         status_ == AuthorizationStatus::authorizedWhenInUse;
}

void LocationManager::sourceDidDeliver(const std::vector<Location>& locations) {
  assertMainThread();
  if (locations.empty() || !updating_ || !servicesEnabled_ || !isAuthorized()) return;
  // The locked pointer keeps the delegate alive until its call returns.
  if (auto delegate = delegate_.lock()) delegate->didUpdateLocations(*this, locations);
}

void LocationManager::sourceDidFail(const LocationError& error) {
  assertMainThread();
  // Errors belong to running updates; a stopped manager has nothing to fail.
  if (!updating_) return;
  if (auto delegate = delegate_.lock()) delegate->didFailWithError(*this, error);
}

void LocationManager::sourceDidChangeAuthorization(AuthorizationStatus status) {
  assertMainThread();
  if (status == status_) return;
  // Stored first, so a delegate that asks for authorizationStatus() during the call sees the new
  // value.
  status_ = status;
  if (auto delegate = delegate_.lock()) delegate->didChangeAuthorizationStatus(*this, status);
}

// The delegate is not told. Updates stay running while services are off; deliveries are dropped,
// not queued, and pass again once services return.
void LocationManager::sourceDidChangeServicesEnabled(bool enabled) {
  assertMainThread();
  servicesEnabled_ = enabled;
}

}  // namespace platform
