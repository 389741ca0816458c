#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "app/kit/named_colors.hpp"
#include "app/modules/export/share_trip_view_controller.hpp"
#include "platform/foundation/locale.hpp"
#include "platform/graphics/text_layout.hpp"
#include "platform/ui/renderer.hpp"
#include "platform/ui/share_destination.hpp"
#include "tests/app/modules/export/export_test_support.hpp"

namespace korvane {
namespace {

using platform::ActivityType;
using platform::Color;

bool near(const Color& a, const Color& b, double tolerance = 0.06) {
  return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
         std::abs(a.blue - b.blue) <= tolerance;
}

/// How many pixels of `image` inside `rect` (points) are near `color`.
int pixelsNear(const platform::Image& image, const platform::Rect& rect, const Color& color,
               double tolerance = 0.06) {
  const double s = image.scale();
  int found = 0;
  for (int y = static_cast<int>(rect.minY() * s); y < static_cast<int>(rect.maxY() * s); ++y) {
    for (int x = static_cast<int>(rect.minX() * s); x < static_cast<int>(rect.maxX() * s); ++x) {
      if (near(image.pixel(x, y), color, tolerance)) ++found;
    }
  }
  return found;
}

Color textColor(const platform::Label& label) {
  const auto* plain = std::get_if<Color>(&label.textColor());
  return plain ? *plain : Color::clear();
}

class ShareTripTest : public testing::ExportScreenFixture {
 protected:
  ShareTripTest() { openStore(false); }

  void open(const platform::DeviceProfile& profile, const std::string& name = "Home run") {
    install(profile);
    // Each opening saves a trip of its own.
    const auto header = saveTrip(700'000'000 + 1000 * opened++, 40, name);
    screen = ShareTripViewController::make(shareTripServices(),
                                           savedStorage->route(header->routeID(), WithPoints::yes),
                                           [this] { ++closes; });
    present(screen);
    env.runUntilIdle();
  }
  std::shared_ptr<platform::Button> share() {
    return platform::requireOutlet(screen->shareButton, "shareButton");
  }
  /// Draws the window, as the screen would be shown, and lets the map report its rendering.
  std::shared_ptr<const platform::Image> render() {
    auto shot = platform::Renderer::render(*window);
    env.runUntilIdle();
    return shot;
  }
  platform::Rect inWindow(const std::weak_ptr<platform::View>& view) {
    auto shown = view.lock();
    return shown->convert(shown->bounds(), nullptr);
  }
  template <typename V>
  platform::Rect inWindow(const std::weak_ptr<V>& view) {
    return inWindow(std::weak_ptr<platform::View>(view.lock()));
  }

