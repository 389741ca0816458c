/*
 * Compares the version text, app name and web addresses with expected values. Table rows feed
 * makeAppVersionText and replacingQuery both usable and malformed input, then the CommonConstants
 * accessors are checked on the packaged bundle. The two helpers signal failure differently: an
 * incomplete version gives an empty text, an unusable address gives nullopt.
 */
#include "app/kit/common_constants.hpp"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(AppVersionTextTest, NeedsBothTexts) {
  struct Row {
    const char* json;
    std::string text;
  };
  const Row rows[] = {
      {R"({"CFBundleShortVersionString": "2.4", "CFBundleVersion": "57"})", "2.4 (57)"},
      {R"({"CFBundleShortVersionString": "2.4"})", ""},  // no build: empty, not "2.4"
      {R"({"CFBundleVersion": "57"})", ""},
      {R"({"CFBundleShortVersionString": "2.4", "CFBundleVersion": 57})", ""},  // not a text
  };
  for (const auto& row : rows) {
    // The parse is asserted before it is dereferenced, so a row with broken JSON ends the test
    // there.
    const auto info = platform::BundleInfo::parse(row.json);
    ASSERT_TRUE(info) << row.json;
    EXPECT_EQ(makeAppVersionText(*info), row.text) << row.json;
  }
  // The packaged bundle.
  EXPECT_EQ(CommonConstants::appVersionText(), "2.4 (57)");
  EXPECT_EQ(CommonConstants::appName(), "Korvane");
}

TEST(StoreAddressesTest, TheReviewPageHasExactlyOneQueryItem) {
  struct Row {
    std::string_view url;
    std::optional<std::string> review;
  };
  const Row rows[] = {
      {"https://store.example/app/x", "https://store.example/app/x?action=write-review"},
      {"https://store.example/app/x?mt=8#top",
       "https://store.example/app/x?action=write-review"},  // the old query and fragment go
      {"store.example/app", std::nullopt},                  // no scheme
      {"https://", std::nullopt},                           // no host
      {"ht tp://a/b", std::nullopt},                        // a bad scheme
  };
  for (const auto& row : rows) {
    EXPECT_EQ(replacingQuery(row.url, "action", "write-review"), row.review) << row.url;
  }
  // Plain appending matches only while appStoreURL has no query or fragment, since replacingQuery
  // drops both.
  EXPECT_EQ(CommonConstants::writeStoreReview(),
            CommonConstants::appStoreURL() + "?action=write-review");
  for (const auto* url : {&CommonConstants::privacyPolicyURL(), &CommonConstants::termsOfUseURL(),
                          &CommonConstants::developerPageURL()}) {
    // With a start position of 0, rfind can match only at the beginning, which makes this a prefix
    // test.
    EXPECT_EQ(url->rfind("https://", 0), 0u);
  }
}

}  // namespace
}  // namespace korvane
