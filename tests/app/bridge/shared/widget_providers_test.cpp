/*
 * Drives the two widget providers against a defaults suite in a scratch folder and checks what
 * ends up stored. The first tests fix the text step: metres and metres per second become cut,
 * localized numbers with a unit title, through caches that must not show stale text.
 * HomeScreenWidgetProvider then turns totals, tracking, pauses and trips into payloads, writes
 * changes and asks the widget center to reload the matching kinds. UIKitWidgetProvider stores
 * finished texts and calls an update block when they change.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/bridge/shared/home_screen_widget_provider.hpp"
#include "app/bridge/shared/number_text_cache.hpp"
#include "app/bridge/shared/ui_kit_widget_provider.hpp"
#include "app/bridge/shared/widget_kinds.hpp"
#include "app/bridge/shared/widget_texts.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "tests/app/bridge/shared/bridge_test_support.hpp"
#include "tests/platform/foundation/wait_on_loop.hpp"

namespace korvane {
namespace {

using bridge_test::makeUnits;
using bridge_test::RecordingWidgetCenter;
using bridge_test::ScratchSuite;
using trellium::Units;
using Key = AppGroupStorageKey;

const std::string kQuickStartKind = widgetKind(kQuickStartWidgetSuffix);
const std::string kStatisticsKind = widgetKind(kStatisticsWidgetSuffix);
const std::string kLastTripKind = widgetKind(kLastTripWidgetSuffix);

// Digits past the last one shown are dropped, not rounded: 2390 m is 2.39 km and shows 2.3, and
// 1234567 m is 1234.567 km and shows 1.234,5 where rounding would give 1.234,6.
TEST(WidgetTextsTest, NumbersAreCutTowardZeroInTheLocalesForm) {
  const auto km = makeUnits(Units::km);
  EXPECT_EQ(CachedWidgetTexts().distance(*km.provider, 2390), (ValueWithUnits{"2.3", "km"}));
  EXPECT_EQ(CachedWidgetTexts().speed(*km.provider, 7.6), (ValueWithUnits{"27", "km/h"}));  // 27.36
  const auto german = makeUnits(Units::km, "de_DE");
  EXPECT_EQ(CachedWidgetTexts().distance(*german.provider, 1234567).formatted, "1.234,5");
  EXPECT_EQ(CachedWidgetTexts().distance(*makeUnits(Units::miles).provider, 0),
            (ValueWithUnits{"0.0", "mile"}));
}

TEST(NumberTextCacheTest, TheCachedTextIsAlwaysTheFormattersText) {
  const auto km = makeUnits(Units::km);
  const auto german = makeUnits(Units::km, "de_DE");
  for (const int fractionDigits : {0, 1, 2}) {
    NumberTextCache cache(fractionDigits);
    // Small steps across many cuts, values that sit on a cut in decimal but not in binary, and
    // the odd ones, in an order that goes back and forth.
    std::vector<double> values;
    // With one fraction digit, steps 0 to 7 (up to 0.0959) all cut to 0.0 and step 8 (0.1096) is
    // the first to show 0.1, so the cache meets both repeats and changes of text.
    for (int step = 0; step < 3000; ++step) values.push_back(step * 0.0137);
    // The double for 2.3 lies slightly below 2.3, while 0.1 + 0.2 lies slightly above 0.3, so a
    // cache that works out its own cuts could differ from the formatter here. 2.3 comes again
    // right after NaN to show that NaN leaves no bad entry behind.
    for (const double odd : {2.3, 0.3, 0.7, 1.1, 4.35, 22.9999999, 1e15, 0x1p52 + 0.5, -0.5, -0.0,
                             3.0, 2.99, 0.1 + 0.2, std::numeric_limits<double>::quiet_NaN(), 2.3}) {
      values.push_back(odd);
    }
    for (const double value : values) {
      ASSERT_EQ(cache.text(*km.provider, value), km.provider->format(value, fractionDigits, "", ""))
          << value << " at " << fractionDigits;
    }
    // Another formatter (another locale) is asked again even for digits it showed already.
    const char* const germanTexts[] = {"1.234", "1.234,5", "1.234,50"};
    EXPECT_EQ(cache.text(*km.provider, 1234.5),
              km.provider->format(1234.5, fractionDigits, "", ""));
    EXPECT_EQ(cache.text(*german.provider, 1234.5), germanTexts[fractionDigits]);
  }
}

// The provider object stays the same while its setting changes, so a cache keyed on the provider
// alone would return the kilometre text. 7.6 m/s is about 17.0007 mph, which cuts to 17.
TEST(WidgetTextsTest, CachedTextsFollowTheUnitSystemChosenBetweenCalls) {
  const auto units = makeUnits(Units::km);
  CachedWidgetTexts texts;
  EXPECT_EQ(texts.distance(*units.provider, 2390), (ValueWithUnits{"2.3", "km"}));
  EXPECT_EQ(texts.speed(*units.provider, 7.6), (ValueWithUnits{"27", "km/h"}));
  units.settings->choose(Units::miles);
  EXPECT_EQ(texts.distance(*units.provider, 2390), (ValueWithUnits{"1.4", "mile"}));  // 1.485
  EXPECT_EQ(texts.speed(*units.provider, 7.6), (ValueWithUnits{"17", "mph"}));
}

TEST(WidgetTextsTest, ATextReadsTheUnitSettingOnce) {
  const auto units = makeUnits(Units::km);
  CachedWidgetTexts texts;
  texts.distance(*units.provider, 2390);  // the first text also asks for the factors and titles
  for (const double value : {2390.0, 2400.0, 2500.0, 7.6}) {
    const int before = units.settings->reads();
    texts.distance(*units.provider, value);
    texts.speed(*units.provider, value);
    EXPECT_EQ(units.settings->reads() - before, 2) << value;
  }
}

// Members are built in this order and destroyed in reverse, so the task environment and the
// scratch folder outlive the provider that uses them.
class HomeScreenWidgetProviderTest : public ::testing::Test {
 protected:
  platform::testing::TaskEnvironment env_;  // the provider's writes assert the main thread
  ScratchSuite scratch_;
  std::shared_ptr<AppGroupDefaultsStorage> storage_ = scratch_.storage();
  std::shared_ptr<RecordingWidgetCenter> center_ = std::make_shared<RecordingWidgetCenter>();
  HomeScreenWidgetProvider provider_{storage_, center_};
  bridge_test::TestUnits km_ = makeUnits(Units::km);
};

TEST_F(HomeScreenWidgetProviderTest, TotalsAreWrittenOnlyWhenTheyDifferFromWhatIsStored) {
  // A fresh install in miles: no trips read "0.0" "mile", which is what nothing stored means.
  provider_.statistics(0, *makeUnits(Units::miles).provider, 0, 0);
  EXPECT_EQ(scratch_.suite->dictionaryRepresentation().size(), 0u);
  EXPECT_TRUE(center_->kinds.empty());

  // The zeros are the same, but km differs from the default mile, so both payloads are written and
  // both kinds reloaded, quick start first.
  provider_.statistics(0, *km_.provider, 0, 0);
  EXPECT_EQ(center_->kinds, (std::vector<std::string>{kQuickStartKind, kStatisticsKind}));
  EXPECT_EQ(storage_->statistics(), (WidgetStatisticsData{0, 0, {"0.0", "km"}}));
  EXPECT_EQ(storage_->quickStartState(),
            QuickStartState::statistics(WidgetStatisticsData{0, 0, {"0.0", "km"}}));

  provider_.statistics(0, *km_.provider, 0, 0);  // unchanged
  EXPECT_EQ(center_->kinds.size(), 2u);
  EXPECT_FALSE(storage_->lastTrip());  // the totals leave the last trip alone
}

TEST_F(HomeScreenWidgetProviderTest, PausingMarksTheRunningTripOnce) {
  provider_.paused();  // nothing stored: nothing to pause
  EXPECT_TRUE(center_->kinds.empty());

  provider_.tracking(*km_.provider, 2390, 307, 7.6);
  const WidgetTrackingData running{true, 307, {"2.3", "km"}, {"27", "km/h"}};
  EXPECT_EQ(storage_->quickStartState(), QuickStartState::tracking(running));
  EXPECT_FALSE(storage_->statistics());

  // Two calls but one reload: after the first, isOn is false already. Seconds, distance and speed
  // stay as last tracked.
  provider_.paused();
  provider_.paused();
  WidgetTrackingData paused = running;
  paused.isOn = false;
  EXPECT_EQ(storage_->quickStartState(), QuickStartState::tracking(paused));
  EXPECT_EQ(center_->kinds, (std::vector<std::string>{kQuickStartKind, kQuickStartKind}));
}

// The second's new state is written without reading the suite; a repeat is checked against the
// suite, which another writer may have changed, and so is the first state of a new provider.
TEST_F(HomeScreenWidgetProviderTest, ARepeatedStateIsComparedWithTheSuite) {
  provider_.tracking(*km_.provider, 2390, 307, 7.6);
  provider_.tracking(*km_.provider, 2390, 307, 7.6);  // a repeat of what is stored
  EXPECT_EQ(center_->kinds.size(), 1u);

  const std::string written = scratch_.text(Key::kQuickStartState);
  // rawValue 2 does not decode, so the repeated state no longer matches the suite. The provider
  // has to write the same bytes again even though its own last state is unchanged.
  scratch_.setText(Key::kQuickStartState, R"({"rawValue":2,"associatedValue":{}})");
  provider_.tracking(*km_.provider, 2390, 307, 7.6);  // a repeat, but the suite changed
  EXPECT_EQ(scratch_.text(Key::kQuickStartState), written);
  EXPECT_EQ(center_->kinds.size(), 2u);

  provider_.tracking(*km_.provider, 2400, 308, 7.6);
  EXPECT_EQ(storage_->quickStartState()->trackingData()->timeSummary, 308);
  EXPECT_EQ(center_->kinds.size(), 3u);

  // A new provider has no earlier state of its own, so it compares with the suite and finds an
  // equal state; the reload count stays at 3.
  HomeScreenWidgetProvider relaunched{storage_, center_};
  relaunched.tracking(*km_.provider, 2400, 308, 7.6);  // what the suite holds already
  EXPECT_EQ(center_->kinds.size(), 3u);
}

TEST_F(HomeScreenWidgetProviderTest, NoLastTripIsWrittenAsNullOnlyOverATrip) {
  provider_.lastTrip(std::nullopt);  // absent
  scratch_.setText(Key::kLastTrip, "null");
  provider_.lastTrip(std::nullopt);  // null
  EXPECT_TRUE(center_->kinds.empty());

  const Trip trip{"Ride", "00:05:07", {"2.3", "km"}, std::nullopt, {"km/h", {{0, 0}}}};
  provider_.lastTrip(trip);
  provider_.lastTrip(trip);  // equal
  EXPECT_EQ(storage_->lastTrip(), trip);
  // Null goes over the stored trip instead of the key being removed. With the first write that
  // makes two reloads; the equal trip added none.
  provider_.lastTrip(std::nullopt);
  EXPECT_EQ(scratch_.text(Key::kLastTrip), "null");
  EXPECT_EQ(center_->kinds, (std::vector<std::string>{kLastTripKind, kLastTripKind}));

  provider_.reload();
  EXPECT_EQ(center_->kinds.back(), kLastTripKind);
  EXPECT_EQ(scratch_.text(Key::kLastTrip), "null");
}

// Bytes that do not decode count as nothing stored, so the new state is compared with the default.
// Zero rides in miles equal it and leave the bytes alone; one ride of 1000 m in km differs and
// replaces them.
TEST_F(HomeScreenWidgetProviderTest, AStoredPayloadThatDoesNotDecodeIsReplaced) {
  scratch_.setText(Key::kQuickStartState, R"({"rawValue":2,"associatedValue":{}})");
  provider_.statistics(0, *makeUnits(Units::miles).provider, 0, 0);
  // Compared with the default, the default is not written; the broken bytes stay.
  EXPECT_EQ(scratch_.text(Key::kQuickStartState), R"({"rawValue":2,"associatedValue":{}})");
  provider_.statistics(1, *km_.provider, 1000, 60);
  EXPECT_EQ(storage_->quickStartState(),
            QuickStartState::statistics(WidgetStatisticsData{1, 60, {"1.0", "km"}}));
}

class UIKitWidgetProviderTest : public ::testing::Test {
 protected:
  ScratchSuite scratch_;
  std::shared_ptr<AppGroupDefaultsStorage> storage_ = scratch_.storage();
  UIKitWidgetProvider provider_{storage_, storage_};
  bridge_test::TestUnits km_ = makeUnits(Units::km);
};

// Unlike the home screen provider, this one writes on a pause with nothing stored: a suspended
// state with empty texts. A later pause keeps the texts and changes only the state.
TEST_F(UIKitWidgetProviderTest, WritesFinishedTextsAndKeepsThemWhenPaused) {
  provider_.paused();  // nothing stored
  EXPECT_EQ(storage_->widgetData(), (WidgetData{RouteManagerState::suspended, "", ""}));

  provider_.statistics(4, *km_.provider, 12345, 3725);
  EXPECT_EQ(storage_->widgetData(),
            (WidgetData{RouteManagerState::readyToRecord, "12.3km", "01:02:05"}));
  provider_.tracking(*km_.provider, 2390, 125, 9);
  EXPECT_EQ(storage_->widgetData(), (WidgetData{RouteManagerState::recording, "2.3km", "02:05"}));
  // 3599 s is the last tracked time without an hours part; one second more switches the text to
  // 01:00:00.
  provider_.tracking(*km_.provider, 2390, 3599, 9);
  EXPECT_EQ(storage_->widgetData()->timeSummary, "59:59");
  provider_.tracking(*km_.provider, 2390, 3600, 9);
  EXPECT_EQ(storage_->widgetData()->timeSummary, "01:00:00");
  provider_.paused();
  EXPECT_EQ(storage_->widgetData(),
            (WidgetData{RouteManagerState::suspended, "2.3km", "01:00:00"}));
  provider_.reload();
  provider_.lastTrip(std::nullopt);
  EXPECT_EQ(scratch_.text(Key::kLastTrip), "");
}

TEST_F(UIKitWidgetProviderTest, TheBlockRunsAtOnceAndOncePerChangeHoweverOftenItIsSet) {
  platform::testing::TaskEnvironment environment;
  int first = 0;
  int second = 0;
  // Setting a block calls it at once, and a later block replaces the earlier one, so first stays
  // at 1 for the rest of the test.
  provider_.setUpdateNotificationBlock([&] { ++first; });
  provider_.setUpdateNotificationBlock([&] {
    ++second;
    platform::RunLoop::main().stop();
  });
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);

  provider_.tracking(*km_.provider, 100, 1, 1);
  ASSERT_TRUE(
      platform::test_support::runLoopUntil(environment.runLoop(), [&] { return second == 2; }));
  provider_.tracking(*km_.provider, 100, 1, 1);  // unchanged: no write, no call
  provider_.tracking(*km_.provider, 100, 2, 1);
  ASSERT_TRUE(
      platform::test_support::runLoopUntil(environment.runLoop(), [&] { return second == 3; }));
  // Lets surplus calls arrive before the count is checked; a call for the unchanged state would
  // push it past 3.
  environment.runUntilIdle();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 3);

  // Clearing the block ends the notifications and drops its references to first and second, which
  // go out of scope before the fixture's provider does.
  provider_.setUpdateNotificationBlock(nullptr);
  provider_.tracking(*km_.provider, 100, 3, 1);
  environment.runUntilIdle();
  EXPECT_EQ(second, 3);
  EXPECT_FALSE(provider_.updateNotificationBlock());
}

}  // namespace
}  // namespace korvane
