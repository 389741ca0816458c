#pragma once

// The export, report and share screens in a test: the settings screens' fixture (an application,
// real settings, a trip store in a scratch documents folder) with an analytics logger, the
// screens' bundles over them, trips saved with their points, and a share sheet finder.

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/modules/export/export_report_view_controller.hpp"
#include "app/modules/export/export_trip_view_controller.hpp"
#include "app/modules/export/share_trip_view_controller.hpp"
#include "app/services/analytics_logger.hpp"
#include "app/storage/defaults_storage.hpp"
#include "app/storage/point_repository.hpp"
#include "platform/foundation/files.hpp"
#include "platform/ui/activity_view_controller.hpp"
#include "platform/ui/nib.hpp"
#include "platform/ui/presentation.hpp"
#include "tests/app/modules/settings/settings_test_support.hpp"

namespace korvane::testing {

/// The saved trips' point repository, counting the paged reads and the pages they hand over.
class CountingPointPages final : public PointRepository {
 public:
  using PointRepository::PointRepository;

  bool readLocationPointPages(std::uint64_t routeIdentifier, std::size_t pageSize,
                              const LocationPointPageSink& take,
                              platform::ManagedObjectContext* context = nullptr) override {
    ++reads;
    return PointRepository::readLocationPointPages(
        routeIdentifier, pageSize,
        [&](std::span<const trellium::LocationPointPtr> page) {
          ++pages;
          largestPage = std::max(largestPage, page.size());
          take(page);
        },
        context);
  }

  int reads = 0;
  int pages = 0;
  std::size_t largestPage = 0;
};

class ExportScreenFixture : public SettingsScreenFixture {
 protected:
  std::shared_ptr<CountingPointPages> savedPoints;  // made with the export screen's services
  std::shared_ptr<AnalyticsLogger> analytics = std::make_shared<AnalyticsLogger>(
      std::make_shared<DefaultsStorage>(
          std::make_shared<platform::UserDefaults>(documents / "analytics.json")),
      analyticsService);

  ~ExportScreenFixture() override {
    window.reset();
    navigation.reset();
  }

  /// Over the store openStore() loaded.
  ExportTripServices exportTripServices() {
    if (!savedPoints) savedPoints = std::make_shared<CountingPointPages>(provider, "RoutePoint");
    return {savedStorage, units, analytics, logger, savedPoints, environment()};
  }
  ExportReportServices exportReportServices() const {
    return {settings, units, logger, environment()};
  }
  ShareTripServices shareTripServices() const {
    return {units, routes, analytics, logger, environment()};
  }

  /// Saves a trip of `count` points, one a second from `creationTime`, going north-east from
  /// Frankfurt ever faster, and reloads the saved-routes service; returns its header as the trip
  /// log holds it (without points).
  trellium::RoutePtr saveTrip(double creationTime, int count, std::string name = "Home run") {
    std::vector<trellium::LocationPointPtr> points;
    for (int i = 0; i < count; ++i) {
      points.push_back(std::make_shared<trellium::LocationPoint>(
          trellium::PointType::moving(), creationTime + i, 3.0, 4.0, 2.0 + i, 100.0 + i,
          platform::Coordinate2D{50.1 + i * 1e-4, 8.6 + i * 2e-4}, 45.0));
    }
    auto trip = storage_test::route(creationTime, points);
    trip->setName(std::move(name));
    savedStorage->saveRoute(*trip);
    savedStorage->savePoints(points, trip->routeID());
    drain();
    routes->reloadRoutes();
    drain();
    for (const auto& saved : routes->routes()) {
      if (saved->routeID() == trip->routeID()) return saved;
    }
    ADD_FAILURE() << "the trip was not saved";
    return trip;
  }

  /// The share sheet on show: presented from the root, or from the phone's dimmed holder.
  std::shared_ptr<platform::ActivityViewController> sheet() const {
    return std::dynamic_pointer_cast<platform::ActivityViewController>(
        platform::topMostPresented(window->rootViewController()));
  }

  /// The file the sheet on show shares.
  std::filesystem::path sharedFile() const {
    auto shown = sheet();
    if (!shown) return {};
    for (const auto& item : shown->itemsFor(std::string(platform::ActivityType::saveToFiles))) {
      if (const auto* file = std::get_if<platform::SharedFile>(&item)) return file->path;
    }
    return {};
  }

  std::vector<platform::RecordingAnalyticsService::Event> events(const std::string& name) const {
    std::vector<platform::RecordingAnalyticsService::Event> found;
    for (const auto& event : analyticsService->events()) {
      if (event.name == name) found.push_back(event);
    }
    return found;
  }
};

}  // namespace korvane::testing