  std::shared_ptr<ShareTripViewController> screen;
  int closes = 0;
  int opened = 0;
};

// Share stays off until the map has rendered in full, also for a trip without points.
TEST_F(ShareTripTest, ShareWaitsForTheMapsFullRendering) {
  for (const int points : {40, 0}) {
    SCOPED_TRACE(points);
    install(platform::DeviceProfile::phone());
    const auto header = saveTrip(700'000'000 + points, points);
    screen = ShareTripViewController::make(shareTripServices(),
                                           savedStorage->route(header->routeID(), WithPoints::yes),
                                           [this] { ++closes; });
    screen->view();  // loaded, not yet on screen: the map has drawn nothing
    env.runUntilIdle();
    EXPECT_FALSE(share()->isEnabled());
    present(screen);
    render();  // the first draw; without a tile source the map is full at once
    EXPECT_TRUE(share()->isEnabled());
  }
}

// The screen as drawn, phone and tablet, light and dark: the route line over the map, the panel's
// gradient from clear at its top to the base colour at its bottom, the icon and the values.
TEST_F(ShareTripTest, TheDrawnScreenInEachAppearance) {
  for (const auto& profile :
       {platform::DeviceProfile::phone(), platform::DeviceProfile::tablet()}) {
    for (const bool dark : {false, true}) {
      SCOPED_TRACE(std::string(profile.name) + (dark ? " dark" : " light"));
      open(profile);
      screenEnvironment->setStyle(dark ? platform::UserInterfaceStyle::dark
                                       : platform::UserInterfaceStyle::light);
      env.runUntilIdle();
      const auto shot = render();
      ASSERT_TRUE(shot);
      const platform::Rect map =
          screen->tripMapView()->convert(screen->tripMapView()->bounds(), nullptr);
      const platform::Rect panel = inWindow(screen->infoPlaceholder);
      // The route line: the slowest and fastest colours of the speed gradient appear on the map.
      int line = 0;
      for (const auto& colour : speedGradientColors()) {
        line += pixelsNear(*shot, map, colour.resolved(dark), 0.04);
      }
      EXPECT_GT(line, 50);
      // The panel's bottom row is the base colour at 0.9 over the map.
      const Color base = ShareTripViewController::gradientColors(dark).back();
      const double s = shot->scale();
      const Color bottom = shot->pixel(static_cast<int>(panel.minX() * s + 3),
                                       static_cast<int>(panel.maxY() * s) - 2);
      EXPECT_TRUE(near(bottom, base, 0.08)) << bottom.red << " " << bottom.green;
      // Its top row is the map itself (the base colour at alpha 0).
      const Color top = shot->pixel(static_cast<int>(panel.minX() * s + 3),
                                    static_cast<int>(panel.minY() * s) + 1);
      const Color above = shot->pixel(static_cast<int>(panel.minX() * s + 3),
                                      static_cast<int>(panel.minY() * s) - 3);
      EXPECT_TRUE(near(top, above, 0.04));
      // The icon is drawn, and the three values in their blue.
      EXPECT_LT(pixelsNear(*shot, inWindow(screen->appIcon), bottom, 0.04),
                static_cast<int>(inWindow(screen->appIcon).width() *
                                 inWindow(screen->appIcon).height() * s * s * 0.9));
      const Color blue = color(NamedColor::kvDarkBlue).resolved(dark);
      for (const auto* value :
           {&screen->distanceValueLabel, &screen->timeValueLabel, &screen->speedValueLabel}) {
        EXPECT_GT(pixelsNear(*shot, inWindow(*value), blue, 0.1), 5);
      }
      EXPECT_EQ(textColor(*platform::requireOutlet(screen->distanceTitleLabel, "title")),
                ShareTripViewController::titleColor(dark));
    }
  }
}

TEST_F(ShareTripTest, ThePictureIs640PixelsSquareAtEveryScale) {
  for (const auto& profile :
       {platform::DeviceProfile::phoneClassic(), platform::DeviceProfile::phone()}) {
    SCOPED_TRACE(profile.name);
    open(profile);
    render();
    const auto picture = screen->renderPicture();
    ASSERT_TRUE(picture);
    const auto decoded = platform::Image::decodePNG(picture->encodePNG());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixelWidth(), 640);
    EXPECT_EQ(decoded->pixelHeight(), 640);
    // The panel's bottom is in the picture too: the base colour at its lower edge.
    const Color base = ShareTripViewController::gradientColors(false).back();
    EXPECT_TRUE(near(decoded->pixel(10, 636), base, 0.08));
  }
}

// A drive of an hour and more keeps its seconds in the picture's value strip on every device
// and in every locale: German's "2Std40Min50Sek" shrinks to its column instead of ending in
// "2Std40Min50S…", and so do the distance and the speed beside it.
TEST_F(ShareTripTest, TheValuesOfALongDriveShowWholeOnEveryDeviceAndLocale) {
  struct LocaleGuard {
    ~LocaleGuard() { platform::Locale::setCurrentOverride(std::nullopt); }
  } restore;
  for (const auto& profile :
       {platform::DeviceProfile::phone(), platform::DeviceProfile::phoneClassic(),
        platform::DeviceProfile::tablet()}) {
    for (const char* locale : {"en_US", "de_DE", "ar_EG", "ja_JP"}) {
      platform::Locale::setCurrentOverride(locale);
      for (const double seconds : {3723.0, 9650.0}) {
        SCOPED_TRACE(std::string(profile.name) + " " + locale + " " + std::to_string(seconds));
        install(profile);
        const auto header = saveTrip(700'000'000 + 1000 * opened++, 40);
        auto trip = savedStorage->route(header->routeID(), WithPoints::yes);
        trip->timeInfo()->allTime = seconds;
        screen = ShareTripViewController::make(shareTripServices(), trip, [this] { ++closes; });
        present(screen);
        // The tablet shows the screen as a form sheet of 540 by 620 points.
        if (profile.model.isPad()) window->setFrame(platform::Rect::make(0, 0, 540, 620));
        env.runUntilIdle();
        window->layoutIfNeeded();
        for (const auto* value :
             {&screen->distanceValueLabel, &screen->timeValueLabel, &screen->speedValueLabel}) {
          const auto label = platform::requireOutlet(*value, "a value label");
          const platform::Rect room = label->bounds();
          platform::TextLayout shown(label->fittedText(room.width()));
          shown.setContainerSize(platform::Size{room.width(), room.height() + 0.5});
          shown.setMaximumNumberOfLines(label->numberOfLines());
          shown.setLineBreakMode(label->lineBreakMode());
          EXPECT_FALSE(shown.isTruncated()) << label->text() << " in " << room.width() << " pt";
        }
      }
    }
  }
}

// Opened in a dark app, the screen is dark from the start, and so is the shared picture: the
// appearance comes with the window, after the screen was loaded.
TEST_F(ShareTripTest, OpenedInADarkAppThePanelAndThePictureAreDark) {
  for (const auto& profile :
       {platform::DeviceProfile::phone(), platform::DeviceProfile::tablet()}) {
    SCOPED_TRACE(profile.name);
    install(profile);
    screenEnvironment->setStyle(platform::UserInterfaceStyle::dark);
    const auto header = saveTrip(700'000'000 + 1000 * opened++, 40, "Night ride");
    screen = ShareTripViewController::make(shareTripServices(),
                                           savedStorage->route(header->routeID(), WithPoints::yes),
                                           [this] { ++closes; });
    present(screen);
    env.runUntilIdle();
    render();
    const auto picture = screen->renderPicture();
    ASSERT_TRUE(picture);
    const Color base = ShareTripViewController::gradientColors(true).back();
    const Color bottom = picture->pixel(10, picture->pixelHeight() - 4);
    EXPECT_TRUE(near(bottom, base, 0.08))
        << bottom.red << " " << bottom.green << " " << bottom.blue;
    EXPECT_EQ(textColor(*platform::requireOutlet(screen->distanceTitleLabel, "title")),
              ShareTripViewController::titleColor(true));
  }
}

TEST_F(ShareTripTest, SavingThePhotoClosesAfterOkOtherActivitiesAtOnceCancelNever) {
  open(platform::DeviceProfile::phone());
  render();
  share()->sendActions(platform::ControlEvent::touchUpInside);
  env.advance(1);
  ASSERT_TRUE(sheet());
  EXPECT_EQ(events("share_trip").size(), 1u);
  sheet()->cancel();
  env.advance(1);
  EXPECT_EQ(closes, 0);
  EXPECT_FALSE(alert());

  share()->sendActions(platform::ControlEvent::touchUpInside);
  env.advance(1);
  EXPECT_EQ(events("share_trip").size(), 2u);  // on every tap
  sheet()->complete(std::string(ActivityType::saveToCameraRoll));
  env.advance(1);
  auto shown = alert();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->title(), "Success");
  EXPECT_EQ(closes, 0);
  answer(LocalizationKey::actionOK);
  EXPECT_EQ(closes, 1);

