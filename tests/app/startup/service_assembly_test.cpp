// What the service assembly makes at launch, as the application delegate then holds it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/bridge/shared/app_group.hpp"
#include "app/services/advertisement_service.hpp"
#include "app/services/route_previews_helper.hpp"
#include "app/services/store_review_helper.hpp"
#include "app/storage/core_data_provider.hpp"
#include "app/storage/core_data_storage.hpp"
#include "platform/location/nominatim_geocoder.hpp"
#include "tests/app/startup/shell_fixture.hpp"
#include "tracking/location_point_calculator.hpp"
#include "tracking/route.hpp"

namespace shell_test {
namespace {

// Launches the real app delegate over a scratch data folder and checks which services the launch
// put in place, looking both in the injected-values container and in the services the delegate
// holds. The base fixture supplies the launch, the quit and the store provider; the helpers here
// build point-free trips and reduce fetch results to plain ids and counts that can be compared.
// Anything a launch must read, such as a stored setting, has to be in place before it, and queued
// store writes must finish before the store is read back.
class ServiceAssemblyTest : public ShellFixture {
 protected:
  /// A trip header without points, created at `start`.
  static trellium::RoutePtr header(double start) {
    return std::make_shared<trellium::Route>(std::make_shared<trellium::LocationPointCalculator>(),
                                             trellium::RouteAdditionalInfo(),
                                             std::make_shared<trellium::RouteTimeInfo>(0, 60, 0),
                                             std::vector<trellium::LocationPointPtr>{}, start);
  }
  static std::vector<std::uint64_t> ids(
      const std::optional<std::vector<trellium::RoutePtr>>& routes) {
    std::vector<std::uint64_t> result;
    // A fetch that gives no value counts as an empty list, so it fails a comparison with expected
    // ids instead of crashing. The loop keeps the temporary vector alive until it ends.
    for (const auto& route : routes.value_or(std::vector<trellium::RoutePtr>{})) {
      result.push_back(route->routeID());
    }
    return result;
  }
  std::size_t stored(const std::string& entity) {
    auto& provider = *storeProvider();
    const auto objects =
        provider.fetch(entity, std::nullopt, {}, false, *provider.viewContext(), "test");
    return objects ? objects->size() : 0;
  }
};

TEST_F(ServiceAssemblyTest, TheAssemblyMakesTheStoreReviewAndAdvertisementServices) {
  launch();
  // The cast yields null for an empty slot as well as for another class, so one check covers both.
  EXPECT_TRUE(std::dynamic_pointer_cast<korvane::StoreReviewHelper>(
      korvane::InjectedValues::storeReview.get()));
  EXPECT_TRUE(std::dynamic_pointer_cast<korvane::AdvertisementService>(
      korvane::InjectedValues::adService.get()));
}

TEST_F(ServiceAssemblyTest, TheTwoStoragesShareTheProviderAndTombstonesButNameTheirOwnEntities) {
  launchToTabs();
  const korvane::AssembledServices& s = services();
  const trellium::RoutePtr saved = header(700000000);
  const trellium::RoutePtr interrupted = header(700086400);
  s.savedStorage->saveRoute(*saved);
  s.interruptedStorage->saveRoute(*interrupted);
  s.savedStorage->addTombstones({42});
  // Saves and tombstones go through the provider's write queue; settling afterwards runs what the
  // writes hand back to the main loop.
  storeProvider()->waitUntilWritesFinished();
  settle();

  EXPECT_EQ(ids(s.savedStorage->fetchAllRoutes()), std::vector<std::uint64_t>{saved->routeID()});
  EXPECT_EQ(ids(s.interruptedStorage->fetchAllRoutes()),
            std::vector<std::uint64_t>{interrupted->routeID()});
  // One provider holds both storages' entities, and one deleted-route table serves both.
  EXPECT_EQ(stored("RouteInfo"), 1u);
  // Had both trips gone to one entity, the counts would be 2 and 0 instead of 1 and 1.
  EXPECT_EQ(stored("RouteInfoInterrupted"), 1u);
  // 42 was added through the saved storage and is read here through the other one. Naming the
  // value matters, since the equality below would also hold for two missing results.
  EXPECT_EQ(s.interruptedStorage->deletedIdentifiers(),
            std::optional<std::vector<std::uint64_t>>(std::vector<std::uint64_t>{42}));
  EXPECT_EQ(s.savedStorage->deletedIdentifiers(), s.interruptedStorage->deletedIdentifiers());
}

TEST_F(ServiceAssemblyTest, ThePreviewFoldersAreMadeOnTheFirstLaunchAndKeptAfterwards) {
  const korvane::RoutePreviewsHelper::Folders folders = korvane::RoutePreviewsHelper::folders(
      platform::Sandbox(folder), std::string(korvane::kAppGroupIdentifier));
  ASSERT_FALSE(std::filesystem::exists(folders.privateFolder));
  ASSERT_FALSE(std::filesystem::exists(folders.sharedFolder));
  launch();
  ASSERT_TRUE(std::filesystem::is_directory(folders.privateFolder));
  ASSERT_TRUE(std::filesystem::is_directory(folders.sharedFolder));

  // A later launch finds both and makes nothing: what they hold stays.
  for (const auto& made : {folders.privateFolder, folders.sharedFolder}) {
    std::ofstream(made / "86400.png") << "preview";
  }
  // Quitting drops the app and its delegate but keeps the scratch folder, so the next launch meets
  // the same files.
  quit();
  launch();
  EXPECT_TRUE(std::filesystem::exists(folders.privateFolder / "86400.png"));
  EXPECT_TRUE(std::filesystem::exists(folders.sharedFolder / "86400.png"));
}

TEST_F(ServiceAssemblyTest, StreetsComeFromTheGeocodingServerTheUserNamed) {
  // Set before the launch, which hands this same defaults object to the app's environment.
  standardDefaults()->set(std::string("http://127.0.0.1:9/"),
                          std::string(platform::kGeocoderURLKey));
  launchToTabs();
  EXPECT_TRUE(std::dynamic_pointer_cast<platform::NominatimGeocoder>(services().geocoder));
}

}  // namespace
}  // namespace shell_test
