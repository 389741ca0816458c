#pragma once

// A saved-trips list a test sets by hand: routes() answers `list` as the test keeps it, add()
// appends what it is handed and answers `storesSucceed` as the store's outcome, canChangeRoutes()
// answers `changeable`, and the observers hear only what the test tells them
// (observers.forEach). Everything else does nothing.

#include <cstdint>
#include <memory>
#include <vector>

#include "app/storage/saved_routes_service.hpp"
#include "platform/foundation/observer_list.hpp"
#include "tracking/route.hpp"

namespace korvane::testing_support {

class FakeSavedRoutesService final : public ISavedRoutesService {
 public:
  const std::vector<trellium::RoutePtr>& routes() const override { return list; }
  void updateRoutes() override {}
  void reloadRoutes() override {}
  void add(const trellium::RoutePtr& route, LocalStorage::Stored stored) override {
    list.push_back(route);
    if (stored) stored(storesSucceed);
  }
  void update(const trellium::RoutePtr&) override {}
  bool canChangeRoutes() const override { return changeable; }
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
  bool storesSucceed = true;  // what an add's outcome says
  bool changeable = true;     // what canChangeRoutes() answers
  platform::ObserverList<SavedRoutesServiceObserver> observers;
};

}  // namespace korvane::testing_support
