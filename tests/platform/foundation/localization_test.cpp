#include "platform/foundation/localization.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/foundation/resources.hpp"
#include "tests/platform/foundation/scoped_environment.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class LocalizationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("korvane-localization-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  fs::path write(const std::string& name, const std::string& text) {
    const fs::path file = folder / name;
    std::ofstream(file) << text;
    return file;
  }

  fs::path folder;
};

TEST_F(LocalizationTest, LooksUpTextsAndSaysNotFoundForOthers) {
  const auto table =
      LocalizationTable::load(write("t.json", R"({"Action__OK": "OK", "Units__SpeedKm": "km/h"})"));
  ASSERT_TRUE(table);
  EXPECT_EQ(table->localized("Units__SpeedKm"), "km/h");
  EXPECT_EQ(table->localized("Units__SpeedKnots"), "Not__found");
  EXPECT_EQ(table->localized(""), "Not__found");
  EXPECT_EQ(LocalizationTable().localized("Action__OK"), "Not__found");
}

TEST_F(LocalizationTest, MalformedTablesAreRefusedWithAReason) {
  const struct {
    const char* text;
    const char* why;
  } rows[] = {
      {R"({"Action__OK": 1})", "a number where a text is due"},
      {R"(["Action__OK"])", "not an object"},
      {R"({"Action__OK": "OK")", "truncated"},
      {"{\"Action__OK\": \"\xC3\"}", "invalid UTF-8"},
  };
  for (const auto& row : rows) {
    std::string error;
    EXPECT_FALSE(LocalizationTable::load(write("bad.json", row.text), &error)) << row.why;
    EXPECT_NE(error.find("bad.json"), std::string::npos) << row.why << ": " << error;
  }
  std::string error;
  EXPECT_FALSE(LocalizationTable::load(folder / "absent.json", &error));
  EXPECT_NE(error.find("absent.json"), std::string::npos);
}

TEST_F(LocalizationTest, ResourcesDirectoryComesFromTheEnvironmentFirst) {
  {
    const testing_support::ScopedEnvironmentVariable resources("KORVANE_RESOURCES",
                                                               folder.string());
    EXPECT_EQ(resourcesDirectory(), folder);
    EXPECT_EQ(resourcePath("colors.json"), folder / "colors.json");
  }
  // Without it the source tree's resources are found from the test program's folder.
  const testing_support::ScopedEnvironmentVariable resources("KORVANE_RESOURCES", std::nullopt);
  EXPECT_TRUE(fs::exists(resourcesDirectory() / "localizable.json")) << resourcesDirectory();
}

TEST(LocalizationMainTest, MainTableIsTheShippedOne) {
  EXPECT_EQ(localizedString("Action__Cancel"), "Cancel");
  EXPECT_EQ(localizedString("Action__NoSuchKey"), "Not__found");
  EXPECT_EQ(&LocalizationTable::main(), &LocalizationTable::main());
}

TEST_F(LocalizationTest, MissingMainTableIsAPackagingErrorThatStopsTheProgram) {
  // The table is read once per process, so the check runs in a freshly started copy of the test
  // program that sees only an empty resources folder.
  const std::string previousStyle = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const testing_support::ScopedEnvironmentVariable resources("KORVANE_RESOURCES", folder.string());
  EXPECT_DEATH(LocalizationTable::main(), "localisation table.*localizable.json");
  GTEST_FLAG_SET(death_test_style, previousStyle);
}

}  // namespace
}  // namespace platform
