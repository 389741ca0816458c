#include "app/startup/dependence_assembly_launch.hpp"

#include "app/bridge/shared/app_group.hpp"
#include "app/bridge/shared/app_group_defaults_storage.hpp"
#include "app/bridge/watch_session.hpp"
#include "app/core/app_log_writer.hpp"
#include "app/services/advertisement_service.hpp"
#include "app/services/analytics_logger.hpp"
#include "app/services/location_service.hpp"
#include "app/services/map_image_generator.hpp"
#include "app/services/map_preview_renderer.hpp"
#include "app/services/route_previews_helper.hpp"
#include "app/services/route_recorder.hpp"
#include "app/services/store_review_helper.hpp"
#include "app/startup/injected_values.hpp"
#include "app/storage/app_user_settings.hpp"
#include "app/storage/cloud_kit_helper.hpp"
#include "app/storage/core_data_provider.hpp"
#include "app/storage/core_data_storage.hpp"
#include "app/storage/defaults_storage.hpp"
#include "app/storage/deleted_route_repository.hpp"
#include "app/storage/interupeted_session_migration.hpp"
#include "app/storage/point_repository.hpp"
#include "app/storage/points_count_migration.hpp"
#include "app/storage/route_repository.hpp"
#include "app/storage/saved_routes_service.hpp"
#include "app/storage/tracking_data_model.hpp"
#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/locale.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/foundation/user_activity.hpp"
#include "platform/location/nominatim_geocoder.hpp"
#include "platform/maps/named_tile_source.hpp"
#include "platform/storekit/store_review_controller.hpp"
#include "platform/ui/application.hpp"
#include "platform/ui/screen.hpp"
#include "platform/watch/null_watch_session.hpp"
#include "platform/widgets/widget_center.hpp"
#include "tracking/formatter.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {

