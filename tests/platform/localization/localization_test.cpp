#include "platform/localization/localization.hpp"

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

// A key may hold plural forms; the rules of the language the table is written in pick one
// ("other" stands in for a missing one), whatever locale the user runs.
TEST_F(LocalizationTest, PluralFormsByTheTablesLanguage) {
  const fs::path file = write("plural.json", R"({
      "Every": {"zero": "zero", "one": "one", "two": "two", "few": "few", "many": "many",
                "other": "other"},
      "Month": {"one": "%d month", "other": "%d months"},
      "Plain": "text"})");
  struct Case {
    const char* language;
    const char* key;
    long long count;
    const char* expected;
  };
  const Case cases[] = {
      {"en", "Every", 1, "one"},       {"en", "Every", 0, "other"},  // English: 1 alone is "one"
      {"en", "Every", 2, "other"},     {"en", "Month", 6, "%d months"},
      {"de", "Every", 1, "one"},       {"de", "Every", 2, "other"},  // German counts as English
      {"ja", "Every", 1, "other"},     {"ja", "Every", 6, "other"},  // Japanese: one form
      {"ar", "Every", 0, "zero"},      {"ar", "Every", 1, "one"},    // Arabic: all six
      {"ar", "Every", 2, "two"},       {"ar", "Every", 3, "few"},
      {"ar", "Every", 11, "many"},     {"ar", "Every", 100, "other"},
      {"ar", "Month", 2, "%d months"},  // "two" missing: "other"
      {"en", "Plain", 2, "text"},      {"en", "Missing", 1, "Not__found"},
  };
  for (const Case& c : cases) {
    const auto table = LocalizationTable::load(file, c.language);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->language(), c.language);
    EXPECT_EQ(table->localizedPlural(c.key, c.count), c.expected)
        << c.language << " " << c.key << " " << c.count;
  }
  // A table is English unless it says otherwise, as the app's are.
  const auto english = LocalizationTable::load(file);
  ASSERT_TRUE(english);
  EXPECT_EQ(english->language(), "en");
  EXPECT_EQ(english->localizedPlural("Month", 1), "%d month");
  EXPECT_EQ(english->localized("Month"), "%d months");
  EXPECT_TRUE(english->contains("Month"));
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