  share()->sendActions(platform::ControlEvent::touchUpInside);
  env.advance(1);
  sheet()->complete(std::string(ActivityType::message));
  env.advance(1);
  EXPECT_EQ(closes, 2);
  EXPECT_FALSE(alert());
}

TEST_F(ShareTripTest, OnlyAChangeOfAppearanceRecolours) {
  open(platform::DeviceProfile::phone());
  auto title = platform::requireOutlet(screen->timeTitleLabel, "timeTitleLabel");
  const platform::TraitCollection light = screen->view()->traitCollection();
  title->setTextColor(Color::white());
  screen->traitCollectionDidChange(light);  // light to light
  EXPECT_EQ(textColor(*title), Color::white());
  screenEnvironment->setStyle(platform::UserInterfaceStyle::dark);
  env.runUntilIdle();
  EXPECT_EQ(textColor(*title), ShareTripViewController::titleColor(true));
  EXPECT_EQ(screen->gradient()->colors(), ShareTripViewController::gradientColors(true));
}

// A trip named "../a/b" names its picture inside the share folder; a trip deleted meanwhile is
// not shared.
TEST_F(ShareTripTest, TheSharedPictureStaysInsideTheFolderAndADeletedTripIsNotShared) {
  open(platform::DeviceProfile::phone(), "../a/b");
  render();
  share()->sendActions(platform::ControlEvent::touchUpInside);
  env.advance(1);
  // What a completed share sheet shares, the system keeps: the test keeps it as the system does.
  ASSERT_TRUE(sheet());
  platform::ShareDestination system(documents / "shared");
  ASSERT_TRUE(system.write(*sheet(), std::string(ActivityType::saveToFiles)).ok());
  ASSERT_TRUE(sheet()->complete(std::string(ActivityType::saveToFiles)));
  env.advance(1);
  const auto folder = documents / "shared" / "001-save-to-files";
  const auto written = platform::files::list(folder);
  ASSERT_EQ(written.size(), 2u);  // the picture and share.json: the text is withheld
  EXPECT_TRUE(platform::files::exists(folder / "Korvane - ..ab.png"));
  const auto picture = platform::Image::readPNG(folder / "Korvane - ..ab.png");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->pixelWidth(), 640);
  EXPECT_EQ(platform::files::list(documents / "shared").size(), 1u);

  open(platform::DeviceProfile::phone());
  render();
  routes->remove(screen->route());
  drain();
  analyticsService->clearCalls();
  share()->sendActions(platform::ControlEvent::touchUpInside);
  env.advance(1);
  EXPECT_FALSE(sheet());
  EXPECT_TRUE(events("share_trip").empty());
  EXPECT_TRUE(logger->contains(trellium::LogPriority::warning, "The share screen shared nothing"));
}

}  // namespace
}  // namespace korvane
