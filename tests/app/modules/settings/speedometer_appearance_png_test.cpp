#include <gtest/gtest.h>

#include "app/kit/selectable_cell.hpp"
#include "app/kit/title_header_view.hpp"
#include "app/modules/settings/speedometer_appearance_view_controller.hpp"
#include "app/modules/settings/switch_speedometer_cell.hpp"
#include "tests/app/modules/settings/settings_test_support.hpp"

namespace korvane {
namespace {

using platform::DeviceProfile;
using platform::UserInterfaceStyle;
using Scale = SpeedometerScaleEnum;

/// The kind cell's check box that is ticked: the kit's blue.
bool isTickedBlue(const platform::Color& c) {
  return c.blue > 0.7 && c.red < 0.4 && c.green < 0.7;
}

// The speedometer appearance sheet as drawn, phone and tablet, light and dark, kept in the build
// tree as appearance-….png: each scale preset checks its own row and changes the dial in the
// kind cell; the digital sheet has no scale section.
class SpeedometerAppearancePNGTest : public testing::SettingsScreenFixture,
                                     public ::testing::WithParamInterface<int> {
 protected:
  SpeedometerAppearancePNGTest() { settings->setSpeedUnitType(trellium::Units::km); }

  DeviceProfile profile() const {
    return GetParam() < 2 ? DeviceProfile::phone() : DeviceProfile::tablet();
  }
  UserInterfaceStyle style() const {
    return GetParam() % 2 == 0 ? UserInterfaceStyle::light : UserInterfaceStyle::dark;
  }
  std::string look() const {
    return profile().name + (style() == UserInterfaceStyle::dark ? "-dark" : "-light");
  }
  void open() {
    install(profile());
    screenEnvironment->setStyle(style());
    sheet = SpeedometerAppearanceViewController::make({settings, units, environment()},
                                                      SignalObservable::create(), [] {});
    present(sheet);
    env.runUntilIdle();
  }
  std::shared_ptr<SwitchSpeedometerCell> kindCell() {
    return std::dynamic_pointer_cast<SwitchSpeedometerCell>(sheet->tableView->cellForRow({0, 0}));
  }
  /// The pixels of the analog picture, drawn alone.
  std::vector<int> dialPicture() {
    auto image = platform::Renderer::render(*kindCell()->analogPicture, 1);
    std::vector<int> pixels;
    for (int y = 0; y < image->pixelHeight(); ++y) {
      for (int x = 0; x < image->pixelWidth(); ++x) {
        pixels.push_back(static_cast<int>(luminance(image->pixel(x, y)) * 255));
      }
    }
    return pixels;
  }

  std::shared_ptr<SpeedometerAppearanceViewController> sheet;
};

TEST_P(SpeedometerAppearancePNGTest, EachScalePresetChecksItsRowAndRedrawsTheDial) {
  settings->setSpeedometerType(SpeedometerType::analog);
  std::vector<int> previousDial;
  for (int preset = 0; preset < 9; ++preset) {
    SCOPED_TRACE(preset);
    settings->setSpeedometerScale(Scale(preset));
    open();
    render();
    if (preset == 3 || preset == 8) {
      keepShot("appearance-analog-" + std::to_string(preset) + "-" + look());
    }
    // The kind cell: the analog box ticked, both pictures drawn on their dark tiles.
    auto kind = kindCell();
    ASSERT_NE(kind, nullptr);
    EXPECT_GT(pointsIn(*kind->analogCheckboxImageView, isTickedBlue), 20);
    EXPECT_EQ(pointsIn(*kind->digitalCheckboxImageView, isTickedBlue), 0);
    for (auto* title :
         {kind->analogTitleLabel.lock().get(), kind->digitalTitleLabel.lock().get()}) {
      const auto ground = pixelIn(*kind, {2, 2});
      EXPECT_GT(pointsIn(*title,
                         [&](const platform::Color& c) {
                           return std::abs(luminance(c) - luminance(ground)) > 0.5;
                         }),
                10)
          << title->text() << " is drawn";
    }
    const auto dial = dialPicture();
    EXPECT_NE(dial, previousDial) << "the dial follows the preset";
    previousDial = dial;
    // The scale rows, scrolled into view: the check mark on the stored preset's row only.
    sheet->tableView->scrollToRow({4, 0}, platform::TableView::ScrollPosition::top, false);
    render();
    if (preset == 8) keepShot("appearance-scales-" + look());
    int checked = 0;
    for (std::size_t row = 0; row < 9; ++row) {
      auto cell = std::dynamic_pointer_cast<SelectableCell>(sheet->tableView->cellForRow({4, row}));
      if (!cell) continue;  // below the window
      const int accent = pointsIn(*cell, isAccent);
      if (static_cast<int>(row) == preset) {
        EXPECT_GT(accent, 20) << "row " << row;
        ++checked;
      } else {
        EXPECT_EQ(accent, 0) << "row " << row;
      }
    }
    if (preset < 6) {
      EXPECT_EQ(checked, 1) << "the row is on screen";  // the first six fit on every device
    }
    window.reset();
  }
}

TEST_P(SpeedometerAppearancePNGTest, TheDigitalSheetHasNoScaleSection) {
  settings->setSpeedometerType(SpeedometerType::digital);
  open();
  render();
  keepShot("appearance-digital-" + look());
  auto kind = kindCell();
  ASSERT_NE(kind, nullptr);
  EXPECT_GT(pointsIn(*kind->digitalCheckboxImageView, isTickedBlue), 20);
  EXPECT_EQ(pointsIn(*kind->analogCheckboxImageView, isTickedBlue), 0);
  // The readout's digits are drawn white on their tile.
  EXPECT_GT(
      pointsIn(*kind->digitalPicture, [](const platform::Color& c) { return luminance(c) > 0.9; }),
      100);
  ASSERT_EQ(sheet->tableView->numberOfSections(), 3u);
  for (std::size_t section = 0; section < 3; ++section) {
    EXPECT_EQ(std::dynamic_pointer_cast<TitleHeaderView>(sheet->tableView->headerView(section)),
              nullptr);
  }
  // Below the last row only the sheet's black shows.
  const platform::Rect last = sheet->tableView->rectForRow({2, 0});
  const auto below =
      pixelIn(*sheet->tableView, {last.midX(), sheet->tableView->bounds().maxY() - 4});
  EXPECT_LT(luminance(below), 0.05);
}

std::string appearanceLookName(const ::testing::TestParamInfo<int>& info) {
  static const char* const kNames[] = {"PhoneLight", "PhoneDark", "TabletLight", "TabletDark"};
  return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(Looks, SpeedometerAppearancePNGTest, ::testing::Range(0, 4),
                         appearanceLookName);

}  // namespace
}  // namespace korvane
