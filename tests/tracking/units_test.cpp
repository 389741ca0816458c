/*
 * Checks the way from SI values to display text: a raw setting selects the units, the units select
 * factors and titles, and UnitsProvider multiplies, cuts to the requested digits and appends the
 * title. Provider pairs a settings fake with the provider under test, so a test can change the
 * units afterwards and see the next call follow. Titles come from the tests' own table, except
 * where the shipped one is checked for completeness.
 */
#include "tracking/units.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/locale.hpp"
#include "platform/localization/localization.hpp"
#include "tests/tracking/unit_titles.hpp"
#include "tracking/units_provider.hpp"

namespace trellium {
namespace {

// The unit setting as the app's settings facade would hold it.
class FakeUnitsSettings final : public IUnitsSettings {
 public:
  explicit FakeUnitsSettings(Units units) : units_(units) {}
  Units speedUnitType() const override { return units_.load(); }
  void set(Units units) { units_.store(units); }

 private:
  // Atomic, so one thread may change the units while another reads them.
  std::atomic<Units> units_;
};

const platform::LocalizationTable& titles() {
  return testing::unitTitles();
}

// settings has to stay declared before provider: members are initialised in declaration order, and
// provider is built from settings.
struct Provider {
  explicit Provider(Units units, const char* locale = "en_US")
      : settings(std::make_shared<FakeUnitsSettings>(units)),
        provider(settings, platform::Locale(locale), titles()) {}
  std::shared_ptr<FakeUnitsSettings> settings;
  UnitsProvider provider;
};

TEST(UnitsTest, RawValuesOutsideZeroToThreeGiveNothing) {
  EXPECT_EQ(unitsFromRawValue(0), Units::si);
  EXPECT_EQ(unitsFromRawValue(3), Units::knots);
  EXPECT_EQ(unitsFromRawValue(4), std::nullopt);
  EXPECT_EQ(unitsFromRawValue(-1), std::nullopt);
}

TEST(UnitsTest, FactorsAreTheColumnsOfTheTable) {
  // The columns are speed, distance and elevation, each multiplied into an SI value. For km, 10
  // m/s becomes 36 and 1500 m becomes 1.5, while elevation stays in metres.
  EXPECT_EQ(unitFactors(Units::si), (UnitFactors{1, 1, 1}));
  EXPECT_EQ(unitFactors(Units::km), (UnitFactors{3.6, 0.001, 1}));
  EXPECT_EQ(unitFactors(Units::miles), (UnitFactors{2.2369363, 0.000621371192, 3.28084}));
  EXPECT_EQ(unitFactors(Units::knots), (UnitFactors{1.9438445, 0.00053995681, 3.28084}));
}

TEST(UnitsTest, MeasurementSystemNames) {
  EXPECT_EQ(measurementSystemName(Units::si), "metric");
  EXPECT_EQ(measurementSystemName(Units::km), "metric");
  EXPECT_EQ(measurementSystemName(Units::miles), "english");
  EXPECT_EQ(measurementSystemName(Units::knots), "knots");
}

TEST(UnitsTest, TheShippedTableHasEveryTitle) {
  for (const Units units : kAllUnits) {
    for (const std::string_view key :
         {speedTitleKey(units), distanceTitleKey(units), elevationTitleKey(units)}) {
      // Checks presence alone, so the shipped wording can change without breaking this test.
      EXPECT_TRUE(platform::LocalizationTable::main().contains(key)) << key;
    }
  }
}

TEST(UnitsProviderTest, TextsConvertCutAndAppendTheTitle) {
  enum class Quantity { speed, distance, elevation };
  struct Case {
    Units units;
    Quantity quantity;
    double si;  // m/s or metres
    int digits;
    const char* separator;
    std::string expected;
  };
  // Cutting happens after conversion: 1851 m times 0.00053995681 is 0.99946, which two digits show
  // as 0.99. The separator stands between number and title, and an empty one joins them.
  const Case cases[] = {
      {Units::km, Quantity::speed, 10, 1, " ", "36.0 km/h"},
      {Units::miles, Quantity::speed, 10, 1, " ", "22.3 mph"},  // 22.369363 cut, not rounded
      {Units::knots, Quantity::speed, 10, 1, " ", "19.4 kn"},   // 19.438445
      {Units::si, Quantity::speed, 10, 0, "", "10m/s"},         // factor 1
      {Units::km, Quantity::distance, 1500, 1, "", "1.5km"},
      {Units::miles, Quantity::distance, 1500, 1, "", "0.9mi"},      // 0.932 cut toward zero
      {Units::knots, Quantity::distance, 1851, 2, " ", "0.99 nmi"},  // 0.99946, not 1.00
      {Units::si, Quantity::elevation, 100, 0, " ", "100 m"},
      {Units::km, Quantity::elevation, 100, 0, " ", "100 m"},
      {Units::miles, Quantity::elevation, 100, 1, " ", "328.0 ft"},  // 328.084
      {Units::knots, Quantity::elevation, 100, 1, " ", "328.0 ft"},
      {Units::km, Quantity::distance, 1'234'560, 1, " ", "1,234.5 km"},  // grouping
  };
  for (const Case& c : cases) {
    Provider p(c.units);
    std::string text;
    switch (c.quantity) {
      case Quantity::speed:
        text = p.provider.speedText(c.si, c.digits, c.separator);
        break;
      case Quantity::distance:
        text = p.provider.distanceText(c.si, c.digits, c.separator);
        break;
      case Quantity::elevation:
        text = p.provider.elevationText(c.si, c.digits, c.separator);
        break;
    }
    EXPECT_EQ(text, c.expected) << "units " << caseName(c.units) << ", value " << c.si;
  }
}

TEST(UnitsProviderTest, FormatCutsTowardZeroInTheLocale) {
  struct Case {
    const char* locale;
    double value;
    int digits;
    std::string expected;
  };
  // Cutting toward zero differs from rounding down on negative values: -1.26 becomes -1.2, where a
  // floor would give -1.3.
  const Case cases[] = {
      {"en_US", 12.99, 0, "12"},        // never taken to the nearest value
      {"en_US", -1.26, 1, "-1.2"},      // cut toward zero on the negative side too
      {"en_US", 1234.5, 1, "1,234.5"},  // the locale's grouping separator
      {"de_DE", 1234.5, 1, "1.234,5"},  // and its decimal separator
      {"en_US", 0, 1, "0.0"},           // exactly the requested digits
  };
  for (const Case& c : cases) {
    Provider p(Units::km, c.locale);
    EXPECT_EQ(p.provider.format(c.value, c.digits, "", ""), c.expected)
        << c.locale << " " << c.value;
  }
  Provider p(Units::km);
  EXPECT_EQ(p.provider.format(5, 0, " ", "x"), "5 x");
}

TEST(UnitsProviderTest, ReadsTheSettingOnEveryCall) {
  Provider p(Units::km);
  EXPECT_EQ(p.provider.speedText(10, 0, ""), "36km/h");
  EXPECT_EQ(p.provider.factors(), unitFactors(Units::km));
  EXPECT_EQ(p.provider.speedUnitTitle(), "km/h");
  EXPECT_EQ(p.provider.distanceUnitTitle(), "km");
  // The provider is not rebuilt, so units, factors or titles remembered from the first calls would
  // show up below as the old ones.
  p.settings->set(Units::miles);
  EXPECT_EQ(p.provider.speedText(10, 0, ""), "22mph");
  EXPECT_EQ(p.provider.factors(), unitFactors(Units::miles));
  EXPECT_EQ(p.provider.units(), Units::miles);
  EXPECT_EQ(p.provider.speedUnitTitle(), "mph");
  EXPECT_EQ(p.provider.distanceUnitTitle(), "mi");
  EXPECT_EQ(p.provider.elevationText(100, 0, " "), "328 ft");
}

// The titles are taken from the table when the provider is made; a table that lives no longer
// than the constructor call must still give them.
TEST(UnitsProviderTest, TitlesOutliveATemporaryTable) {
  // The copied table is destroyed at the end of this statement, before the texts below are asked
  // for.
  const UnitsProvider provider(std::make_shared<FakeUnitsSettings>(Units::knots),
                               platform::Locale("en_US"), platform::LocalizationTable(titles()));
  EXPECT_EQ(provider.speedText(10, 1, " "), "19.4 kn");
  EXPECT_EQ(provider.distanceUnitTitle(), "nmi");
}

// The period report formats on a background queue while the screens format on the main thread.
TEST(UnitsProviderTest, FormatsFromTwoThreadsAtOnce) {
  Provider p(Units::km);
  std::atomic<int> wrong{0};
  // Each thread uses its own digit count, so a formatter whose digits were changed by one thread
  // while another was formatting would produce a wrong text. Mismatches are counted here and
  // asserted once at the end.
  auto work = [&](int digits, double value, const std::string& expected) {
    for (int i = 0; i < 2000; ++i) {
      if (p.provider.format(value, digits, "", "") != expected) ++wrong;
    }
  };
  std::thread a(work, 1, 1234.56, "1,234.5");
  std::thread b(work, 0, 98.7, "98");
  std::thread c(work, 2, -0.129, "-0.12");
  // The joins come before wrong is read and before p and work go out of scope; destroying a
  // std::thread that is still joinable ends the program.
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace trellium
