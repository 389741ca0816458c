/*
 * Turns recorder and saved-list events into calls on the widget providers. Entry points that send
 * payloads wrap their sends in writeTogether, while the private send methods rely on already
 * running inside it. The newest trip goes out at once with whatever curve is at hand; a missing
 * one is made on the reader's thread, comes back through the main loop and is sent only if the
 * trip still leads and the unit is unchanged. The last-trip payload in storage doubles as the
 * cache for that curve.
 */
#include "app/bridge/widget_service.hpp"

#include <source_location>

#include "app/bridge/shared/app_group.hpp"
#include "app/bridge/shared/home_screen_widget_provider.hpp"
#include "app/bridge/shared/ui_kit_widget_provider.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/foundation/url_text.hpp"
#include "tracking/statistics_calculator.hpp"

namespace korvane {

// The previews the widget service names are the ones the previews helper writes.
static_assert(RoutePreviewsHelper::kFolderName == kRoutePreviewsFolderName);

namespace {

// System 13 gets one provider, system 14 two. The home-screen provider is given `reloads` as its
// widget center, so a Hold on that object covers its requests.
std::vector<std::shared_ptr<WidgetProvider>> makeWidgetProviders(
    const WidgetService::Dependencies& dependencies,
    const std::shared_ptr<HeldWidgetReloads>& reloads) {
  std::vector<std::shared_ptr<WidgetProvider>> providers{
      std::make_shared<UIKitWidgetProvider>(dependencies.storage, dependencies.storage)};
  if (dependencies.systemVersion.atLeast(14)) {
    providers.push_back(std::make_shared<HomeScreenWidgetProvider>(dependencies.storage, reloads));
  }
  return providers;
}

}  // namespace

std::shared_ptr<WidgetService> WidgetService::create(Dependencies dependencies) {
  // Registration has to wait until the shared_ptr exists, as addObserver is given the owner.
  // Nothing is sent here; the first payloads come with update() or the first event.
  auto service = std::make_shared<WidgetService>(Passkey{}, std::move(dependencies));
  service->recorderSubscription_ = service->dependencies_.routeRecorder->addObserver(service);
  service->routesSubscription_ = service->dependencies_.routesService->addObserver(service);
  return service;
}

// Members are set up in declaration order: the providers are built from dependencies_, since the
// parameter is already moved from, and they need reloads_ made before repository_.
WidgetService::WidgetService(Passkey, Dependencies dependencies)
    : dependencies_(std::move(dependencies)),
      reloads_(std::make_shared<HeldWidgetReloads>(dependencies_.widgetCenter)),
      repository_(dependencies_.unitsProvider, makeWidgetProviders(dependencies_, reloads_)) {}

void WidgetService::writeTogether(const std::function<void()>& writes) {
  const HeldWidgetReloads::Hold hold(*reloads_);  // ends last: after the suite's write
  dependencies_.storage->storeTogether(writes);
}

void WidgetService::update() {
  writeTogether([&] {
    sendRecordingState();
    sendNewestTrip(PointsMayHaveChanged::no);
  });
}

// A kept curve with unchanged points is sent as it is; after a merge it is sent and also made
// anew; without one the graph is pending. The new curve comes back as a main-loop task, so it
// cannot overtake the send below, however fast the points are read.
void WidgetService::sendNewestTrip(PointsMayHaveChanged changed) {
  const trellium::RoutePtr newest = newestRoute();
  if (!newest) {
    sendLastTrip(nullptr);
    return;
  }
  std::optional<GraphData> kept = keptSpeedGraph(*newest);
  if (!kept || changed == PointsMayHaveChanged::yes) makeSpeedGraphOffMain(newest);
  // Until its curve is made the trip goes out with a pending graph, which has no unit, so no
  // later launch takes it for a kept curve, and which the widget draws as no plot.
  sendLastTrip(newest, kept ? std::move(kept) : GraphData::pending());
}

// Has to run before the next sendLastTrip, which replaces the stored trip. A curve stored in km/h
// is not returned once mph is selected.
std::optional<GraphData> WidgetService::keptSpeedGraph(const trellium::Route& route) const {
  std::optional<Trip> sent = dependencies_.storage->lastTrip();
  // The preview's URL names the trip.
  if (!sent || sent->imageURL != platform::fileURL(previewFile(route)) ||
      sent->graphData.speedUnits != repository_.unitsProvider().speedUnitTitle()) {
    return std::nullopt;
  }
  return std::move(sent->graphData);
}

void WidgetService::makeSpeedGraphOffMain(const trellium::RoutePtr& entry) {
  // The header is copied here, on the main thread, for the curve made on the other.
  auto header = std::make_shared<const trellium::Route>(
      std::make_shared<trellium::LocationPointCalculator>(), entry->additionalInfo(),
      std::make_shared<trellium::RouteTimeInfo>(*entry->timeInfo()),
      std::vector<trellium::LocationPointPtr>{}, entry->creationTime());
  dependencies_.storedPoints(
      entry->routeID(), [weak = weak_from_this(), header, make = repository_.speedGraphMaker()](
                            std::optional<std::vector<trellium::LocationPointPtr>> points) {
        // Unreadable points end the work here, and the graph already sent stays.
        if (!points) return;
        const auto trip = std::make_shared<trellium::Route>(
            header->pointCalculator(), header->additionalInfo(), header->timeInfo(),
            std::move(*points), header->creationTime());
        // make(trip) runs while the closure is built, so on the reader's thread; only the result
        // crosses over. The weak pointer is locked on the main loop alone, so this work never
        // holds the service's last reference on the other thread.
        platform::RunLoop::main().post(
            [weak, routeID = header->routeID(), speedGraph = make(trip)]() mutable {
              if (auto self = weak.lock())
                self->speedGraphDidArrive(routeID, std::move(speedGraph));
            });
      });
}

// The entry is taken from the list again, so a name changed in the meantime goes out with the
// curve.
void WidgetService::speedGraphDidArrive(std::uint64_t routeID, GraphData speedGraph) {
  const trellium::RoutePtr newest = newestRoute();
  if (!newest || newest->routeID() != routeID) return;  // a later change sent another trip
  // The maker fixed its unit when the points were asked for; a curve in a unit since deselected is
  // dropped.
  if (speedGraph.speedUnits != repository_.unitsProvider().speedUnitTitle()) return;
  writeTogether([&] { sendLastTrip(newest, std::move(speedGraph)); });
}

void WidgetService::updateRecordingState() {
  writeTogether([&] { sendRecordingState(); });
}

void WidgetService::sendRecordingState() {
  const trellium::IUnitsProvider& units = repository_.unitsProvider();
  switch (dependencies_.routeRecorder->state()) {
    case RouteManagerState::readyToRecord: {
      const std::vector<trellium::RoutePtr>& routes = dependencies_.routesService->routes();
      const trellium::RoutesTotals totals = trellium::StatisticsCalculator::totals(routes);
      for (const auto& provider : repository_.widgetProviders()) {
        provider->statistics(static_cast<std::int64_t>(routes.size()), units, totals.distance,
                             totals.totalTime);
      }
      return;
    }
    case RouteManagerState::recording: {
      const trellium::RoutePtr& route = dependencies_.routeRecorder->route();
      if (!route) {
        if (dependencies_.logger) {
          dependencies_.logger->write(LogPriority::debug,
                                      "Recording without a route: no widget update",
                                      std::source_location::current());
        }
        return;
      }
      const auto& points = route->locationPointsArray();
      // The current speed is the last point's, or 0 before the first point arrives.
      const double speed = points.empty() ? 0 : points.back()->speed();
      for (const auto& provider : repository_.widgetProviders()) {
        provider->tracking(units, route->additionalInfo().distance, route->timeInfo()->allTime,
                           speed);
      }
      return;
    }
    case RouteManagerState::suspended:
      for (const auto& provider : repository_.widgetProviders()) provider->paused();
      return;
  }
}

void WidgetService::updateLastTrip(const trellium::RoutePtr& route) {
  writeTogether([&] { sendLastTrip(route); });
}

// A null route tells the providers that there is no last trip. Without `speedGraph` the curve is
// made here from the route's own points, so a list entry, which has none, has to come with a
// graph.
void WidgetService::sendLastTrip(const trellium::RoutePtr& route,
                                 std::optional<GraphData> speedGraph) {
  std::optional<Trip> trip;
  if (route) {
    const std::filesystem::path image = previewFile(*route);
    if (!platform::files::exists(image)) {
      dependencies_.previews->copyPreviewToGroupIfNeeded(route->routeID());
    }
    trip = repository_.trip(LastTripModel{route, platform::fileURL(image), std::move(speedGraph)});
  }
  for (const auto& provider : repository_.widgetProviders()) provider->lastTrip(trip);
}

// keptSpeedGraph compares this path's URL with the stored one, so both the sending and the
// comparing side must build it here; otherwise a kept curve would look like another trip's.
std::filesystem::path WidgetService::previewFile(const trellium::Route& route) const {
  return dependencies_.previews->previewFolders().sharedFolder /
         RoutePreviewsHelper::fileName(route.routeID());
}

trellium::RoutePtr WidgetService::newestRoute() const {
  const std::vector<trellium::RoutePtr>& routes = dependencies_.routesService->routes();
  // Relies on the saved list being ordered newest first.
  return routes.empty() ? nullptr : routes.front();
}

// Compares identifiers, not pointers, so another object for the same trip matches. False for a
// null route or an empty list.
bool WidgetService::isNewest(const trellium::RoutePtr& route) const {
  const trellium::RoutePtr newest = newestRoute();
  return newest && route && newest->routeID() == route->routeID();
}

void WidgetService::didUpdate(const trellium::RoutePtr&) {
  updateRecordingState();
}

void WidgetService::didChangeState() {
  updateRecordingState();
}

// The added route brings its own points, so its curve is made within this write, without a store
// read.
void WidgetService::savedRoutesDidAdd(const trellium::RoutePtr& route) {
  writeTogether([&] {
    sendRecordingState();
    sendLastTrip(route);
  });
}

void WidgetService::savedRoutesDidUpdate(const trellium::RoutePtr& route) {
  // The widgets show only the newest trip by name, so a change to an older one sends nothing.
  if (!isNewest(route)) return;
  // The list's entry has no points: its curve stays the one kept, with the list's name, which
  // the store may not hold yet.
  writeTogether([&] { sendNewestTrip(PointsMayHaveChanged::no); });
}

void WidgetService::savedRoutesDidRemove() {
  // With the newest trip gone, the next one's preview URL differs from the stored one and its
  // curve is made anew; removing an older trip leaves the kept curve in use.
  update();
}

void WidgetService::savedRoutesDidMerge() {
  writeTogether([&] {
    sendRecordingState();
    sendNewestTrip(PointsMayHaveChanged::yes);
  });
}

void WidgetService::savedRoutesDidRenderPreview(const trellium::RoutePtr& route) {
  if (!isNewest(route)) return;
  // The payload's URL is the same before and after rendering, so a write would find no difference
  // and bring no reload; it is asked for directly.
  for (const auto& provider : repository_.widgetProviders()) provider->reload();
}

}  // namespace korvane
