#pragma once

// WidgetService: keeps the widget payloads in step with the recorder and the saved trips.
//
// Design note.
//  1. Created once launch has finished and the store has loaded, so no payload is written
//     before then; it registers with the recorder and the saved-routes service (both hold it
//     weakly) and leaves both lists when destroyed.
//  2. The providers are always told in list order: the Today widget's provider first, then the
//     home-screen provider, which exists only on system 14.0 and later.
//  3. What is sent depends on the recorder's state when the event arrives: the totals while
//     ready, the running trip while recording (nothing, logged at debug, if the recorder has no
//     route), "paused" while suspended.
//  4. The last trip is the first of the saved list, with its list entry's name and figures.
//     Its speed curve is made from its points when it is saved, and kept in the last-trip
//     payload written then; no trip's points are read on the main thread. When the payload
//     keeps no curve of that trip in the selected speed unit (a trip from the cloud or saved by
//     an older build, the newest removed, the unit changed), or after a merge that may have
//     brought points, the trip goes out at once with the curve kept (or a pending graph, without
//     a unit: never taken for a kept curve, drawn as no plot), and the curve is made off the main
//     thread from the stored points and sent when it comes back, if the trip still leads. A trip
//     not yet in the store has an empty curve.
//  5. Its preview URL names the group's copy; a missing copy is made from the private one
//     first, and the URL is sent whether or not the file exists yet.
//  6. A merge of the saved list (trips or points that arrived or went through the cloud mirror)
//     refreshes everything, as a removal does: the totals and the last trip follow at once.
//  7. Everything one event changes reaches the suite in one write (the recorder's tick changes
//     two payloads), and the widget kinds to reload are asked for after that write, each once.
//     Providers write only payloads that differ from the stored ones, so a tick that changes no
//     text writes nothing and reloads nothing.
// Everything runs on the main thread; there is no lock.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/bridge/held_widget_reloads.hpp"
#include "app/bridge/shared/app_group_defaults_storage.hpp"
#include "app/bridge/widget_repository.hpp"
#include "app/core/log_writer.hpp"
#include "app/services/route_previews_helper.hpp"
#include "app/services/route_recorder.hpp"
#include "app/services/route_recorder_observer.hpp"
#include "app/storage/saved_routes_service.hpp"
#include "app/storage/saved_routes_service_observer.hpp"
#include "platform/foundation/subscription.hpp"
#include "platform/foundation/system_version.hpp"
#include "platform/widgets/widget_center.hpp"

namespace korvane {

class IWidgetService {
 public:
  virtual ~IWidgetService() = default;
  /// Refreshes the state payloads and the last trip.
  virtual void update() = 0;
};

class WidgetService final : public IWidgetService,
                            public RouteRecorderObserver,
                            public SavedRoutesServiceObserver,
                            public std::enable_shared_from_this<WidgetService> {
  struct Passkey {};

 public:
  /// Takes a trip's stored points on the thread that read them (none when they cannot be read;
  /// empty when the trip is not stored).
  using PointsUse = std::function<void(std::optional<std::vector<trellium::LocationPointPtr>>)>;
  /// Reads the stored points of the trip with that identifier off the main thread and hands
  /// them to the use there.
  using StoredPointsReader = std::function<void(std::uint64_t routeID, PointsUse use)>;

  struct Dependencies {
    std::shared_ptr<ISavedRoutesService> routesService;
    std::shared_ptr<IRouteRecorder> routeRecorder;
    std::shared_ptr<const trellium::IUnitsProvider> unitsProvider;
    std::shared_ptr<AppGroupDefaultsStorage> storage;
    std::shared_ptr<platform::widgets::IWidgetCenter> widgetCenter;
    StoredPointsReader storedPoints;
    std::shared_ptr<const RoutePreviewsHelper> previews;
    platform::SystemVersion systemVersion;
    std::shared_ptr<ILogWriter> logger;  // may be null
  };

  /// Builds the providers (design note 2) and registers with both services (design note 1).
  /// Every pointer but the logger must be set.
  static std::shared_ptr<WidgetService> create(Dependencies dependencies);
  WidgetService(Passkey, Dependencies dependencies);

  void update() override;
  /// Sends the recorder's state to every provider (design note 3).
  void updateRecordingState();
  /// Sends the trip (or no trip) to every provider as the last trip.
  void updateLastTrip(const trellium::RoutePtr& route);

  const IWidgetRepository& repository() const { return repository_; }

  void didUpdate(const trellium::RoutePtr& route) override;
  void didChangeState() override;
  void savedRoutesDidAdd(const trellium::RoutePtr& route) override;
  void savedRoutesDidUpdate(const trellium::RoutePtr& route) override;
  void savedRoutesDidRemove() override;
  void savedRoutesDidRenderPreview(const trellium::RoutePtr& route) override;
  void savedRoutesDidMerge() override;

 private:
  /// The newest saved trip; null when there is none.
  trellium::RoutePtr newestRoute() const;
  /// Whether stored points may have changed since the curve was kept (design note 4).
  enum class PointsMayHaveChanged : bool { no, yes };

  bool isNewest(const trellium::RoutePtr& route) const;
  void sendRecordingState();
  /// The newest trip with the curve kept for it; its curve made anew off the main thread when
  /// none is kept or `changed` (design note 4).
  void sendNewestTrip(PointsMayHaveChanged changed);
  /// `route` as the last trip, with `speedGraph`, else the curve of its own points.
  void sendLastTrip(const trellium::RoutePtr& route, std::optional<GraphData> speedGraph = {});
  /// The trip's preview file in the group's container.
  std::filesystem::path previewFile(const trellium::Route& route) const;
  /// The curve the last-trip payload keeps for the trip in the selected speed unit, if any.
  std::optional<GraphData> keptSpeedGraph(const trellium::Route& route) const;
  /// Makes the trip's curve from its stored points off the main thread, then sends it while the
  /// trip leads.
  void makeSpeedGraphOffMain(const trellium::RoutePtr& entry);
  void speedGraphDidArrive(std::uint64_t routeID, GraphData speedGraph);
  /// Runs `writes` as one write of the suite, then the reloads they asked for (design note 7).
  void writeTogether(const std::function<void()>& writes);

  Dependencies dependencies_;
  std::shared_ptr<HeldWidgetReloads> reloads_;  // the providers' widget center
  WidgetRepository repository_;
  platform::Subscription recorderSubscription_;
  platform::Subscription routesSubscription_;
};

}  // namespace korvane