void DependenceAssemblyLaunch::configure(platform::Application& application,
                                         const platform::LaunchOptions&) {
  if (!environment_ || !environment_->analytics || !environment_->locationManager) {
    platform::fatalError("The service assembly needs the analytics service and a location manager");
  }
  ShellEnvironment& env = *environment_;
  auto& mainLoop = platform::RunLoop::main();
  auto& notifications = application.notificationCenter();
  auto standard =
      env.standardDefaults
          ? env.standardDefaults
          : std::make_shared<platform::UserDefaults>(env.sandbox.preferences() / "standard.json");

  // 1. The log writer: file output only (console while the host is verbose).
  AppLogWriterConfig config;
  config.isDebug = false;
  config.isFileOutput = true;
  config.fileURL = logFileURL_;
  config.isConsoleOutput = env.logToConsole;
  auto logger = std::make_shared<AppLogWriter>(config);
  // 2-5. Analytics, the location service, the user settings, the units.
  auto analytics = std::make_shared<AnalyticsLogger>(defaults_, env.analytics);
  auto locationService =
      LocationService::create(logger, logger, env.locationManager, notifications, mainLoop);
  auto settings = std::make_shared<AppUserSettings>(defaults_, analytics, logger);
  auto unitsProvider = std::make_shared<trellium::UnitsProvider>(settings);
  // 6-11. The store provider, then the repositories and the two storages.
  auto cloudHelper = env.cloud ? std::make_shared<CloudKitHelper>(env.cloud, logger) : nullptr;
  auto model = TrackingDataModel::make(
      {std::make_shared<InterupetedSessionMigration>(
           logger, standard,
           [](const trellium::Route& r) { return trellium::defaultRouteTitle(r); }),
       std::make_shared<PointsCountMigration>()});
  auto provider = CoreDataProvider::create(logger, env.sandbox.documents(), model, cloudHelper,
                                           env.storeLoadingExecutor, env.storeContentsExecutor);
  // A store file damaged under the running app is noticed within the run, not at the next launch.
  provider->checkStoreFilesEvery(mainLoop, CoreDataProvider::kStoreFileCheckInterval);
  if (env.storeMirroring) {
    std::shared_ptr<trellium::ILogWriter> log = logger;
    provider->setMirroringFactory([make = env.storeMirroring, log](auto writes) {
      return make(std::move(writes),
                  [log](trellium::LogPriority priority, const std::string& line) {
                    log->write(priority, line);
                  });
    });
  }
  auto deleted = std::make_shared<DeletedRouteRepository>(provider);
  auto savedPoints = std::make_shared<PointRepository>(provider, TrackingDataModel::kRoutePoint);
  auto savedStorage = std::make_shared<CoreDataStorage>(
      provider, std::make_shared<RouteRepository>(provider, TrackingDataModel::kRouteInfo),
      savedPoints, deleted, logger);
  auto interruptedStorage = std::make_shared<CoreDataStorage>(
      provider,
      std::make_shared<RouteRepository>(provider, TrackingDataModel::kRouteInfoInterrupted),
      std::make_shared<PointRepository>(provider, TrackingDataModel::kRoutePointInterrupted),
      deleted, logger);
  // The maps' background: the tile source the user named, if any (plain fills otherwise). The
  // previews below draw on it, and the screens' environment takes it from AssembledServices.
  platform::TileServerSource::Options tileServer;
  tileServer.cachesFolder = env.sandbox.caches();
  const std::string userAgent = "Korvane/" + env.bundleShortVersion.value_or("1.0");
  const auto warn = [logger](std::string_view message) {
    logger->write(LogPriority::warning, message);
  };
  tileServer.userAgent = userAgent;
  tileServer.diagnostics = warn;
  const std::shared_ptr<platform::MapTileSource> tiles = platform::makeNamedTileSource(
      standard->string(std::string(platform::kMapTilesSourceKey)).value_or(""),
      std::move(tileServer));
  // 12. The saved-routes service with its previews helper (which makes the preview folders).
  // The pictures are map snapshots unless the shell draws its own.
  const platform::Rect screen = application.screen().bounds();
  const double screenScale = application.screen().scale();
  std::shared_ptr<MapImageGenerator> mapImages;
  std::shared_ptr<IRoutePreviewRenderer> previewRenderer = env.previewRenderer;
  if (!previewRenderer) {
    mapImages = std::make_shared<MapImageGenerator>(screenScale, tiles);
    previewRenderer = std::make_shared<MapPreviewRenderer>(mapImages);
  }
  auto previews = std::make_shared<RoutePreviewsHelper>(
      logger, previewRenderer,
      RoutePreviewsHelper::folders(env.sandbox, std::string(kAppGroupIdentifier)),
      RoutePreviewsHelper::previewSize(application.device().isPhone(), screen.size), screenScale);
  auto routesService =
      SavedRoutesService::create(savedStorage, provider, previews, analytics, logger, mainLoop);
  routesService->observeRemoteChanges(notifications);
  // 13. The recorder over the crash-recovery storage.
  // A pause is kept beside the store too, so that a full disk cannot lose it.
  auto recorder = RouteRecorder::create(
      routesService, interruptedStorage, locationService, logger, notifications, mainLoop, {},
      std::make_shared<PauseMarkFile>(env.sandbox.documents() / ".recording-pause"));
  // 14-15. The store-review helper, then the advertisement service (which does nothing).
  auto reviewController = std::make_shared<platform::StoreReviewController>();
  auto storeReview = std::make_shared<StoreReviewHelper>(defaults_, analytics, reviewController);
  auto adService = std::make_shared<AdvertisementService>();
  // 16. The watch link, over the platform's session (none: the null one, which has no watch).
  auto watchSession = WatchSession::create(
      {settings, unitsProvider, routesService, recorder, locationService, analytics, logger},
      env.watchSession ? env.watchSession : std::make_shared<platform::watch::NullWatchSession>(),
      mainLoop);

  // 17. Street names: the geocoding server the user named, if any (without one the screens show
  // coordinates).
  std::shared_ptr<platform::Geocoder> geocoder;
  const std::string geocoderURL =
      standard->string(std::string(platform::kGeocoderURLKey)).value_or("");
  if (platform::NominatimGeocoder::isServerURL(geocoderURL)) {
    geocoder = platform::NominatimGeocoder::create(
        {.serverURL = geocoderURL,
         .userAgent = userAgent,
         .acceptLanguage = platform::Locale::current().languageTag()});
  } else if (!geocoderURL.empty()) {
    warn("The geocoder URL is not an http(s) URL: " + geocoderURL);
  }

  // 18. Where a start on screen is donated (the shell's, or one file in the data folder).
  auto activityDonations =
      env.activityDonations
          ? env.activityDonations
          : std::make_shared<platform::ActivityDonations>(
                platform::ActivityDonations::fileIn(env.sandbox), mainLoop.clock());

  // 19. The widgets' side: the app group's suite (opened once) and the timeline reloads, both
  // written on one queue off the main thread, so a reload still lands after its payload.
  auto widgetWrites = env.widgetWrites
                          ? env.widgetWrites
                          : platform::CoalescingWriteQueue::background("widget writes");
  auto appGroupStorage = std::make_shared<AppGroupDefaultsStorage>(
      AppGroupDefaultsStorage::openSuite(env.sandbox, widgetWrites));
  auto widgetCenter = env.widgetCenter
                          ? env.widgetCenter
                          : std::make_shared<platform::widgets::WidgetCenter>(
                                env.sandbox.groupContainer(std::string(kAppGroupIdentifier)),
                                mainLoop.clock(), widgetWrites);

  // The container, in the order of its key table, inside the registration the application
  // delegate holds; the keys no service of the app implements are set to nothing.
  registration_ = InjectedRegistration::open();
  InjectedValues::logger.set(logger);
  InjectedValues::databaseProvider.set(provider);
  InjectedValues::settings.set(settings);
  InjectedValues::unitsProvider.set(unitsProvider);
  InjectedValues::routesService.set(routesService);
  InjectedValues::routeRecorder.set(recorder);
  InjectedValues::locationService.set(locationService);
  InjectedValues::watchSession.set(watchSession);
  InjectedValues::userConsentService.set(nullptr);
  InjectedValues::notificationsService.set(nullptr);
  InjectedValues::adService.set(adService);
  InjectedValues::analytics.set(analytics);
  InjectedValues::realtimeDatabase.set(nullptr);
  InjectedValues::storeReview.set(storeReview);
  InjectedValues::defaults.set(defaults_);

  services_ = AssembledServices{.savedStorage = savedStorage,
                                .interruptedStorage = interruptedStorage,
                                .storeReviewController = reviewController,
                                .cloudHelper = cloudHelper,
                                .previews = previews,
                                .appGroupStorage = appGroupStorage,
                                .widgetCenter = widgetCenter,
                                .widgetWrites = widgetWrites,
                                .mapImages = mapImages,
                                .tileSource = tiles,
                                .geocoder = geocoder,
                                .activityDonations = activityDonations,
                                .savedPoints = savedPoints};
}

}  // namespace korvane
