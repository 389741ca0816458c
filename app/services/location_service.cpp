/*
 * Turns tracker callbacks into two published streams. Fixes, the no-fix timer and activation all
 * write to signalObserver_, while locationObserver_ gets a value only from a fix. Fixes and
 * activation share statusFor, so the same accuracy levels give the same status on either path.
 * Objects are built through create, which finishes the wiring that the constructor cannot do.
 */
#include "app/services/location_service.hpp"

#include <source_location>
#include <string>
#include <utility>

#include "platform/foundation/main_thread.hpp"
#include "tracking/standard_vozudor_configuration.hpp"

namespace korvane {

using trellium::GPSLocationAccuracyLevel;

std::shared_ptr<LocationService> LocationService::create(
    std::shared_ptr<ILogWriter> logger, std::shared_ptr<trellium::ILogWriter> trackingLogger,
    std::shared_ptr<platform::ILocationManager> locationManager,
    platform::NotificationCenter& notificationCenter, platform::RunLoop& runLoop) {
  auto service = std::make_shared<LocationService>(Passkey{}, std::move(logger), runLoop);
  // vozudor_ is null until this assignment, and refreshSignalStatus and vozudor() dereference it,
  // so it is set before any callback is registered.
  service->vozudor_ = trellium::SmartLocationVozudor::create(
      trellium::makeStandardVozudorConfiguration(std::move(trackingLogger)),
      std::move(locationManager));
  // The delegate and the weak capture below need a shared_ptr to the service, which does not exist
  // yet inside the constructor.
  service->vozudor_->setDelegate(service);
  service->activeObserver_ = notificationCenter.addObserver(
      platform::ApplicationNotifications::didBecomeActive,
      [weakService = std::weak_ptr<LocationService>(service)](const platform::Notification&) {
        if (auto strong = weakService.lock()) strong->didBecomeActive();
      });
  return service;
}

LocationService::LocationService(Passkey, std::shared_ptr<ILogWriter> logger,
                                 platform::RunLoop& runLoop)
    : logger_(std::move(logger)),
      signalObserver_(Observable<GPSSignalStatus>::create()),
      locationObserver_(Observable<LocationPointObservingValue>::create()),
      runLoop_(runLoop) {}

LocationService::~LocationService() {
  // The loop holds a scheduled timer; without this it would fire into nothing.
  if (signalTimer_) signalTimer_->invalidate();
}

GPSSignalStatus LocationService::statusFor(GPSLocationAccuracyLevel horizontal,
                                           GPSLocationAccuracyLevel vertical) {
  // Only the horizontal level can make the status bad. A missing vertical signal still gives good,
  // with that level passed along in the accuracy info.
  if (horizontal == GPSLocationAccuracyLevel::levelNoSignal) return GPSSignalStatus::bad();
  return GPSSignalStatus::good({horizontal, vertical});
}

void LocationService::didUpdate(const trellium::LocationPointPtr& point) {
  platform::assertMainThread();
  const auto horizontal = trellium::gpsLocationAccuracyLevel(point->horizontalAccuracy());
  const auto vertical = trellium::gpsLocationAccuracyLevel(point->verticalAccuracy());
  signalObserver_->notify(statusFor(horizontal, vertical));
  // Restarted before the point goes out, so the time spent in point handlers does not delay the
  // start of the countdown.
  restartSignalTimer();
  locationObserver_->notify(LocationPointObservingValue::point(point));
}

void LocationService::restartSignalTimer() {
  // Replacing the pointer would not stop the old timer, since the run loop holds it too. With
  // fixes at 0 s and 3 s, the first timer would publish bad at 5 s instead of 8 s.
  if (signalTimer_) signalTimer_->invalidate();
  signalTimer_ =
      platform::Timer::scheduled(runLoop_, kSignalTimeout, platform::Repeats::no,
                                 [weakSelf = weak_from_this()](platform::Timer&) {
                                   if (auto self = weakSelf.lock())
                                     self->signalObserver_->notify(GPSSignalStatus::bad());
                                 });
}

void LocationService::didBecomeActive() {
  platform::assertMainThread();
  refreshSignalStatus();
}

void LocationService::refreshSignalStatus() {
  // This is the one place that publishes disabled; statusFor never returns it, so availability has
  // to be tested first.
  if (!vozudor_->servicesAvailable()) {
    signalObserver_->notify(GPSSignalStatus::disabled());
    return;
  }
  // A timer still pending from the last fix can turn this status bad later.
  signalObserver_->notify(statusFor(vozudor_->accuracyLevel(trellium::AccuracyAxis::horizontal),
                                    vozudor_->accuracyLevel(trellium::AccuracyAxis::vertical)));
}

void LocationService::didChange(trellium::LocationAccess) {}

void LocationService::didFailWith(const platform::LocationError& error) {
  // Without a logger the error is dropped. Neither stream is notified in any case, so the last
  // status stands.
  if (!logger_) return;
  const std::source_location where = std::source_location::current();
  logger_->write(LogPriority::error, "SmartLocationVozudor didFailWith " + error.description,
                 where.file_name(), "didFailWith(error:)", where.line());
}

}  // namespace korvane
