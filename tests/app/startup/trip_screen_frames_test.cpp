/*
 * Launches the app on a replayed drive and repaints its window once for each second of test time.
 * Every frame is compared with a full paint of the same window, and the area the frame renderer
 * reports as damaged must stay small. The fixture starts the recording and adds up that area,
 * while the test moves the clock, renders and compares, once per appearance.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/core/external_action.hpp"
#include "platform/location/replay_file_source.hpp"
#include "platform/ui/frame_renderer.hpp"
#include "platform/ui/renderer.hpp"
#include "tests/app/startup/shell_fixture.hpp"
#include "tests/platform/ui/frame_comparison.hpp"
#include "tests/support/render_folder.hpp"

namespace shell_test {
namespace {

using korvane::testing::firstDifference;
using korvane::testing::fullPaint;
using platform::UserInterfaceStyle;

// The trip screen while a drive is recorded, repainted a second at a time as the needle turns
// and the odometer and the clock move, in the light and the dark appearance.
class TripScreenFramesTest : public ShellFixture,
                             public ::testing::WithParamInterface<UserInterfaceStyle> {
 protected:
  void startDrive() {
    // The replay is given the run loop of env, whose clock the test moves by hand.
    replay = platform::makeReplaySourceForFile(
        std::string(KORVANE_SOURCE_DIR) + "/resources/samples/sample_drive.gpx", env.runLoop());
    launchToTabs();
    app->setUserInterfaceStyle(GetParam());
    coordinator()->handle(korvane::ExternalAction::startRecording);
    settle();
  }
  // Overlapping rectangles count twice, so the sum is never below the area they cover; with no
  // damage it is 0.
  int damagedPixels() {
    int total = 0;
    for (const auto& rect : delegate->window()->frameRenderer().lastDamage())
      total += rect.width * rect.height;
    return total;
  }
};

TEST_P(TripScreenFramesTest, EverySecondsFrameIsTheFullPaintAndPaintsLittle) {
  startDrive();
  auto& window = *delegate->window();
  const double scale = window.screen()->scale();
  // A window of 400 by 800 points at scale 2 has 1,280,000 pixels, which limits a frame's damage
  // to under 256,000.
  const int framePixels = static_cast<int>(window.bounds().width() * scale) *
                          static_cast<int>(window.bounds().height() * scale);
  // Rendered before the loop so that what the launch changed is not charged to second 1.
  platform::Renderer::render(window);
  int framesWithDamage = 0;
  std::shared_ptr<const platform::Image> frame;
  for (int second = 1; second <= 24; ++second) {
    env.advance(1);
    env.runUntilIdle();
    frame = platform::Renderer::render(window);
    ASSERT_TRUE(frame);
    // The clock stands still between the two paints, so the drive cannot make them differ.
    const auto difference = firstDifference(*frame, *fullPaint(window, scale));
    ASSERT_FALSE(difference) << "second " << second << ": first differs at pixel (" << difference->x
                             << ", " << difference->y << ")";
    framesWithDamage += damagedPixels() > 0;
    // The needle, the odometer and the clock: far less than the screen.
    EXPECT_LT(damagedPixels(), framePixels / 5) << "second " << second;
  }
  // Up to four of the 24 frames may come without damage.
  EXPECT_GE(framesWithDamage, 20) << "the clock ticks every second";
  korvane::testing_support::RenderFolder pictures("korvane-trip-frames");
  EXPECT_TRUE(frame->writePNG(pictures.path() / (GetParam() == UserInterfaceStyle::dark
                                                     ? "trip_frame_dark.png"
                                                     : "trip_frame_light.png")));
}

INSTANTIATE_TEST_SUITE_P(Appearances, TripScreenFramesTest,
                         ::testing::Values(UserInterfaceStyle::light, UserInterfaceStyle::dark),
                         [](const auto& info) {
                           return info.param == UserInterfaceStyle::dark ? "Dark" : "Light";
                         });

}  // namespace
}  // namespace shell_test
