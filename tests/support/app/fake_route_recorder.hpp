#pragma once

// A route recorder a test drives by hand. Its state and trip are what the test sets (hold,
// announce) or what its operations leave, which move between the states as the real recorder's
// do and tell the observers so; it lists every operation it is asked for in `calls`.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/services/route_recorder.hpp"
#include "platform/foundation/observer_list.hpp"
#include "tracking/location_point_calculator.hpp"
#include "tracking/route.hpp"

namespace korvane::testing_support {

class FakeRouteRecorder final : public IRouteRecorder {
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
  /// Records a new trip without points, an identifier of its own each time.
  void start() override {
    calls.push_back("start");
    announce(newTrip(), RouteManagerState::recording);
  }
  void pause() override {
    calls.push_back("pause");
    announce(route_, RouteManagerState::suspended);
  }
  void resume() override {
    calls.push_back("resume");
    announce(route_, RouteManagerState::recording);
  }
  /// A kept trip's outcome is `savesSucceed`, told at once; with `storeAnswersLater` it waits
  /// in `unansweredSave` for the test to tell it.
  void stop(RemoveData removeData, Saved saved) override {
    calls.push_back(removeData == RemoveData::yes ? "stop(remove)" : "stop(keep)");
    announce(nullptr, RouteManagerState::readyToRecord);
    if (!saved || removeData == RemoveData::yes) return;
    if (storeAnswersLater) {
      unansweredSave = std::move(saved);
    } else {
      saved(savesSucceed);
    }
  }
  bool isStoreFailing() const override { return storeFailing; }
  void rename(const std::string& name) override { calls.push_back("rename(" + name + ")"); }
  void recover() override {}

  /// Takes `route` in `state`, silently.
  void hold(trellium::RoutePtr route, RouteManagerState state) {
    route_ = std::move(route);
    state_ = state;
  }
  /// Takes `route` in `state` and tells the observers of the state.
  void announce(trellium::RoutePtr route, RouteManagerState state) {
    hold(std::move(route), state);
    observers.forEach([](RouteRecorderObserver& observer) { observer.didChangeState(); });
  }
  /// Tells the observers of an update of the held trip (the recorder's second).
  void tellUpdate() {
    observers.forEach([this](RouteRecorderObserver& observer) { observer.didUpdate(route_); });
  }

  std::vector<std::string> calls;
  bool savesSucceed = true;        // what a kept trip's outcome says
  bool storeAnswersLater = false;  // a kept trip's outcome waits in unansweredSave
  Saved unansweredSave;
  bool storeFailing = false;  // what isStoreFailing() answers
  platform::ObserverList<RouteRecorderObserver> observers;

 private:
  trellium::RoutePtr newTrip() {
    const double creationTime = 700000000 + 1000.0 * ++starts_;
    auto calculator = std::make_shared<trellium::LocationPointCalculator>();
    const std::vector<trellium::LocationPointPtr> none;
    return std::make_shared<trellium::Route>(
        calculator, trellium::RouteAdditionalInfo(none, *calculator),
        std::make_shared<trellium::RouteTimeInfo>(0, 0, 0), none, creationTime);
  }

  RouteManagerState state_ = RouteManagerState::readyToRecord;
  trellium::RoutePtr route_;
  int starts_ = 0;
};

}  // namespace korvane::testing_support
