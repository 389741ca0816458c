/*
 * Drives an odometer row of six digit labels, five for whole units and one for tenths, and checks
 * its text, its colours and its animation. The view gets its units and locale from a provider;
 * digitsText() yields the digits for a distance in metres, and setDistance() puts them into the
 * labels. Rolls are counted from the global animator's log, so a test clears that log before the
 * step it measures. The last test compares rendered pixels before and after a change.
 */
#include "app/modules/speedometer/odometer_view.hpp"

#include <gtest/gtest.h>

#include <string>

#include "app/kit/named_colors.hpp"
#include "platform/ui/renderer.hpp"
#include "tests/app/modules/active_trip/test_support.hpp"
#include "tests/app/modules/speedometer/speedometer_test_support.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {
namespace {

using platform::AnimationRecord;
using platform::Animator;
using platform::Color;
using platform::Rect;

constexpr double kKilometre = 1000;

class OdometerViewTest : public ::testing::Test, public testing::SpeedometerEnvironment {
 protected:
  // std::get throws if the label holds some other kind of text colour, so the test fails rather
  // than comparing the wrong thing.
  Color colorAt(std::size_t i) const { return std::get<Color>(odometer->labels[i]->textColor()); }
  /// The transitions recorded since the log was last cleared.
  int rolls() const {
    // The count runs on until the log is cleared, so two calls without a clearLog() between them
    // include the same rolls. Each roll's duration is checked on the way.
    int count = 0;
    for (const auto& record : Animator::main().log()) {
      if (record.kind == AnimationRecord::Kind::transition && record.name == "push") {
        EXPECT_DOUBLE_EQ(record.duration, 0.3);
        ++count;
      }
    }
    return count;
  }
  // Built in a member initialiser, which runs after the base classes are constructed, so
  // unitsProvider already exists when it is handed over.
  std::shared_ptr<OdometerView> odometer = [this] {
    auto made = OdometerView::create(Rect::make(0, 0, 200, 44));
    made->setUnitsProvider(unitsProvider);
    return made;
  }();
  // Outside a window the view reads the light colours.
  const Color padding = color(NamedColor::kvDarkDarkGray).light;
  // The colour of digits that belong to the number, as opposed to padding zeros. It applies to the
  // first five labels only.
  const Color digit = color(NamedColor::kvGray).light;
};

TEST_F(OdometerViewTest, WakingShowsZerosWithDimPadding) {
  ASSERT_EQ(odometer->labels.size(), 6u);
  EXPECT_EQ(odometer->currentText(), "000000");
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(colorAt(i), padding) << i;
  EXPECT_NE(colorAt(5), padding) << "the tenths keep the nib's colour";
}

TEST_F(OdometerViewTest, OnlyChangedDigitsRoll) {
  Animator::main().clearLog();
  // 12.39 km gives 123 tenths, cut and not rounded to 124. Against the starting zeros only the
  // last three labels differ, hence three rolls.
  odometer->setDistance(12.39 * kKilometre, Animated::yes);
  EXPECT_EQ(odometer->currentText(), "000123");
  EXPECT_EQ(rolls(), 3);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(colorAt(i), padding) << i;
  for (std::size_t i = 3; i < 5; ++i) EXPECT_EQ(colorAt(i), digit) << i;

  Animator::main().clearLog();
  odometer->setDistance(12.39 * kKilometre, Animated::yes);
  EXPECT_EQ(rolls(), 0) << "the same distance changes nothing";

  odometer->setDistance(12.45 * kKilometre, Animated::yes);
  EXPECT_EQ(odometer->currentText(), "000124");
  EXPECT_EQ(rolls(), 1) << "a change in the tenths rolls the last label only";

  Animator::main().clearLog();
  // Two labels change here, 24 becoming 30, so a count of zero shows that animation was really
  // skipped.
  odometer->setDistance(13.05 * kKilometre, Animated::no);
  EXPECT_EQ(odometer->currentText(), "000130");
  EXPECT_EQ(rolls(), 0) << "without animation the texts change silently";
}

TEST_F(OdometerViewTest, DigitsArePaddedOrCutToTheRow) {
  struct Case {
    double kilometres;
    std::string text;
    // Counts the zeros added in front, not zeros that belong to the number: 100000 km has the
    // digits 1000000, whose lowest six are all zeros, yet none of them is padding.
    int padCount;
    const char* why;
  };
  const Case cases[] = {
      {0, "000000", 6, "zero: the empty digit text, all padding"},
      {1234.5, "012345", 1, "grouping and decimal separators drop out"},
      {99999.9, "999999", 0, "the largest that fits"},
      {100000, "000000", 0, "one digit too many: the lowest digits, like a counter rolling over"},
      {1234567.8, "345678", 0, "far too many: still the lowest digits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // 1234.5 km gives the digits 12345, one short of six, so one zero is added in front. 1234567.8
    // km gives eight digits and loses the first two.
    const auto digits = odometer->digitsText(c.kilometres * kKilometre);
    EXPECT_EQ(digits.text, c.text);
    EXPECT_EQ(digits.padCount, c.padCount);
  }
  odometer->setDistance(1234.5 * kKilometre, Animated::no);
  EXPECT_EQ(odometer->currentText(), "012345");
  EXPECT_EQ(colorAt(0), padding);
  // Starts at 1 because the single padding zero sits in label 0, and stops before the tenths
  // label, which has its own colour.
  for (std::size_t i = 1; i < 5; ++i) EXPECT_EQ(colorAt(i), digit) << i;
  odometer->setDistance(1234567.8 * kKilometre, Animated::yes);
  EXPECT_EQ(odometer->currentText(), "345678");
  EXPECT_EQ(colorAt(0), digit);
}

// The counter keeps the digits of whatever script the locale formats numbers with, and pads with
// that script's zero: in Egyptian Arabic, Persian, Bengali or Marathi it once never moved.
TEST_F(OdometerViewTest, DigitsOfEveryScriptCount) {
  const struct {
    const char* locale;
    double kilometres;
    std::string text;
    int padCount;
  } rows[] = {
      {"en_US", 12.39, "000123", 3},
      {"de_DE", 1234.5, "012345", 1},  // "1.234,5"
      {"ar_EG", 12.39, "\u0660\u0660\u0660\u0661\u0662\u0663", 3},
      {"ar_EG", 1234.5, "\u0660\u0661\u0662\u0663\u0664\u0665", 1},  // with its separators
      {"fa_IR", 12.39, "\u06f0\u06f0\u06f0\u06f1\u06f2\u06f3", 3},
      {"bn_BD", 12.39, "\u09e6\u09e6\u09e6\u09e7\u09e8\u09e9", 3},
      {"mr_IN", 12.39, "\u0966\u0966\u0966\u0967\u0968\u0969", 3},
      {"ar_EG", 0, "\u0660\u0660\u0660\u0660\u0660\u0660", 6},
  };
  // Several neighbouring rows repeat 12.39 km under a new locale, so replacing the provider must
  // also make the view write its digits again although the distance is unchanged.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.locale);
    odometer->setUnitsProvider(
        std::make_shared<trellium::UnitsProvider>(units, platform::Locale(row.locale)));
    const auto digits = odometer->digitsText(row.kilometres * kKilometre);
    EXPECT_EQ(digits.text, row.text);
    EXPECT_EQ(digits.padCount, row.padCount);
    odometer->setDistance(row.kilometres * kKilometre, Animated::no);
    EXPECT_EQ(odometer->currentText(), row.text);
    // Leaves out the last label, since the tenths are never dimmed or recoloured.
    for (std::size_t i = 0; i + 1 < odometer->labels.size(); ++i) {
      EXPECT_EQ(colorAt(i), static_cast<int>(i) < row.padCount ? padding : digit) << i;
    }
  }
  // Moving on in one locale rolls only the digits that changed.
  Animator::main().clearLog();
  // The loop ended at 0 km in Egyptian Arabic. Going to 0.1 and then to 0.2 changes the last digit
  // each time, which makes two rolls.
  odometer->setDistance(0.1 * kKilometre, Animated::yes);
  odometer->setDistance(0.2 * kKilometre, Animated::yes);
  EXPECT_EQ(rolls(), 2);
}

TEST_F(OdometerViewTest, MilesUseTheirOwnFactor) {
  units->units = trellium::Units::miles;
  // 12.55 miles in metres, which is cut to 12.5 and shown as 125.
  odometer->setDistance(1609.344 * 12.55, Animated::no);
  EXPECT_EQ(odometer->currentText(), "000125");
}

// The odometer formats only when the tenths change; at and around each cut it must still show
// exactly what the formatter writes.
TEST_F(OdometerViewTest, TheDigitsFollowEveryTenthAcrossItsCuts) {
  // The order matters, because the view can skip formatting only by comparing with the previous
  // step. Repeats, tiny moves across a cut and a step back down each try that comparison in a
  // different way.
  const double steps[] = {
      2299.9999999,  // just below a cut
      2300,          // 2.3 km: on the cut, where 2.3 * 10 is 22.999...
      2300.0000001,  // just above it
      2350,          // within the tenth
      2399.99,       // its end
      2400,          // the next cut
      2400.5,        // repeated: the digits stay
      2400.5,
      2499.9999999999,  // noise below a cut
      2500,
      2300,  // back down
  };
  for (const double metres : steps) {
    odometer->setDistance(metres, Animated::yes);
    // The expected text is formatted afresh from the same metres, so a digit left over from the
    // previous step would show as a difference.
    EXPECT_EQ(odometer->currentText(), odometer->digitsText(metres).text) << metres << " m";
  }
  // The same distance in other units shows their tenths at once.
  odometer->setDistance(5000, Animated::no);
  units->units = trellium::Units::miles;
  // The metres are the same as before and only the unit has changed, so comparing metres alone
  // would leave 50 tenths on show instead of 31.
  odometer->setDistance(5000, Animated::no);
  EXPECT_EQ(odometer->currentText(), "000031") << "5 km is 3.1 miles";
}

TEST_F(OdometerViewTest, AnEmptyLabelIsWritten) {
  odometer->setDistance(5.5 * kKilometre, Animated::no);
  // Label 2 holds a padding zero that is the same for 5.5 and 5.6 km. It must be refilled although
  // only the tenths moved, so the view has to look at what the label really contains.
  odometer->labels[2]->setText("");
  odometer->setDistance(5.6 * kKilometre, Animated::no);
  EXPECT_EQ(odometer->currentText(), "000056");
}

TEST_F(OdometerViewTest, RendersTheDigitsBeforeAndAfterARoll) {
  testing_support::RenderFolder folder;
  auto frame = platform::View::create(Rect::make(0, 0, 200, 44));
  frame->setBackgroundColor(Color::gray(0.2));
  frame->addSubview(odometer);
  odometer->setDistance(12.3 * kKilometre, Animated::no);
  const auto before = platform::Renderer::render(*frame, 2);
  odometer->setDistance(12.4 * kKilometre, Animated::yes);
  const auto after = platform::Renderer::render(*frame, 2);
  ASSERT_TRUE(before->writePNG(folder.path() / "odometer_before.png"));
  ASSERT_TRUE(after->writePNG(folder.path() / "odometer_after.png"));
  // Only the tenths tile changed.
  auto tile = [&](std::size_t i) {
    // Gives the label's place in the rendered frame, in points.
    return odometer->labels[i]->convert(odometer->labels[i]->bounds(), frame.get());
  };
  const Rect tenths = tile(5);
  const Rect fourth = tile(4);
  auto differs = [&](const Rect& r) {
    // Points are doubled to match the render scale of 2 used for both images.
    for (int y = static_cast<int>(r.minY() * 2); y < static_cast<int>(r.maxY() * 2); ++y) {
      for (int x = static_cast<int>(r.minX() * 2); x < static_cast<int>(r.maxX() * 2); ++x) {
        if (before->pixel(x, y) != after->pixel(x, y)) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(differs(tenths));
  // The neighbouring whole digit stays 2 from 12.3 to 12.4 km, so any changed pixel there would
  // mean that the roll spills out of its own tile.
  EXPECT_FALSE(differs(fourth));
}

}  // namespace
}  // namespace korvane
