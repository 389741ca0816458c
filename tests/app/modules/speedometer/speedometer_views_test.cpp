/*
 * Checks the analog and digital speedometer views by feeding them speeds in metres per second and
 * reading back needle angles, label texts, frames, constraints and glow attributes. Most tests
 * build a view, hand it the units provider of the environment they inherit and then configure or
 * update it, so the provider is in place before a number is formatted. Tables of cases often run
 * on one view, which makes their order matter: each row starts from what the row before left.
 * Expected readings are written in the chosen unit and turned into metres per second by the
 * environment.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/core/speedometer_types.hpp"
#include "app/kit/named_colors.hpp"
#include "app/modules/speedometer/analog_speedometer_view.hpp"
#include "app/modules/speedometer/digital_speedometer_view.hpp"
#include "platform/ui/renderer.hpp"
#include "tests/app/modules/active_trip/test_support.hpp"
#include "tests/app/modules/speedometer/speedometer_test_support.hpp"

namespace korvane {
namespace {

using platform::AnimationRecord;
using platform::Animator;
using platform::Color;
using platform::Rect;
using testing::degreesOf;
using testing::SpeedometerEnvironment;

// Single precision matters here: the marker test compares whole transforms with EXPECT_EQ, and an
// angle worked out in double precision would give slightly different matrix entries.
constexpr float kDegreesToRadians = 3.1415925f / 180;

platform::AffineTransform turnedBy(float degrees) {
  return platform::AffineTransform::rotation(degrees * kDegreesToRadians);
}

// Takes a dial to the state the tests start from: woken, given its units, then laid out, because
// the first layout pass makes the scale labels. The side of 340 puts the centre at (170, 170), and
// the top value is still the 240 the dial starts with.
std::shared_ptr<AnalogSpeedometerScaleView> makeDial(
    std::shared_ptr<const trellium::IUnitsProvider> units) {
  auto dial = XibView::make<AnalogSpeedometerScaleView>(Rect::make(0, 0, 340, 340));
  dial->awakeFromNib();
  dial->setUnitsProvider(std::move(units));
  dial->layoutIfNeeded();
  return dial;
}

// Texts come in scale order, from the zero at the lower left to the top value at the lower right.
std::vector<std::string> labelTexts(const AnalogSpeedometerScaleView& dial) {
  std::vector<std::string> texts;
  for (const auto& label : dial.scalesValuesLabels()) texts.push_back(label->text());
  return texts;
}

// The environment is a base class, so each test gets a new one with kilometres, the phone profile
// and an empty animation log.
class SpeedometerViewsTest : public ::testing::Test, public SpeedometerEnvironment {};

// On a top value of 240 the scale spans 216 degrees, so a reading maps to reading * 0.9 - 108,
// held between -108 and 108. When the needle would turn 180 degrees or more, the target angle
// itself is halved, not the distance: from -108 towards 108 it stops at 54. The next update starts
// from there, has only 54 degrees left and arrives.
TEST_F(SpeedometerViewsTest, TheNeedleFollowsTheSpeedAndHalvesLongSwings) {
  auto dial = makeDial(unitsProvider);
  EXPECT_FLOAT_EQ(dial->previousSpeedAngle(), -108) << "waking turns the needle to the bottom";
  struct Step {
    double reading;  // km/h
    float angle;
    const char* why;
  };
  // The order of the rows is part of the test, since halving depends on the angle the row before
  // left. The last rows sit on both sides of the limit: 199 gives 71.1, a turn of 179.1 from -108,
  // while 200 gives 72, a turn of exactly 180.
  const Step steps[] = {
      {0, -108, "0 is at the bottom"},
      {120, 0, "half the top value is straight up"},
      {240, 108, "the top value is at the end"},
      {480, 108, "twice the top value stays at the end"},
      {120, 0, "back to the middle"},
      {-30, -108, "a negative speed counts as 0"},
      {240, 54, "a swing of 216 degrees is halved"},
      {240, 108, "and finished by the next update"},
      {0, -54, "halved on the way down too"},
      {0, -108, "then at the bottom"},
      {199, 71.1f, "179.1 degrees is not halved"},
      {0, -108, "back to the bottom"},
      {200, 36, "180 degrees is halved: 72 becomes 36"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.why);
    // Emptied before each step so that the count below covers this one update.
    Animator::main().clearLog();
    dial->setSpeed(speedReading(step.reading));
    EXPECT_NEAR(dial->previousSpeedAngle(), step.angle, 1e-3);
    EXPECT_NEAR(degreesOf(dial->speedometerArrowImageView.lock()->transform()), step.angle, 1e-3);
    // One animation is expected even when the angle stays the same, as in the first step and when
    // 480 follows 240. The size is asserted because the next lines index the log.
    ASSERT_EQ(Animator::main().log().size(), 1u);
    EXPECT_EQ(Animator::main().log()[0].kind, AnimationRecord::Kind::beginCommit);
    EXPECT_DOUBLE_EQ(Animator::main().log()[0].duration, 0.5);
  }
}

TEST_F(SpeedometerViewsTest, MarkersShowTheirSpeedsWithoutHalvingAndHideWithoutOne) {
  auto dial = makeDial(unitsProvider);
  // An absent speed hides its marker and leaves it at the start of the scale, -108. The average of
  // 10 m/s reads 36 km/h, which lands at 36 * 0.9 - 108 = -75.6, and its image is turned by +75.6
  // to cancel that.
  dial->setMarkers(std::nullopt, 10);  // 36 km/h
  EXPECT_TRUE(dial->maxSpeedView.lock()->isHidden());
  EXPECT_FALSE(dial->averageSpeedView.lock()->isHidden());
  EXPECT_NEAR(degreesOf(dial->maxSpeedView.lock()->transform()), -108, 1e-3);
  EXPECT_NEAR(degreesOf(dial->averageSpeedView.lock()->transform()), 36 * 0.9 - 108, 1e-3);
  EXPECT_NEAR(degreesOf(dial->averageSpeedImageView.lock()->transform()), 108 - 36 * 0.9, 1e-3)
      << "the marker image turns back, so it stays upright";

  // The marker goes from -108 to 108 in one call, a turn of 216 degrees that the needle would have
  // halved. Passing no average now hides the marker shown a moment ago.
  dial->setMarkers(speedReading(240), std::nullopt);
  EXPECT_FALSE(dial->maxSpeedView.lock()->isHidden());
  EXPECT_TRUE(dial->averageSpeedView.lock()->isHidden());
  EXPECT_EQ(dial->maxSpeedView.lock()->transform(), turnedBy(108)) << "no halving for markers";
}

TEST_F(SpeedometerViewsTest, TheScaleLabelsFollowTheTopValue) {
  auto dial = XibView::make<AnalogSpeedometerScaleView>(Rect::make(0, 0, 340, 340));
  dial->awakeFromNib();
  dial->setUnitsProvider(unitsProvider);
  dial->layoutIfNeeded();
  // Thirteen labels bound twelve equal steps, so the second label reads a twelfth of the top
  // value: 20 for 240, 300 for 3600 and 2 for 24.
  ASSERT_EQ(dial->scalesValuesLabels().size(), 13u) << "made by the first layout pass";
  EXPECT_EQ(labelTexts(*dial).front(), "0");
  EXPECT_EQ(labelTexts(*dial)[1], "20");
  EXPECT_EQ(labelTexts(*dial).back(), "240");

  struct Case {
    int top;
    std::string second;
    std::string last;
  };
  for (const Case& c : {Case{3600, "300", "3600"}, Case{24, "2", "24"}}) {
    // Setting the top value is followed by an explicit relabelling, which must reuse the labels
    // already there.
    dial->maxScaleValue = c.top;
    dial->layoutScaleLabels();
    EXPECT_EQ(labelTexts(*dial)[1], c.second);
    EXPECT_EQ(labelTexts(*dial).back(), c.last);
    EXPECT_EQ(dial->scalesValuesLabels().size(), 13u) << "never made twice";
  }
  // Label 6 straight up, 0 lower left, 12 lower right; r = 170 - 0.16 * 340 = 115.6. Each is as
  // wide as the room between neighbours at the top allows (a chord of 18 degrees on 0.95 r, less
  // a 4-point gap: 30 points), never more than 40.
  const Rect up = dial->scalesValuesLabels()[6]->frame();
  // The chord is 2 * 0.95 * 115.6 * sin(9 degrees), about 34.4, and less the gap about 30.4, which
  // ends as 30. A width of 30 centred on 170 starts at 155, and the vertical centre lies 116 above
  // the middle of the dial.
  EXPECT_EQ(up, Rect::make(155, 170 - 116 - 10, 30, 20));
  const Rect first = dial->scalesValuesLabels()[0]->frame();
  const Rect last = dial->scalesValuesLabels()[12]->frame();
  EXPECT_LT(first.midX(), 170);
  EXPECT_GT(first.midY(), 170);
  EXPECT_DOUBLE_EQ(first.midX() + last.midX(), 340) << "mirror images about the centre line";
  // The needle is drawn over the labels.
  const auto& siblings = dial->speedometerArrowImageView.lock()->superview()->subviews();
  // The last subview is drawn on top, so the needle has to stay last although the labels are made
  // later, during layout.
  EXPECT_EQ(siblings.back(), dial->speedometerArrowImageView.lock());
}

// Every number of a scale is drawn at one size, the largest at which its longest number fits its
// frame: "80" reads as large as "100", on the dial of each page size (the small phone's, the
// turned phone's, the tablet's) and for every preset in every unit family. A scale whose numbers
// all fit at the full size keeps it.
TEST_F(SpeedometerViewsTest, TheNumbersOfAScaleShareTheLargestSizeThatFitsTheLongest) {
  constexpr double kTolerance = 1;  // a label's size is rounded up to whole points
  for (const double side : {200.0, 260.0, 300.0, 340.0, 390.0, 520.0}) {
    auto dial = XibView::make<AnalogSpeedometerScaleView>(Rect::make(0, 0, side, side));
    dial->awakeFromNib();
    dial->setUnitsProvider(unitsProvider);
    dial->layoutIfNeeded();
    struct Shown {
      int top;
      double size;
      double widest;  // of the numbers' texts, points
      double room;    // a label's width, points
    };
    // Collected for one dial size at a time, because the full size below is compared only among
    // scales on the same dial.
    std::vector<Shown> scales;
    for (const auto& maxima : {kScaleMaximaKm, kScaleMaximaMiles, kScaleMaximaKnots}) {
      for (const int top : maxima) {
        SCOPED_TRACE("top " + std::to_string(top) + " on a dial of " + std::to_string(side));
        dial->maxScaleValue = top;
        dial->layoutScaleLabels();
        const auto& labels = dial->scalesValuesLabels();
        // The first label's size stands for the scale, and the loop holds the other labels to it.
        const double size = labels.front()->font().pointSize();
        double widest = 0;
        for (const auto& label : labels) {
          EXPECT_DOUBLE_EQ(label->font().pointSize(), size) << label->text() << " differs";
          EXPECT_FALSE(label->adjustsFontSizeToFitWidth()) << "each label would shrink alone";
          const double width = label->intrinsicContentSize().width;
          EXPECT_LE(width, label->bounds().width() + kTolerance) << label->text() << " is cut";
          widest = std::max(widest, width);
        }
        scales.push_back({top, size, widest, labels.front()->bounds().width()});
      }
    }
    // The full size is the largest any scale takes; a smaller one leaves its longest number no
    // room to spare.
    double full = 0;
    for (const Shown& shown : scales) full = std::max(full, shown.size);
    for (const Shown& shown : scales) {
      if (shown.size < full) {
        // With labels 30 points wide, for instance, a reduced scale must have a number wider than
        // 28.5 points.
        EXPECT_GT(shown.widest, 0.95 * shown.room)
            << "top " << shown.top << " on a dial of " << side << " is smaller than it need be";
      }
    }
  }
}

// The limit is the power of ten above the top value, and the label stops one tenth short of it:
// 240 gives 1000 and so 999.9, 3600 gives 10000 and so 9,999.9. Below the limit digits are cut,
// not rounded: 80.26 reads 80.2, and 99.96 reads 99.9 where rounding would give 100.0.
TEST_F(SpeedometerViewsTest, TheAnalogSpeedLabelStopsBelowThePowerOfTenAboveTheTopValue) {
  auto view = AnalogSpeedometerView::create(Rect::make(0, 0, 390, 480), idiom());
  view->setUnitsProvider(unitsProvider);
  struct Case {
    int top;
    double reading;
    const char* text;
  };
  const Case cases[] = {
      {240, 1234.5, "999.9"}, {360, 80.26, "80.2"}, {24, 99.96, "99.9"},
      {24, 100, "99.9"},      {24, 5, "5.0"},       {3600, 12000, "9,999.9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reading);
    view->setSpeedText(c.top, speedReading(c.reading));
    EXPECT_EQ(view->speedLabel.lock()->text(), c.text);
  }
  EXPECT_EQ(AnalogSpeedometerView::speedLabelLimit(9), 10);
  EXPECT_EQ(AnalogSpeedometerView::speedLabelLimit(99), 100);
  EXPECT_EQ(AnalogSpeedometerView::speedLabelLimit(1200), 10000);
}

TEST_F(SpeedometerViewsTest, ConfiguringMovesTheDialOnlyWhenBothExtrasAreHidden) {
  auto view = AnalogSpeedometerView::create(Rect::make(0, 0, 390, 480), idiom());
  view->setUnitsProvider(unitsProvider);
  struct Case {
    bool speed;
    bool odometer;
    double centre;
  };
  // One view runs through all the cases, so the second also proves that a moved dial returns to 0.
  // The bottom constraint changes by twice the centre's shift.
  for (const Case& c :
       {Case{false, false, 20}, Case{true, false, 0}, Case{false, true, 0}, Case{true, true, 0}}) {
    view->configure({.maxScaleValue = 360,
                     .unitText = "km/h",
                     .showsSpeed = c.speed,
                     .showsOdometer = c.odometer});
    EXPECT_DOUBLE_EQ(view->scaleCenterConstraint->constant(), c.centre);
    EXPECT_DOUBLE_EQ(view->scaleBottomConstraint->constant(), c.centre * 2);
    EXPECT_EQ(view->speedView.lock()->isHidden(), !c.speed);
    EXPECT_EQ(view->odometerView.lock()->isHidden(), !c.odometer);
  }
  // Configuring also reaches the dial inside: its top value, its unit text and its labels, which
  // are renumbered without a layout call from the test.
  EXPECT_EQ(view->scaleView.lock()->maxScaleValue, 360);
  EXPECT_EQ(view->scaleView.lock()->scalesValuesLabels().back()->text(), "360");
  EXPECT_EQ(view->scaleView.lock()->speedUnitsLabel.lock()->text(), "km/h");
  EXPECT_DOUBLE_EQ(AnalogSpeedometerView::dialOffset(true), 40);
  EXPECT_DOUBLE_EQ(AnalogSpeedometerView::dialOffset(false), 20);
}

// A process may run one application after another (every test does): the dial follows the
// device of the one running now, whatever ran before it.
TEST(AnalogSpeedometerDeviceTest, TheHiddenExtrasMoveTheDialByTheRunningDevice) {
  struct Case {
    platform::DeviceProfile profile;
    double centre;
  };
  // Going from tablet to phone and back shows that an offset kept from an earlier device would be
  // noticed in either direction.
  const Case cases[] = {{platform::DeviceProfile::tablet(), 40},
                        {platform::DeviceProfile::phone(), 20},
                        {platform::DeviceProfile::tablet(), 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.centre);
    // Made inside the loop so that each device's environment is gone before the next begins; the
    // shared fixture would keep a phone environment for the whole test.
    SpeedometerEnvironment environment(c.profile);
    auto view = AnalogSpeedometerView::create(Rect::make(0, 0, 390, 480), environment.idiom());
    view->setUnitsProvider(environment.unitsProvider);
    // Leaving out both flags hides the speed and the odometer, which is the one case where the
    // dial moves.
    view->configure({.maxScaleValue = 360, .unitText = "km/h"});
    EXPECT_DOUBLE_EQ(view->scaleCenterConstraint->constant(), c.centre);
    EXPECT_DOUBLE_EQ(view->scaleBottomConstraint->constant(), c.centre * 2);
  }
}

TEST_F(SpeedometerViewsTest, TheDigitalNumberGlowsAndDimsItsTenths) {
  auto view = DigitalSpeedometerView::create(Rect::make(0, 0, 390, 420), idiom());
  view->setUnitsProvider(unitsProvider);
  const auto label = view->speedValueLabel.lock();
  const Color text = std::get<Color>(label->textColor());

  view->configure({.unitText = "km/h", .showsOdometer = true});
  // Without the decimal point the fraction is cut, so 0.9 reads 0 and not 1.
  const auto whole = view->speedText(speedReading(0.9));
  EXPECT_EQ(whole.string(), "0");
  EXPECT_EQ(whole.attributes(0).shadow, (platform::Shadow{text, {0, 0}, 2}));

  view->configure({.unitText = "km/h", .showsDecimalPoint = true, .showsOdometer = true});
  const auto tenths = view->speedText(speedReading(59.97));
  // Asserted because the checks below index single characters: 0 and 1 are the whole digits, 2 is
  // the point and 3 the tenth. The point is dimmed together with the tenth, and the glow takes the
  // colour of the character it surrounds.
  ASSERT_EQ(tenths.string(), "59.9");
  const Color dark = color(NamedColor::kvDarkGray).light;  // a view outside a window reads light
  EXPECT_EQ(tenths.attributes(1).foregroundColor, platform::Paint(text));
  for (std::size_t i : {2u, 3u}) {
    EXPECT_EQ(tenths.attributes(i).foregroundColor, platform::Paint(dark)) << i;
    EXPECT_EQ(tenths.attributes(i).shadow, (platform::Shadow{dark, {0, 0}, 2})) << i;
  }
  EXPECT_EQ(tenths.attributes(0).font, label->font());
  EXPECT_EQ(view->speedUnitLabel.lock()->attributedText().string(), "km/h");
  EXPECT_DOUBLE_EQ(view->speedUnitLabel.lock()->attributedText().attributes(0).shadow->blurRadius,
                   1.5);
}

// The readouts format only when their digits change; at and around each cut they must still
// show exactly what the formatter writes.
TEST_F(SpeedometerViewsTest, ReadoutsFollowEveryCutOfTheirDigits) {
  // The values lie just below, on and just above a change of digits. Repeated ones cover an update
  // that changes nothing, and -1 covers a negative speed. Converting to metres per second and back
  // can move a value across a cut, so the expected text comes from the formatter and not from
  // literals.
  const double readings[] = {49.9999999, 50, 50.0000001, 50.04, 50.1, 50.1, 0.0, 0.0, 2.3, -1};
  auto digital = DigitalSpeedometerView::create(Rect::make(0, 0, 390, 420), idiom());
  digital->setUnitsProvider(unitsProvider);
  auto analog = AnalogSpeedometerView::create(Rect::make(0, 0, 390, 480), idiom());
  analog->setUnitsProvider(unitsProvider);
  for (const bool decimal : {false, true}) {
    digital->configure({.unitText = "km/h", .showsDecimalPoint = decimal});
    for (const double reading : readings) {
      SCOPED_TRACE(::testing::Message() << reading << " km/h, decimal " << decimal);
      const double speed = speedReading(reading);
      digital->showSpeed(speed);
      EXPECT_DOUBLE_EQ(digital->lastSpeedValue, speed);
      EXPECT_EQ(digital->speedValueLabel.lock()->attributedText(), digital->speedText(speed));
      analog->setSpeedText(240, speed);
      EXPECT_EQ(analog->speedLabel.lock()->text(),
                unitsProvider->format(speed * unitsProvider->factors().speed, 1, "", ""));
    }
  }
  // Other units show their digits at once, whatever the speed showed before.
  digital->showSpeed(speedReading(100));
  // The same reading of 100 is now a different speed, yet must show the same digits. Then 100 /
  // 3.6 m/s, which is 100 km/h, must read 62.1 in miles per hour, so digits remembered from
  // kilometres may not be reused. Tenths show because the last pass of the loop turned them on.
  units->units = trellium::Units::miles;
  digital->showSpeed(speedReading(100));
  EXPECT_EQ(digital->speedValueLabel.lock()->attributedText().string(), "100.0");
  digital->showSpeed(100 / 3.6);
  EXPECT_EQ(digital->speedValueLabel.lock()->attributedText().string(), "62.1");
}

TEST_F(SpeedometerViewsTest, TurningTheDecimalPointOnRedrawsTheLastSpeed) {
  auto view = DigitalSpeedometerView::create(Rect::make(0, 0, 390, 420), idiom());
  view->setUnitsProvider(unitsProvider);
  // The last speed and the text are set by hand, so only configuring can account for the change
  // from 12 to 12.3: it must format the remembered speed again without waiting for a new one.
  view->lastSpeedValue = speedReading(12.34);
  view->speedValueLabel.lock()->setAttributedText(view->speedText(view->lastSpeedValue));
  EXPECT_EQ(view->speedValueLabel.lock()->attributedText().string(), "12");
  view->configure({.unitText = "km/h", .showsDecimalPoint = true});
  EXPECT_EQ(view->speedValueLabel.lock()->attributedText().string(), "12.3");
  EXPECT_TRUE(view->odometerView.lock()->isHidden());
  EXPECT_EQ(view->speedValueLabel.lock()->layer()->shadowOffset(), (platform::Size{5, -3}));
}

}  // namespace
}  // namespace korvane
