/*
 * Checks when a units provider that can be pinned reads the unit setting: on each call normally,
 * once for as long as a pin lives. A counting fake setting sits under the real provider, so the
 * tests change the unit midway and compare both the answers and the number of reads.
 */
#include "app/modules/active_trip/pinned_units_provider.hpp"

#include <gtest/gtest.h>

#include "platform/foundation/locale.hpp"

namespace korvane {
namespace {

using trellium::Units;

// The unit setting, counting its reads.
class CountedUnitsSetting final : public trellium::IUnitsSettings {
 public:
  Units speedUnitType() const override {
    ++reads;
    return units;
  }
  Units units = Units::km;
  mutable int reads = 0;
};

class PinnedUnitsProviderTest : public ::testing::Test {
 protected:
  std::shared_ptr<CountedUnitsSetting> setting = std::make_shared<CountedUnitsSetting>();
  PinnedUnitsProvider units{
      std::make_shared<trellium::UnitsProvider>(setting, platform::Locale("en_US"))};
};

TEST_F(PinnedUnitsProviderTest, UnpinnedEveryCallReadsTheSetting) {
  EXPECT_EQ(units.units(), Units::km);
  setting->units = Units::miles;
  EXPECT_EQ(units.units(), Units::miles);
  EXPECT_DOUBLE_EQ(units.factors().distance, trellium::unitFactors(Units::miles).distance);
  // Two units() calls and one factors() call make the three reads; the count is checked before
  // speedText() so that whatever that reads stays out of it.
  EXPECT_EQ(setting->reads, 3);
  EXPECT_EQ(units.speedText(10, 1, " "), "22.3 mph") << "texts are the wrapped provider's";
}

TEST_F(PinnedUnitsProviderTest, APinReadsOnceAndItsEndReadsAgain) {
  {
    const PinnedUnitsProvider::Pin pin(units);
    EXPECT_EQ(setting->reads, 0) << "nothing is read before it is needed";
    // The first pass reads the setting and the other six reuse that value.
    for (int number = 0; number < 7; ++number) {
      EXPECT_DOUBLE_EQ(units.factors().speed, trellium::unitFactors(Units::km).speed);
    }
    setting->units = Units::miles;
    {
      const PinnedUnitsProvider::Pin inner(units);
      EXPECT_EQ(units.units(), Units::km) << "an inner pin keeps the outer one's";
    }
    EXPECT_DOUBLE_EQ(units.factors().speed, trellium::unitFactors(Units::km).speed)
        << "the inner pin's end keeps the outer one";
    EXPECT_EQ(setting->reads, 1);
  }
  EXPECT_EQ(units.units(), Units::miles) << "the next update reads the new setting";
}

}  // namespace
}  // namespace korvane
