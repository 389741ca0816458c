#pragma once

// A recorder and a saved-trips list the bridge's tests drive by hand, and trips made of points
// one second apart.

#include <memory>
#include <string>
#include <vector>

#include "app/services/route_recorder.hpp"
#include "app/storage/saved_routes_service.hpp"
#include "platform/foundation/observer_list.hpp"
#include "tracking/location_point_calculator.hpp"
#include "tracking/route.hpp"

namespace korvane::bridge_test {

/// A trip created at `creationTime` with `count` moving points one second apart at `speed` m/s,
/// `allTime` seconds long; its statistics come from the points.
inline trellium::RoutePtr tripWithPoints(double creationTime, int count, double speed = 10,
                                         double allTime = 307) {
  auto calculator = std::make_shared<trellium::LocationPointCalculator>();
  std::vector<trellium::LocationPointPtr> points;
  for (int i = 0; i < count; ++i) {
    points.push_back(std::make_shared<trellium::LocationPoint>(
        trellium::PointType::moving(), creationTime + i, 3, 5, speed, 100,
        platform::Coordinate2D{48.0 + 0.00009 * i, 11.0}, 0));
  }
  const trellium::RouteAdditionalInfo info(points, *calculator);
  auto route = std::make_shared<trellium::Route>(
      calculator, info, std::make_shared<trellium::RouteTimeInfo>(0, allTime, 0), points,
      creationTime);
  route->setName("Ride " + std::to_string(static_cast<long long>(creationTime)));
  return route;
}

class HeldRecorder final : public IRouteRecorder {
 public:
  RouteManagerState state() const override { return state_; }
  const trellium::RoutePtr& route() const override { return route_; }
  platform::Subscription addObserver(
      const std::shared_ptr<RouteRecorderObserver>& observer) override {
    return observers.add(observer);
  }
  void removeObserver(const std::shared_ptr<RouteRecorderObserver>& observer) override {
    observers.remove(observer);
  }
  // The operations move between the states as the real recorder's do and are listed in `calls`;
  // each start() makes a new trip with an identifier of its own.
  void start() override {
    calls.push_back("start");
    hold(tripWithPoints(700000000 + 1000.0 * ++starts_, 0), RouteManagerState::recording);
  }
  void pause() override {
    calls.push_back("pause");
    hold(route_, RouteManagerState::suspended);
  }
  void resume() override {
    calls.push_back("resume");
    hold(route_, RouteManagerState::recording);
  }
  void stop(RemoveData removeData, Saved) override {
    calls.push_back(removeData == RemoveData::yes ? "stop discard" : "stop");
    hold(nullptr, RouteManagerState::readyToRecord);
  }
  bool isStoreFailing() const override { return false; }
  void rename(const std::string&) override {}
  void recover() override {}

  /// Takes `route` in `state` and tells the observers.
  void hold(trellium::RoutePtr route, RouteManagerState state) {
    route_ = std::move(route);
    state_ = state;
    observers.forEach([](RouteRecorderObserver& o) { o.didChangeState(); });
  }
  void tick() {
    observers.forEach([this](RouteRecorderObserver& o) { o.didUpdate(route_); });
  }

  platform::ObserverList<RouteRecorderObserver> observers;
  std::vector<std::string> calls;

 private:
  RouteManagerState state_ = RouteManagerState::readyToRecord;
  trellium::RoutePtr route_;
  int starts_ = 0;
};

/// The saved list (newest first) as the test sets it; the events are told by hand.
class ListedTrips final : public ISavedRoutesService {
 public:
  const std::vector<trellium::RoutePtr>& routes() const override { return list; }
  void updateRoutes() override {}
  void reloadRoutes() override {}
  void add(const trellium::RoutePtr&, LocalStorage::Stored) override {}
  void update(const trellium::RoutePtr&) override {}
  void remove(const trellium::RoutePtr&) override {}
  void remove(const std::vector<trellium::RoutePtr>&) override {}
  void removeDeletedRoutes() override {}
  PreviewImage previewImage(std::uint64_t) const override { return nullptr; }
  void ensurePreview(const trellium::RoutePtr&) override {}
  platform::Subscription addObserver(
      const std::shared_ptr<SavedRoutesServiceObserver>& observer) override {
    return observers.add(observer);
  }
  void removeObserver(const std::shared_ptr<SavedRoutesServiceObserver>& observer) override {
    observers.remove(observer);
  }

  std::vector<trellium::RoutePtr> list;
  platform::ObserverList<SavedRoutesServiceObserver> observers;
};

/// The trip's list entry: the same header without points, as the saved list holds it.
inline trellium::RoutePtr listEntry(const trellium::Route& stored) {
  auto entry = std::make_shared<trellium::Route>(
      std::make_shared<trellium::LocationPointCalculator>(), stored.additionalInfo(),
      std::make_shared<trellium::RouteTimeInfo>(*stored.timeInfo()),
      std::vector<trellium::LocationPointPtr>{}, stored.creationTime());
  entry->setName(stored.name());
  return entry;
}

}  // namespace korvane::bridge_test
