// What the service assembly makes at launch, as the application delegate then holds it.

#include <gtest/gtest.h>

#include <string>

#include "app/services/advertisement_service.hpp"
#include "app/services/store_review_helper.hpp"
#include "platform/location/nominatim_geocoder.hpp"
#include "tests/app/startup/shell_fixture.hpp"

namespace shell_test {
namespace {

class ServiceAssemblyTest : public ShellFixture {};

TEST_F(ServiceAssemblyTest, TheAssemblyMakesTheStoreReviewAndAdvertisementServices) {
  launch();
  EXPECT_TRUE(delegate->services().storeReview);
  EXPECT_TRUE(delegate->services().adService);
}

TEST_F(ServiceAssemblyTest, StreetsComeFromTheGeocodingServerTheUserNamed) {
  standardDefaults()->set(std::string("http://127.0.0.1:9/"),
                          std::string(platform::kGeocoderURLKey));
  launchToTabs();
  EXPECT_TRUE(std::dynamic_pointer_cast<platform::NominatimGeocoder>(services().geocoder));
}

}  // namespace
}  // namespace shell_test
