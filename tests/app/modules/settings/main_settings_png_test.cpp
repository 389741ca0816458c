#include <gtest/gtest.h>

#include <algorithm>

#include "app/kit/common_cell.hpp"
#include "app/kit/segmented_control_cell.hpp"
#include "app/modules/settings/main_settings_view_controller.hpp"
#include "platform/ui/renderer.hpp"
#include "tests/app/modules/settings/settings_test_support.hpp"

namespace korvane {
namespace {

double luminance(const platform::Color& c) {
  return 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue;
}

// The main settings as drawn, light and dark: each row's title is written in a colour that
// stands out from its cell, and each segmented row marks the segment the setting holds.
class MainSettingsPNGTest : public testing::SettingsScreenFixture {
 protected:
  void open(platform::UserInterfaceStyle style) {
    openStore(false);
    install(platform::DeviceProfile::phone());
    app->setUserInterfaceStyle(style);
    screen = MainSettingsViewController::make([](SettingsOption) {});
    present(screen, true);
    cloud->deliverAnswers();
    env.runUntilIdle();
    window->layoutIfNeeded();
    shot = platform::Renderer::render(*window);
  }
  /// The pixel at a point of `view`, in window points.
  platform::Color pixelIn(const platform::View& view, platform::Point point) const {
    const platform::Point p = view.convert(point, window.get());
    const double scale = shot->scale();
    return shot->pixel(static_cast<int>(p.x * scale), static_cast<int>(p.y * scale));
  }
  /// The strongest luminance difference from `ground` over a grid of the view's bounds.
  double contrastIn(const platform::View& view, const platform::Color& ground) const {
    const platform::Rect b = view.bounds();
    double strongest = 0;
    for (int i = 0; i < 40; ++i) {
      for (int j = 0; j < 10; ++j) {
        const auto c = pixelIn(
            view, {b.x() + b.width() * (i + 0.5) / 40, b.y() + b.height() * (j + 0.5) / 10});
        strongest = std::max(strongest, std::abs(luminance(c) - luminance(ground)));
      }
    }
    return strongest;
  }

  std::shared_ptr<MainSettingsViewController> screen;
  std::shared_ptr<const platform::Image> shot;
};

TEST_F(MainSettingsPNGTest, TitlesStandOutAndTheChosenSegmentIsMarked) {
  settings->setAverageSpeedType(SettingsAverageSpeedType::overall);
  settings->setLocationType(SettingsLocationType::coordinates);
  for (auto style : {platform::UserInterfaceStyle::light, platform::UserInterfaceStyle::dark}) {
    const bool dark = style == platform::UserInterfaceStyle::dark;
    SCOPED_TRACE(dark ? "dark" : "light");
    open(style);
    ASSERT_TRUE(shot->writePNG(documents / (dark ? "settings-dark.png" : "settings-light.png")));
    // The large title over the black table, in the bar's light grey.
    const platform::Rect bar = navigation->navigationBar()->frame();
    double brightest = 0;
    for (int y = static_cast<int>(bar.minY()); y < static_cast<int>(bar.maxY()); ++y) {
      for (int x = 0; x < static_cast<int>(bar.width() / 2); ++x) {
        brightest = std::max(brightest, luminance(pixelIn(*window, {x + 0.5, y + 0.5})));
      }
    }
    EXPECT_GT(brightest, 0.7) << "the title is drawn";
    auto& table = *screen->tableView;
    for (std::size_t row = 0; row < 5; ++row) {
      auto cell = table.cellForRow({0, row});
      ASSERT_TRUE(cell) << row;
      const auto ground = pixelIn(*cell, {2, 2});
      std::shared_ptr<platform::Label> title;
      if (auto segmented = std::dynamic_pointer_cast<SegmentedControlCell>(cell)) {
        title = segmented->titleLabel;
      } else if (auto common = std::dynamic_pointer_cast<CommonCell>(cell)) {
        title = common->titleLabel;
      }
      if (title) {
        EXPECT_GT(contrastIn(*title, ground), 0.5) << "row " << row << " title";
      }
    }
    // Average speed "Overall" and location "Coordinates": the marker sits under the chosen
    // segment, whose inner edge differs from the same spot of the other segment.
    for (auto [row, chosen] : {std::pair{1u, 1u}, std::pair{2u, 0u}}) {
      auto cell = std::dynamic_pointer_cast<SegmentedControlCell>(table.cellForRow({0, row}));
      ASSERT_TRUE(cell);
      auto& control = *cell->segmentedControl;
      const auto marker = control.selectionIndicatorView()->frame();
      EXPECT_TRUE(control.segmentFrame(chosen).contains(marker.center())) << "row " << row;
      // Just inside the marker's top edge, above the title, and the same spot of the other one.
      const double y = marker.minY() + 3;
      const auto inMarked = pixelIn(control, {marker.midX(), y});
      const auto inOther = pixelIn(control, {control.segmentFrame(1 - chosen).midX(), y});
      EXPECT_GT(std::abs(luminance(inMarked) - luminance(inOther)), 0.05) << "row " << row;
      for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_GE(control.segmentFrame(i).width(),
                  control.segmentLabels()[i]->intrinsicContentSize().width)
            << "row " << row << " segment " << i << " fits its title";
      }
    }
    provider->close();
    provider.reset();
  }
}

}  // namespace
}  // namespace korvane
