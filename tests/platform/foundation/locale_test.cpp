/*
 * Checks Locale and TimeZone through tables of identifiers and a few fixed instants. The tests of
 * the current locale and zone go through process-wide state: a static override and environment
 * variables. There the override is set and checked first, then cleared so that the environment can
 * decide.
 */
#include "platform/foundation/locale.hpp"

#include <gtest/gtest.h>

#include "platform/foundation/time_zone.hpp"
#include "tests/platform/foundation/scoped_environment.hpp"

namespace platform {
namespace {

TEST(LocaleTest, MetricSystemByLocale) {
  const struct {
    const char* identifier;
    bool metric;
  } rows[] = {
      {"en_US", false},  // the US system: miles
      {"en_GB", true},   // the UK's mixed system counts as metric
      {"de_DE", true},  {"ja_JP", true}, {"en_LR", false},  // Liberia uses the US system too
      {"fr_CA", true},  {"xx_YY", true},                    // unknown: root data, metric
  };
  for (const auto& row : rows) {
    // The identifier is streamed into the failure text because all rows share this one line.
    EXPECT_EQ(Locale(row.identifier).usesMetricSystem(), row.metric) << row.identifier;
  }
}

TEST(LocaleTest, IdentifierFromPosixNames) {
  const struct {
    const char* posix;
    const char* identifier;
  } rows[] = {
      {"de_DE.UTF-8", "de_DE"},              // encoding dropped
      {"sr_RS.UTF-8@latin", "sr_RS@latin"},  // modifier kept
      {"C", "en_US_POSIX"},
      {"POSIX", "en_US_POSIX"},
      {"C.UTF-8", "en_US_POSIX"},
      {"ja_JP", "ja_JP"},
  };
  for (const auto& row : rows) EXPECT_EQ(Locale(row.posix).identifier(), row.identifier);
}

TEST(LocaleTest, LanguageTagsForHTTP) {
  EXPECT_EQ(Locale("de_DE.UTF-8").languageTag(), "de-DE");
  // The POSIX variant has no plain place in a language tag, so en_US_POSIX becomes the Unicode
  // extension u-va-posix.
  EXPECT_EQ(Locale("C").languageTag(), "en-US-u-va-posix");
}

TEST(LocaleTest, CurrentPrefersTheOverrideThenTheEnvironment) {
  Locale::setCurrentOverride("en_GB");
  EXPECT_EQ(Locale::current().identifier(), "en_GB");
  // The override is static and outranks the environment, so the checks below would still see en_GB
  // if it stayed set.
  Locale::setCurrentOverride(std::nullopt);

  {
    const testing_support::ScopedEnvironmentVariable lcAll("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(Locale::current().identifier(), "de_DE");
  }
  {
    // With LC_ALL and LC_MESSAGES unset, LANG decides.
    const testing_support::ScopedEnvironmentVariable lcAll("LC_ALL", std::nullopt);
    const testing_support::ScopedEnvironmentVariable messages("LC_MESSAGES", std::nullopt);
    const testing_support::ScopedEnvironmentVariable lang("LANG", "ja_JP.UTF-8");
    EXPECT_EQ(Locale::current().identifier(), "ja_JP");
  }
}

TEST(LocaleTest, KnowsOnlyIdentifiersICUKnows) {
  for (const char* known :
       {"en_US", "de_DE", "de", "ja_JP", "es_419", "sr_RS@latin", "C", "en_US.UTF-8", "pt-BR"}) {
    EXPECT_TRUE(platform::Locale(known).isKnown()) << known;
  }
  // The rows fail in different ways: well-formed codes that name nothing (en_QQ), wrong separators
  // (a space, a slash) and a region without a language.
  for (const char* unknown : {"xx_YY", "qq", "en_QQ", "klingon", "en US", "de/DE", "_US"}) {
    EXPECT_FALSE(platform::Locale(unknown).isKnown()) << unknown;
  }
}

TEST(TimeZoneTest, OffsetsFollowDaylightSaving) {
  const TimeZone berlin("Europe/Berlin");
  EXPECT_TRUE(berlin.isKnown());
  // The instant is 10:00 UTC, so Berlin's clocks show 11:00; the summer one below is 12:00 UTC,
  // shown there as 14:00.
  EXPECT_EQ(berlin.secondsFromGMT(Date::fromUnixTime(1705312800)), 3600);  // 2024-01-15, winter
  EXPECT_EQ(berlin.secondsFromGMT(Date::fromUnixTime(1721044800)), 7200);  // 2024-07-15, summer
  EXPECT_EQ(TimeZone("UTC").secondsFromGMT(Date::fromUnixTime(1721044800)), 0);
  EXPECT_FALSE(TimeZone("Mars/Olympus_Mons").isKnown());
  EXPECT_EQ(TimeZone("Mars/Olympus_Mons").secondsFromGMT(Date{}), 0);  // treated as GMT
}

TEST(TimeZoneTest, CurrentPrefersTheOverrideThenTZ) {
  TimeZone::setCurrentOverride("Europe/Berlin");
  EXPECT_EQ(TimeZone::current().identifier(), "Europe/Berlin");
  TimeZone::setCurrentOverride(std::nullopt);

  // POSIX lets a TZ value begin with a colon; the identifier comes back without it.
  const testing_support::ScopedEnvironmentVariable tz("TZ", ":Asia/Tokyo");
  EXPECT_EQ(TimeZone::current().identifier(), "Asia/Tokyo");
}

}  // namespace
}  // namespace platform
