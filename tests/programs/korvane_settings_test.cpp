// The settings screens end to end: the host opens the settings tab, taps the sync switch without a
// cloud account (and with one, on the test's own PostgreSQL server), answers the alerts, opens the
// orientation lock and the speedometer appearance sheet from the trip tab, with a screenshot of
// each; the test reads the output and the pictures.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/cloud/testing/postgres_test_server.hpp"
#include "platform/foundation/files.hpp"
#include "platform/graphics/image.hpp"
#include "tests/programs/korvane_child.hpp"

namespace {

using korvane::testing_support::Child;

/// The screenshot whose name holds `word`, read back.
std::shared_ptr<const platform::Image> shotNamed(const std::filesystem::path& folder,
                                                 const std::string& word) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().find(word) != std::string::npos) {
      return platform::Image::readPNG(entry.path());
    }
  }
  return nullptr;
}

/// Pixels in the app's accent (check marks, a switch that is on) in the band of rows [top,
/// bottom) of the picture, in parts of its height.
int accentPixels(const platform::Image& image, double top, double bottom) {
  int count = 0;
  for (int y = static_cast<int>(image.pixelHeight() * top);
       y < static_cast<int>(image.pixelHeight() * bottom); ++y) {
    for (int x = 0; x < image.pixelWidth(); ++x) {
      const auto c = image.pixel(x, y);
      count += c.red > 0.8 && c.green < 0.6 && c.blue < 0.5;
    }
  }
  return count;
}

class KorvaneSettingsTest : public ::testing::Test {
 protected:
  /// Runs the host on `device` with `steps` (T:KIND[:ARG] each) after agreeing on the welcome
  /// page; the screenshots go to `shots`.
  std::string run(const std::string& device, const std::string& appearance,
                  const std::vector<std::string>& steps, double runFor,
                  std::vector<std::string> arguments = {}) {
    arguments.insert(arguments.end(),
                     {"--device", device, "--appearance", appearance, "--data-dir",
                      (folder / device).string(), "--locale", "en_US", "--consent", "--screenshots",
                      shots().string(), "--step", "0:answer:Action__Accept"});
    for (const auto& step : steps) {
      arguments.push_back("--step");
      arguments.push_back(step);
    }
    arguments.push_back("--run-for");
    arguments.push_back(std::to_string(runFor));
    // libpq's OpenSSL state per thread lives until the host ends (see tests/lsan.supp).
    Child child(
        arguments, folder / "stderr.txt",
        {"LSAN_OPTIONS=suppressions=" + std::string(KORVANE_SOURCE_DIR) + "/tests/lsan.supp"});
    EXPECT_EQ(child.finish(), 0) << child.output()
                                 << platform::files::read(folder / "stderr.txt").value_or("");
    return child.output();
  }
  std::filesystem::path shots() const { return folder / "shots"; }

  platform::files::ScratchDirectory scratch{"korvane-settings"};
  const std::filesystem::path& folder = scratch.path();
};

TEST_F(KorvaneSettingsTest, TheSettingsTabItsAlertAndTheOrientationLockOnAPhone) {
  const std::string output =
      run("phone", "light",
          {"1:tab:2", "2:screenshot:settings-main", "3:tap:Settings__ICloudSync",
           "4:screenshot:settings-no-account", "5:answer:Alert__OpenSettings",
           "6:tap:Settings__OrientationLock", "7:screenshot:settings-orientation"},
          8, {"--speed", "max"});
  EXPECT_NE(output.find("answered Alert__OpenSettings"), std::string::npos) << output;
  EXPECT_NE(output.find("opened URL app-settings:"), std::string::npos) << output;
  auto main = shotNamed(shots(), "settings-main");
  auto alert = shotNamed(shots(), "settings-no-account");
  auto orientation = shotNamed(shots(), "settings-orientation");
  ASSERT_TRUE(main && alert && orientation) << output;
  // Sync off: no accent on the settings (the switch is off); the orientation screen checks
  // "Automatic", its first row, in the accent.
  EXPECT_EQ(accentPixels(*main, 0.15, 0.5), 0);
  EXPECT_GT(accentPixels(*orientation, 0.13, 0.2), 100);
  EXPECT_EQ(accentPixels(*orientation, 0.2, 0.9), 0);
}

TEST_F(KorvaneSettingsTest, TheAppearanceSheetFromTheTripScreenOnAPhoneAndATablet) {
  const std::string phone =
      run("phone", "light",
          {"1:tab:1", "2:tap:speedometer.appearance", "3:screenshot:appearance-analog",
           "4:tap:SpeedometerAppearance__SpeedometerDigital", "5:screenshot:appearance-digital"},
          6, {"--speed", "max"});
  const std::string tablet =
      run("tablet", "dark",
          {"1:tab:1", "2:tap:padTrip.appearance", "3:screenshot:pad-appearance",
           "4:tap:speedometerAppearance.close", "5:screenshot:pad-closed"},
          6, {"--speed", "max"});
  auto analog = shotNamed(shots(), "appearance-analog");
  auto digital = shotNamed(shots(), "appearance-digital");
  auto pad = shotNamed(shots(), "pad-appearance");
  ASSERT_TRUE(analog && digital && pad) << phone << tablet;
  // The analog sheet lists the scales below its switches (a check mark on the stored one
  // further down); the digital one ends after the odometer rows.
  EXPECT_GT(accentPixels(*analog, 0.5, 1), accentPixels(*digital, 0.5, 1)) << phone;
  // Closed, the trip screen shows again where the sheet was.
  auto closed = shotNamed(shots(), "pad-closed");
  ASSERT_TRUE(closed) << tablet;
  const auto sheetTitle = [](const platform::Image& image) {
    return image.pixel(image.pixelWidth() / 2, image.pixelHeight() * 26 / 100);
  };
  EXPECT_NE(sheetTitle(*pad), sheetTitle(*closed)) << tablet;
}

TEST_F(KorvaneSettingsTest, TurningSyncOffWithACloudAccountAsksFirstThenReloadsTheStore) {
  std::string why;
  auto* server = platform::testing::PostgresTestServer::shared(&why);
  if (!server) GTEST_SKIP() << "No PostgreSQL: " << why;
  const std::string connection = server->createAccount("settings").connectionString;
  const std::string output =
      run("phone", "dark",
          {"0:default:kIsICloudSyncEnabled=true", "1:tab:2", "3:screenshot:sync-on",
           "4:tap:Settings__ICloudSync", "5:screenshot:turn-off-alert", "6:answer:Action__OK",
           "9:screenshot:sync-off"},
          10, {"--cloud-database", connection});
  EXPECT_NE(output.find("answered Action__OK"), std::string::npos) << output;
  auto on = shotNamed(shots(), "sync-on");
  auto alert = shotNamed(shots(), "turn-off-alert");
  auto off = shotNamed(shots(), "sync-off");
  ASSERT_TRUE(on && alert && off) << output;
  // The switch in the accent while sync is on, and no longer once the store reloaded without.
  EXPECT_GT(accentPixels(*on, 0.15, 0.5), 200) << output;
  EXPECT_EQ(accentPixels(*off, 0.15, 0.5), 0) << output;
}

}  // namespace
