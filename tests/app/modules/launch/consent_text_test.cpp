#include <gtest/gtest.h>

#include "app/modules/launch/welcome_view_controller.hpp"
#include "platform/graphics/text_index.hpp"

namespace korvane {
namespace {

/// The linked range of a consent text, as (UTF-16 start, length); none without a link.
std::optional<std::pair<std::size_t, std::size_t>> linkRange(const platform::AttributedString& s) {
  for (const auto& run : s.runs()) {
    if (run.attributes.link) return std::make_pair(run.range.location, run.range.length);
  }
  return std::nullopt;
}

TEST(ConsentTextTest, LinksTheFirstPlainOccurrenceOfTheLinkText) {
  struct Row {
    const char* checkbox;
    const char* link;
    std::optional<std::pair<std::size_t, std::size_t>> expected;
  };
  const Row rows[] = {
      // the usual case: the link text is the appended part
      {"I agree to the", "Privacy Policy", std::make_pair(std::size_t{15}, std::size_t{14})},
      // the link words occur earlier in the checkbox text: the earlier occurrence is linked
      {"Privacy Policy: I agree to the", "Privacy Policy",
       std::make_pair(std::size_t{0}, std::size_t{14})},
      // non-ASCII text before the link counts in UTF-16 units
      {"Ich stimme für Datenschutz zu:", "Datenschutz",
       std::make_pair(std::size_t{15}, std::size_t{11})},
      // an empty link text links nothing
      {"I agree", "", std::nullopt},
  };
  for (const Row& row : rows) {
    const auto text = makeConsentText(row.checkbox, row.link, "https://example.org/privacy");
    EXPECT_EQ(text.string(), std::string(row.checkbox) + " " + row.link);
    EXPECT_EQ(linkRange(text), row.expected) << row.checkbox;
  }
}

TEST(ConsentTextTest, TheLinkCarriesThePrivacyAddress) {
  const auto text = makeConsentText("I agree to the", "Privacy Policy", "https://example.org/p");
  const auto attributes = text.attributes(20);
  ASSERT_TRUE(attributes.link);
  EXPECT_EQ(*attributes.link, "https://example.org/p");
  EXPECT_FALSE(text.attributes(0).link);
}

}  // namespace
}  // namespace korvane
