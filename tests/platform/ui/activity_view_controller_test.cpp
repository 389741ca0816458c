/*
 * Exercises the share sheet in two layers. ActivityViewControllerTest drives the controller alone:
 * items are resolved per activity, complete and cancel end the sheet, and a completion handler
 * appends a line to the shared results list. ShareSheetDrawingTest builds on that fixture, draws
 * the whole window and samples pixels, so points are turned into pixels before the image is read.
 * A sheet that is presented gets its items, subject and handler first, and in the drawing tests
 * its popover anchor too.
 */
#include "platform/ui/activity_view_controller.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/graphics_context.hpp"
#include "platform/graphics/image_context.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/renderer.hpp"
#include "platform/ui/share_sheet_view.hpp"
#include "platform/ui/tab_bar.hpp"
#include "presenting_fixture.hpp"

namespace platform {
namespace {

// A text withheld from the listed activities.
class WithheldText : public ActivityItemSource {
 public:
  WithheldText(std::string text, std::vector<std::string> withheldFrom)
      : text_(std::move(text)), withheldFrom_(std::move(withheldFrom)) {}
  ActivityValue placeholderItem() const override { return text_; }
  // A missing type is compared as an empty string, so it gets the text unless the list holds an
  // empty entry. With only saveToFiles listed, a request for mail returns the text and one for
  // saveToFiles returns nullopt, which leaves this source out of the items for that activity.
  std::optional<ActivityValue> item(const std::optional<std::string>& type) const override {
    for (const auto& w : withheldFrom_) {
      if (w == type.value_or("")) return std::nullopt;
    }
    return text_;
  }
  std::optional<LinkMetadata> linkMetadata() const override { return LinkMetadata{"Trip", {}}; }

 private:
  std::string text_;
  std::vector<std::string> withheldFrom_;
};

// Adds to the presenting fixture a ready-made sheet and the list its completion handler writes to.
// The list is a fixture member because the handler runs after makeSheet has returned.
class ActivityViewControllerTest : public PresentingFixture<> {
 protected:
  std::shared_ptr<ActivityViewController> makeSheet() {
    auto sheet = std::make_shared<ActivityViewController>(std::vector<ActivityItem>{
        ActivityValue{SharedFile{"/tmp/trip.gpx"}},
        std::make_shared<WithheldText>(
            "On a ride", std::vector<std::string>{std::string(ActivityType::saveToFiles)})});
    sheet->setValue("Korvane - Trip", "Subject");
    sheet->setExcludedActivityTypes({std::string(ActivityType::print)});
    // Each run appends one entry, such as "none cancelled" when no type is passed, so a handler
    // run twice would show up as a second entry.
    sheet->setCompletionHandler([this](const std::optional<std::string>& type, bool completed,
                                       const std::optional<std::string>&) {
      results.push_back(type.value_or("none") + (completed ? " completed" : " cancelled"));
    });
    return sheet;
  }
  std::vector<std::string> results;
};

TEST_F(ActivityViewControllerTest, RecordsWhatItWasGivenAndResolvesSourcesPerActivity) {
  standUp(DeviceProfile::phone());
  auto sheet = makeSheet();
  presenter->present(sheet, true);
  EXPECT_EQ(sheet->value("Subject"), "Korvane - Trip");
  EXPECT_EQ(sheet->itemsFor(std::string(ActivityType::mail)).size(), 2u);
  // Saving to Files gets the file without the text.
  const auto saved = sheet->itemsFor(std::string(ActivityType::saveToFiles));
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(std::get<SharedFile>(saved[0]).path, "/tmp/trip.gpx");
  EXPECT_EQ(sheet->linkMetadata()->title, "Trip");
}

TEST_F(ActivityViewControllerTest, CompletionRunsOnceAfterTheDismissal) {
  standUp(DeviceProfile::phone());
  auto sheet = makeSheet();
  presenter->present(sheet, false);
  // The refusal must leave the sheet open and the handler unrun, since the same sheet is completed
  // with mail below.
  EXPECT_FALSE(sheet->complete(std::string(ActivityType::print)));  // excluded
  EXPECT_TRUE(results.empty());
  EXPECT_TRUE(sheet->complete(std::string(ActivityType::mail)));
  EXPECT_EQ(presenter->presentedViewController(), nullptr);
  EXPECT_FALSE(sheet->cancel());  // already finished
  EXPECT_EQ(results, (std::vector<std::string>{std::string(ActivityType::mail) + " completed"}));
}

TEST_F(ActivityViewControllerTest, CancelReportsNoActivity) {
  standUp(DeviceProfile::tablet());
  auto sheet = makeSheet();
  EXPECT_EQ(sheet->modalPresentationStyle(), ModalPresentationStyle::popover);
  presenter->present(sheet, true);
  EXPECT_TRUE(sheet->cancel());
  EXPECT_EQ(results, (std::vector<std::string>{"none cancelled"}));
}

// A picture's source, as the share-a-trip screen hands one over.
class TitledPicture : public ActivityItemSource {
 public:
  explicit TitledPicture(std::shared_ptr<const Image> image) : image_(std::move(image)) {}
  ActivityValue placeholderItem() const override { return image_; }
  std::optional<ActivityValue> item(const std::optional<std::string>&) const override {
    return image_;
  }
  std::optional<LinkMetadata> linkMetadata() const override {
    return LinkMetadata{"Korvane - Night ride", image_};
  }

