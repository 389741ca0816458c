#pragma once

// LocationService: the app's one owner of location tracking.
//
// It builds the tracker with the app's configuration, is the tracker's delegate, and
// republishes on two streams: the GPS signal status and every accepted point. A one-shot
// five-second timer publishes `bad` when no fix follows, and the status is recomputed whenever
// the application becomes active.
//
// Invariants:
//  1. For every point, the status computed from it is published before the point, so a
//     handler of the point reads the new status from signalObserver()->value().
//  2. At most one signal timer is pending; each fix replaces it, so `bad` comes once, exactly
//     five seconds after the last fix, and never while fixes keep coming within five seconds.
//  3. The timer and the activation observer hold the service weakly; the activation observer
//     is removed and the timer invalidated when the service goes.
//  4. Main thread only: tracker callbacks, the timer, the notification and every publication.
//
// Status over time: none (streams start empty) -> activation publishes `disabled`, or `bad`
// until a fix -> each fix publishes good/bad -> five quiet seconds publish `bad` -> activation
// republishes from the newest buffered point, or `disabled`.

#include <memory>

#include "app/core/log_writer.hpp"
#include "app/core/observable.hpp"
#include "platform/foundation/notification_center.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/foundation/timer.hpp"
#include "platform/location/location_manager.hpp"
#include "tracking/gps_signal_status.hpp"
#include "tracking/log_writer.hpp"
#include "tracking/smart_location_vozudor.hpp"

namespace korvane {

using trellium::GPSAccuracyInfo;
using trellium::GPSSignalStatus;
using trellium::LocationPointObservingValue;

class ILocationService {
 public:
  virtual ~ILocationService() = default;
  virtual trellium::SmartLocationVozudor& vozudor() = 0;
  virtual const std::shared_ptr<Observable<GPSSignalStatus>>& signalObserver() const = 0;
  virtual const std::shared_ptr<Observable<LocationPointObservingValue>>& locationObserver()
      const = 0;
};

class LocationService final : public ILocationService,
                              public trellium::SmartLocationVozudorDelegate,
                              public std::enable_shared_from_this<LocationService> {
  struct Passkey {};

 public:
  /// Seconds without a fix after which the status turns bad.
  static constexpr platform::TimeInterval kSignalTimeout = 5.0;

  /// `logger` is the app's writer for the service's own errors; `trackingLogger` (the same
  /// object in the app) goes to the tracker's filters and modifiers. Registers for
  /// ApplicationNotifications::didBecomeActive on `notificationCenter`; the signal timer runs on
  /// `runLoop`.
  static std::shared_ptr<LocationService> create(
      std::shared_ptr<ILogWriter> logger, std::shared_ptr<trellium::ILogWriter> trackingLogger,
      std::shared_ptr<platform::ILocationManager> locationManager,
      platform::NotificationCenter& notificationCenter, platform::RunLoop& runLoop);
  LocationService(Passkey, std::shared_ptr<ILogWriter> logger, platform::RunLoop& runLoop);
  ~LocationService() override;

  trellium::SmartLocationVozudor& vozudor() override { return *vozudor_; }
  const std::shared_ptr<Observable<GPSSignalStatus>>& signalObserver() const override {
    return signalObserver_;
  }
  const std::shared_ptr<Observable<LocationPointObservingValue>>& locationObserver()
      const override {
    return locationObserver_;
  }

  /// The application became active: recompute the status.
  void didBecomeActive();
  /// From the newest buffered point when services are available, else `disabled`. Leaves the
  /// timer alone.
  void refreshSignalStatus();

  // The tracker's delegate.
  void didUpdate(const trellium::LocationPointPtr& point) override;
  /// Nothing: the status catches up at the next fix or activation.
  void didChange(trellium::LocationAccess access) override;
  void didFailWith(const platform::LocationError& error) override;

 private:
  static GPSSignalStatus statusFor(trellium::GPSLocationAccuracyLevel horizontal,
                                   trellium::GPSLocationAccuracyLevel vertical);
  void restartSignalTimer();

  std::shared_ptr<ILogWriter> logger_;
  std::shared_ptr<trellium::SmartLocationVozudor> vozudor_;
  std::shared_ptr<Observable<GPSSignalStatus>> signalObserver_;
  std::shared_ptr<Observable<LocationPointObservingValue>> locationObserver_;
  std::shared_ptr<platform::Timer> signalTimer_;  // the pending no-fix timer, if any
  platform::ObserverToken activeObserver_;        // the didBecomeActive registration
  platform::RunLoop& runLoop_;
};

}  // namespace korvane
