#pragma once

// Pieces shared by the recorder and preview tests: a location service whose stream the test
// feeds directly, an app log that keeps its lines, an observer that writes what it hears into a
// shared event list, and a fixture that wires a recorder to a real trip store in a temporary
// folder, its trips handed to a saved-trips list that keeps them.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/services/location_service.hpp"
#include "app/services/route_recorder.hpp"
#include "app/storage/saved_routes_service.hpp"
#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/notification_center.hpp"
#include "platform/foundation/subscription.hpp"
#include "tests/app/storage/storage_test_support.hpp"
#include "tests/support/app/fake_saved_routes_service.hpp"
#include "tests/support/recording_log_writer.hpp"

namespace recording_test {

using korvane::LogPriority;

/// A point at time `t` (seconds since 2001) of the given kind, speed (m/s) and altitude (metres).
inline trellium::LocationPointPtr at(double t, trellium::PointType kind, double speed,
                                     double altitude = 100) {
  return storage_test::point(t, kind, speed, altitude);
}

/// "M" moving, "S" stopping, "P" start of pause, "E" end of pause, oldest first.
inline std::vector<std::string> kinds(const std::vector<trellium::LocationPointPtr>& points) {
  std::vector<std::string> result;
  for (const auto& p : points) {
    const auto type = p->pointType();
    result.push_back(type.isMoving()       ? "M"
                     : type.isStopping()   ? "S"
                     : type.isStartPause() ? "P"
                                           : "E");
  }
  return result;
}

class FakeLocationService final : public korvane::ILocationService {
 public:
  trellium::SmartLocationVozudor& vozudor() override {
    platform::fatalError("The recorder tests use no tracker");
  }
  const std::shared_ptr<korvane::Observable<korvane::GPSSignalStatus>>& signalObserver()
      const override {
    return signal_;
  }
  const std::shared_ptr<korvane::Observable<korvane::LocationPointObservingValue>>&
  locationObserver() const override {
    return location_;
  }

 private:
  std::shared_ptr<korvane::Observable<korvane::GPSSignalStatus>> signal_ =
      korvane::Observable<korvane::GPSSignalStatus>::create();
  std::shared_ptr<korvane::Observable<korvane::LocationPointObservingValue>> location_ =
      korvane::Observable<korvane::LocationPointObservingValue>::create();
};

/// Writes "<name>:state" and "<name>:update" into `events`.
class TestObserver final : public korvane::RouteRecorderObserver {
 public:
  TestObserver(std::string name, std::vector<std::string>& events)
      : name_(std::move(name)), events_(events) {}
  void didUpdate(const trellium::RoutePtr&) override { events_.push_back(name_ + ":update"); }
  void didChangeState() override {
    events_.push_back(name_ + ":state");
    if (onState) onState();
  }
  std::function<void()> onState;
  platform::Subscription subscription;  // ends with the observer

 private:
  std::string name_;
  std::vector<std::string>& events_;
};

/// A recorder over a loaded trip store. Default titles are "Title <all time>", so a title that
/// follows the trip's length is visible.
class RecorderFixture : public storage_test::StoreFixture {
 protected:
  RecorderFixture() { loadSynchronously(); }
  ~RecorderFixture() override { recorder.reset(); }

  void makeRecorder() {
    recorder = korvane::RouteRecorder::create(
        routesService, storage, locationService, appLog, notifications, env.runLoop(),
        [](const trellium::Route& route) {
          return "Title " + std::to_string(static_cast<long long>(route.timeInfo()->allTime));
        });
  }
  void deliver(const trellium::LocationPointPtr& point) {
    locationService->locationObserver()->notify(
        trellium::LocationPointObservingValue::point(point));
  }
  /// Keep the result: the observer holds its subscription.
  [[nodiscard]] std::shared_ptr<TestObserver> addObserver(std::string name) {
    auto observer = std::make_shared<TestObserver>(std::move(name), events);
    observer->subscription = recorder->addObserver(observer);
    return observer;
  }
  /// The stored crash-recovery header (no points), read after drain().
  trellium::RoutePtr storedHeader(std::uint64_t id) {
    return storage->route(id, korvane::WithPoints::no);
  }

  platform::NotificationCenter notifications;
  std::shared_ptr<FakeLocationService> locationService = std::make_shared<FakeLocationService>();
  std::shared_ptr<korvane::testing_support::RecordingLogWriter> appLog =
      std::make_shared<korvane::testing_support::RecordingLogWriter>();
  std::shared_ptr<korvane::testing_support::FakeSavedRoutesService> routesService =
      std::make_shared<korvane::testing_support::FakeSavedRoutesService>();
  std::vector<std::string> events;
  std::shared_ptr<korvane::RouteRecorder> recorder;
};

}  // namespace recording_test
