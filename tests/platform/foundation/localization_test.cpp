#include "platform/foundation/localization.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/foundation/format_text.hpp"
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

  // Why the table file is refused; a test failure when it loads.
  static std::string refusal(const fs::path& file) {
    const auto table = LocalizationTable::load(file);
    if (table.ok()) {
      ADD_FAILURE() << file << " loaded";
      return {};
    }
    return table.error();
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
    const std::string error = refusal(write("bad.json", row.text));
    EXPECT_NE(error.find("bad.json"), std::string::npos) << row.why << ": " << error;
  }
  const std::string error = refusal(folder / "absent.json");
  EXPECT_NE(error.find("absent.json"), std::string::npos) << error;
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

TEST(LocalizationMainTest, MissingMainTableIsAPackagingErrorThatStopsTheProgram) {
  // The table is read once per process, so the check runs in a freshly started copy of the test
  // program whose resources folder does not exist. That copy runs this test from its start and
  // dies, so it makes nothing that would need removing.
  const std::string previousStyle = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const fs::path absent = fs::temp_directory_path() / "korvane-localization-no-resources";
  ASSERT_FALSE(fs::exists(absent));
  const testing_support::ScopedEnvironmentVariable resources("KORVANE_RESOURCES", absent.string());
  EXPECT_DEATH(LocalizationTable::main(), "localisation table.*localizable.json");
  GTEST_FLAG_SET(death_test_style, previousStyle);
}

// A key may hold plural forms; the locale's rules pick one ("other" stands in for a missing one).
TEST_F(LocalizationTest, PluralFormsByTheLocalesRules) {
  const auto table = LocalizationTable::load(
      write("plural.json", R"({"Month": {"one": "%d month", "other": "%d months"},
                               "Few": {"one": "%d rok", "few": "%d roky", "other": "%d let"},
                               "Plain": "text"})"));
  ASSERT_TRUE(table);
  struct Case {
    const char* key;
    long long count;
    const char* locale;
    const char* expected;
  };
  for (const Case& c :
       {Case{"Month", 1, "en_US", "%d month"}, Case{"Month", 6, "en_US", "%d months"},
        Case{"Month", 0, "en_US", "%d months"}, Case{"Few", 3, "cs_CZ", "%d roky"},
        Case{"Few", 5, "cs_CZ", "%d let"}, Case{"Month", 2, "ja_JP", "%d months"},
        Case{"Plain", 2, "en_US", "text"}, Case{"Missing", 1, "en_US", "Not__found"}}) {
    EXPECT_EQ(table->localizedPlural(c.key, c.count, Locale(c.locale)), c.expected)
        << c.key << " " << c.count << " " << c.locale;
  }
  EXPECT_EQ(table->localized("Month"), "%d months");
  EXPECT_TRUE(table->contains("Month"));
}

TEST_F(LocalizationTest, PluralFormsNeedOtherAndKnownCategories) {
  const struct {
    const char* text;
    const char* named;  // what the reason names
  } rows[] = {
      {R"({"K": {"one": "x"}})", "\"other\""},            // the required form missing
      {R"({"K": {"other": "x", "lots": "y"}})", "lots"},  // a category CLDR does not know
      {R"({"K": {"other": 1}})", "\"K\""},                // a form that is not a text
  };
  for (const auto& row : rows) {
    const std::string error = refusal(write("plural.json", row.text));
    EXPECT_NE(error.find(row.named), std::string::npos) << row.text << ": " << error;
  }
}

TEST(FormatTextTest, PlaceholdersFilledInOrderAndFaultsShown) {
  struct Case {
    const char* format;
    std::vector<FormatArgument> arguments;
    const char* expected;
  };
  const Case cases[] = {
      {"Last %@", {std::string("6 months")}, "Last 6 months"},
      {"%d months", {6LL}, "6 months"},
      {"%d%% of %@", {-5LL, std::string("all")}, "-5% of all"},
      {"no argument: %@", {}, "no argument: %@"},  // kept as written
      {"wrong kind: %d", {std::string("x")}, "wrong kind: %d"},
      {"other sequences: %s %", {std::string("x")}, "other sequences: %s %"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatText(c.format, c.arguments), c.expected) << c.format;
}

}  // namespace
}  // namespace platform