 private:
  std::shared_ptr<const Image> image_;
};

std::shared_ptr<const Image> solidPicture(Color color) {
  ImageContext canvas(Size{64, 64}, 2);
  // The fill covers the whole canvas, so a sample anywhere inside the picture reads this colour.
  canvas.context().fillRect(Rect::make(0, 0, 64, 64), color);
  return canvas.makeImage();
}

bool sheetColorNear(const Color& a, const Color& b, double tolerance = 0.03) {
  return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
         std::abs(a.blue - b.blue) <= tolerance;
}

/// Pixels of `image` inside `rect` (points, `s` pixels each) that differ from `background`.
int inkIn(const Image& image, double s, const Rect& rect, const Color& background) {
  int ink = 0;
  // Both ranges leave out their upper end, and the edges are cut down to whole pixels. At 3 pixels
  // per point, x from 10 to 58 points scans columns 30 to 173. The rectangle isn't clipped to the
  // image here, so callers pass one that lies inside it.
  for (int y = static_cast<int>(rect.minY() * s); y < static_cast<int>(rect.maxY() * s); ++y) {
    for (int x = static_cast<int>(rect.minX() * s); x < static_cast<int>(rect.maxX() * s); ++x) {
      if (!sheetColorNear(image.pixel(x, y), background, 0.15)) ++ink;
    }
  }
  return ink;
}

class ShareSheetDrawingTest : public ActivityViewControllerTest {
 protected:
  /// Stands `profile` up in the appearance with a tab bar at the bottom of the screen and, just
  /// above it, a button for a popover to point at.
  void standUpWithTabBar(DeviceProfile profile, bool dark) {
    // The drawing test calls this once per appearance, and only one Application can be installed
    // at a time (OneApplicationAtATime in application_test.cpp), so the previous window and app
    // are let go before standUp makes new ones. The new presenter carries over no subviews or
    // presented sheet from the round before.
    presenter = std::make_shared<ViewController>();
    window.reset();
    app.reset();
    standUp(std::move(profile));
    app->setUserInterfaceStyle(dark ? UserInterfaceStyle::dark : UserInterfaceStyle::light);
    const Rect screen = window->bounds();
    auto bar = std::make_shared<TabBar>(Rect::make(0, screen.maxY() - 83, screen.width(), 83));
    presenter->view()->addSubview(bar);
    // Centred, with its top 60 points above the bar and 44 high, which leaves a 16-point gap. On
    // the tablet's 820 x 1180 screen the bar starts at y 1097 and the button spans 1037 to 1081.
    anchor =
        std::make_shared<Button>(Rect::make(screen.midX() - 60, bar->frame().minY() - 60, 120, 44));
    presenter->view()->addSubview(anchor);
  }
  /// Shows `sheet` (anchored at the button on a tablet) and draws the window.
  std::shared_ptr<const Image> show(const std::shared_ptr<ActivityViewController>& sheet) {
    // Set before present, so the popover has its anchor when it is placed.
    sheet->popoverPresentationController().setSourceView(anchor);
    presenter->present(sheet, false);
    env.runUntilIdle();
    return Renderer::render(*window);
  }

  std::shared_ptr<Button> anchor;
};

// The sheet as drawn, phone and tablet, light and dark: the file at its head, the subject, the
// offered activities in order with the excluded one left out, each with its symbol, and a close
// button; on a tablet a popover above its anchor with the arrow on it, clear of the tab bar.
TEST_F(ShareSheetDrawingTest, TheFileItsActivitiesAndCloseAreDrawnInEachAppearance) {
  for (const auto& profile : {DeviceProfile::phone(), DeviceProfile::tablet()}) {
    for (const bool dark : {false, true}) {
      SCOPED_TRACE(std::string(profile.name) + (dark ? " dark" : " light"));
      standUpWithTabBar(profile, dark);
      auto sheet = std::make_shared<ActivityViewController>(std::vector<ActivityItem>{
          ActivityValue{SharedFile{"/tmp/trip.gpx"}}, ActivityValue{std::string("On a ride")}});
      sheet->setValue("Korvane - Trip", "Subject");
      sheet->setExcludedActivityTypes({std::string(ActivityType::message)});
      sheet->setCompletionHandler([this](const std::optional<std::string>& type, bool completed,
                                         const std::optional<std::string>&) {
        results.push_back(type.value_or("none") + (completed ? " completed" : " cancelled"));
      });
      const auto shot = show(sheet);
      ASSERT_TRUE(shot);
      auto view = std::dynamic_pointer_cast<ShareSheetView>(sheet->view());
      ASSERT_TRUE(view);
      EXPECT_EQ(view->head().title, "trip.gpx");
      EXPECT_EQ(view->head().fileExtension, "gpx");
      EXPECT_EQ(view->head().subtitle, "Korvane - Trip");
      EXPECT_EQ(sheet->offeredActivityTypes(),
                (std::vector<std::string>{std::string(ActivityType::saveToFiles),
                                          std::string(ActivityType::mail),
                                          std::string(ActivityType::copyToPasteboard)}));
      ASSERT_EQ(view->rows().size(), 3u);

      const Rect frame = view->frame();
      EXPECT_TRUE(window->bounds().contains(frame));
      // The sheet's own colour, light or dark, just inside its head.
      const double s = shot->pixelWidth() / window->bounds().width();
      // Taken 6 points in from the left edge at half height, and used below as the background that
      // ink and the arrow are compared with. The scale s is pixels per point: 1170 pixels over 390
      // points gives 3.
      const Color sheetColor = shot->pixel(static_cast<int>((frame.minX() + 6) * s),
                                           static_cast<int>((frame.midY()) * s));
      EXPECT_EQ(sheetColor.red < 0.5, dark) << sheetColor.red;
      // Each row's symbol and title are drawn on its plate.
      for (const auto& row : view->rows()) {
        const Rect inWindow = row->convert(row->bounds(), nullptr);
        // Read 4 points from the row's left edge, ahead of the title, so it gives the bare plate
        // that the ink counts compare against.
        const Color plate = shot->pixel(static_cast<int>((inWindow.minX() + 4) * s),
                                        static_cast<int>(inWindow.midY() * s));
        EXPECT_GT(inkIn(*shot, s, Rect::make(inWindow.maxX() - 44, inWindow.minY(), 44, 50), plate),
                  40);
        EXPECT_GT(inkIn(*shot, s, Rect::make(inWindow.minX(), inWindow.minY(), 120, 50), plate),
                  40);
      }
      // The document icon and the close button.
      const auto close = view->closeButton();
      EXPECT_GT(inkIn(*shot, s, close->convert(close->bounds(), nullptr), sheetColor), 100);
      // The icon's area is worked out from the sheet's left edge and the close button's top, so
      // moving either in the layout means changing this rectangle.
      EXPECT_GT(inkIn(*shot, s,
                      Rect::make(frame.minX() + 16, close->convert(close->bounds(), nullptr).minY(),
                                 48, 30),
                      sheetColor),
                100);

      if (profile.name == DeviceProfile::tablet().name) {
        // Above the anchor, the arrow pointing down at it, and off the tab bar.
        const Rect anchorRect = anchor->convert(anchor->bounds(), nullptr);
        EXPECT_LE(frame.maxY(), anchorRect.minY() + 0.5);
        EXPECT_LT(frame.width(), 400);
        // Three points above the button's middle, which on the tablet is point (410, 1034), or
        // pixel (820, 2068) at 2 pixels per point. The sample 40 points to the left, at the same
        // height, has to miss the arrow.
        const Color arrow = shot->pixel(static_cast<int>(anchorRect.midX() * s),
                                        static_cast<int>((anchorRect.minY() - 3) * s));
        EXPECT_TRUE(sheetColorNear(arrow, sheetColor)) << "the arrow's tip on the anchor";
        const Color beside = shot->pixel(static_cast<int>((anchorRect.midX() - 40) * s),
                                         static_cast<int>((anchorRect.minY() - 3) * s));
        EXPECT_FALSE(sheetColorNear(beside, sheetColor)) << "only the arrow reaches down";
      } else {
        EXPECT_DOUBLE_EQ(frame.maxY(), window->bounds().maxY());
        EXPECT_DOUBLE_EQ(frame.width(), window->bounds().width());
      }

      // Close cancels; a row completes its activity.
      close->sendActions(ControlEvent::touchUpInside);
      // Results from earlier rounds are still in the list, so only the last entry belongs to this
      // one.
      EXPECT_EQ(results.back(), "none cancelled");
    }
  }
}

TEST_F(ShareSheetDrawingTest, APictureShowsItsThumbnailAndTitleAndARowChoosesItsActivity) {
  const Color red{0.9, 0.1, 0.1, 1};
  standUpWithTabBar(DeviceProfile::phone(), true);
  auto sheet = std::make_shared<ActivityViewController>(
      std::vector<ActivityItem>{std::make_shared<TitledPicture>(solidPicture(red)),
                                ActivityValue{std::string("On a ride\nhttps://example.org")}});
  sheet->setValue("Korvane - Night ride", "Subject");
  sheet->setCompletionHandler([this](const std::optional<std::string>& type, bool completed,
                                     const std::optional<std::string>&) {
    results.push_back(type.value_or("none") + (completed ? " completed" : " cancelled"));
  });
  const auto shot = show(sheet);
  auto view = std::dynamic_pointer_cast<ShareSheetView>(sheet->view());
  ASSERT_TRUE(view);
  EXPECT_EQ(view->head().kind, ShareSheetHead::Kind::image);
  EXPECT_EQ(view->head().title, "Korvane - Night ride");
  EXPECT_EQ(view->head().subtitle, "") << "the subject repeats the title: said once";
  EXPECT_EQ(sheet->offeredActivityTypes().size(), 5u) << "a picture can be saved as an image";
  // The thumbnail: red in the middle of the head's icon.
  const Rect frame = view->frame();
  const double s = shot->pixelWidth() / window->bounds().width();
  // Forty points in from the sheet's left and top lands inside the thumbnail, and the picture is
  // one flat colour, so the exact spot within it doesn't matter.
  EXPECT_TRUE(sheetColorNear(shot->pixel(static_cast<int>((frame.minX() + 40) * s),
                                         static_cast<int>((frame.minY() + 40) * s)),
                             red, 0.05));

  // Row order matters here: index 2 is mail for a picture, while in the file's list above mail
  // stood at index 1.
  view->rows()[2]->sendActions(ControlEvent::touchUpInside);
  EXPECT_EQ(results, std::vector<std::string>{std::string(ActivityType::mail) + " completed"});

  // A text alone is named by its first line.
  auto text = std::make_shared<ActivityViewController>(
      std::vector<ActivityItem>{ActivityValue{std::string("First line\nsecond line")}});
  // The head is worked out from the items alone; this sheet is never presented.
  EXPECT_EQ(text->head().title, "First line");
  EXPECT_EQ(text->head().kind, ShareSheetHead::Kind::text);
}

}  // namespace
}  // namespace platform
