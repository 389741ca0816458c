/*
 * Checks how a share sheet is presented, ended and fed with items on phone and tablet. The fixture
 * builds a fake device, puts a sharing screen into a navigation controller in a visible window,
 * presents a sheet from it and records what the completion callback receives. Tests then end the
 * sheet by hand and advance a controlled clock to see which controllers remain and whether the
 * callback ran. Two further tests query the text and image item sources without any window, and
 * the last one writes a sheet's items to a scratch folder.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/modules/export/activity_sharable.hpp"
#include "app/modules/export/image_activity_item_source.hpp"
#include "app/modules/export/text_activity_item_source.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/ui/animation.hpp"
#include "platform/ui/navigation_controller.hpp"
#include "platform/ui/share_destination.hpp"
#include "platform/ui/window.hpp"
#include "tests/app/kit/fake_screen_environment.hpp"
#include "tests/app/storage/storage_test_support.hpp"

namespace korvane {
namespace {

using platform::ActivityType;

/// A screen that shares, as the export, report and share-a-trip screens do.
class SharingScreen final : public platform::ViewController, public ActivitySharable {
 public:
  explicit SharingScreen(ScreenEnvironment environment) : environment_(std::move(environment)) {}

 protected:
  platform::ViewController& sharingScreen() override { return *this; }
  const ScreenEnvironment& environment() const override { return environment_; }

 private:
  // environment() hands out a reference to this member, so that reference is valid only while the
  // screen lives.
  ScreenEnvironment environment_;
};

// open() has to come before share(), which dereferences `screen`. A test may call open() again for
// another device, but `completions` and `sheet` carry over from the previous round.
class ShareSheetTest : public ::testing::Test {
 protected:
  // The fixture's references to the old window and navigation controller are dropped first,
  // because assigning the new environment destroys the one that made that window.
  void open(const platform::DeviceProfile& profile) {
    window.reset();
    navigation.reset();
    screenEnvironment = std::make_unique<testing::FakeScreenEnvironment>(profile);
    window = screenEnvironment->makeWindow();
    screen = std::make_shared<SharingScreen>(screenEnvironment->value());
    navigation = std::make_shared<platform::NavigationController>(screen);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    env.runUntilIdle();
  }
  /// Shares a text with the standard content and lets the presentations finish.
  void share() {
    ShareContent content;
    content.subject = "Korvane - Home run";
    // The text names saveToFiles as the activity it is withheld from; the other activities receive
    // it.
    content.items = {std::make_shared<TextActivityItemSource>(
        "On Mar 13, 2023 I rode 1.0km",
        std::vector<std::string>{std::string(ActivityType::saveToFiles)})};
    content.excludedActivityTypes = ShareContent::standardExcludedActivityTypes();
    content.permittedArrowDirections = platform::PopoverArrowDirection::up;
    // Kept in the fixture so that the tablet test can compare it with the popover's source view.
    anchor = platform::View::create(platform::Rect::make(10, 100, 200, 44));
    screen->view()->addSubview(anchor);
    // Each call adds one entry, even a call with nullopt, so an empty `completions` means the
    // callback has not run at all.
    sheet = screen->presentShareSheet(
        content, anchor,
        [this](const std::optional<std::string>& type) { completions.push_back(type); });
    env.advance(1);
  }

  // Declared first and therefore destroyed last: the window, the controllers and the sheet are
  // released while the task environment still exists.
  platform::testing::TaskEnvironment env;
  std::unique_ptr<testing::FakeScreenEnvironment> screenEnvironment;
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<SharingScreen> screen;
  std::shared_ptr<platform::NavigationController> navigation;
  std::shared_ptr<platform::View> anchor;
  std::shared_ptr<platform::ActivityViewController> sheet;
  std::vector<std::optional<std::string>> completions;
};

TEST_F(ShareSheetTest, ThePhoneSharesOverADimmedHolderPresentedWithoutAnimation) {
  open(platform::DeviceProfile::phone());
  // Clearing after open() leaves only the transitions that share() causes in the log counted
  // below.
  platform::Animator::main().clearLog();
  share();
  auto holder = navigation->presentedViewController();
  ASSERT_TRUE(holder);
  EXPECT_EQ(holder->modalPresentationStyle(), platform::ModalPresentationStyle::overFullScreen);
  EXPECT_EQ(holder->view()->backgroundColor(), platform::Color::black().withAlpha(0.3));
  // On the phone the sheet sits two levels up: the navigation controller presents the holder, and
  // the holder presents the sheet.
  EXPECT_EQ(holder->presentedViewController(), sheet);
  // The holder came without animation, the sheet with it: one recorded transition.
  EXPECT_EQ(platform::Animator::main().log().size(), 1u);
  EXPECT_EQ(sheet->value("Subject"), "Korvane - Home run");
  EXPECT_EQ(
      sheet->excludedActivityTypes(),
      (std::vector<std::string>{
          std::string(ActivityType::assignToContact), std::string(ActivityType::addToReadingList),
          std::string(ActivityType::print), std::string(ActivityType::openInIBooks)}));
}

// Who dismisses, and whether and when the completion runs, for each way a sheet ends.
TEST_F(ShareSheetTest, HowASheetEndsOnPhoneAndTablet) {
  // `present` leaves the holder in place. The other two dismiss it before the sheet ends: with
  // `withoutPresenter` the test still owns the holder, with `gone` it lets its reference go.
  enum class Holder { present, withoutPresenter, gone };
  struct Case {
    const char* name;
    bool phone;
    bool completed;
    Holder holder;
    std::vector<std::optional<std::string>> expected;
  };
  const std::optional<std::string> mail = std::string(ActivityType::mail);
  // An expected `{}` is an empty list, meaning no callback, not a callback with nullopt. For
  // "phone, holder gone", complete() still returns true, yet mail is never recorded; with the
  // holder merely dismissed but alive, the list ends as {mail}.
  const Case cases[] = {
      {"phone, completed", true, true, Holder::present, {mail}},
      {"phone, cancelled", true, false, Holder::present, {}},
      {"phone, holder without presenter", true, true, Holder::withoutPresenter, {mail}},
      {"phone, holder gone", true, true, Holder::gone, {}},
      {"tablet, completed", false, true, Holder::present, {mail}},
      {"tablet, cancelled", false, false, Holder::present, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // open() does not empty the list, so without this an entry from an earlier case would fail the
    // next one.
    completions.clear();
    open(c.phone ? platform::DeviceProfile::phone() : platform::DeviceProfile::tablet());
    share();
    std::shared_ptr<platform::ViewController> keptHolder;
    if (c.holder != Holder::present) {
      // Fetched before the dismissal, since afterwards the navigation controller no longer leads
      // to the holder.
      keptHolder = navigation->presentedViewController();
      navigation->dismiss(false);
      env.runUntilIdle();
      if (c.holder == Holder::gone) keptHolder.reset();
    }
    if (c.completed) {
      // The fixture's own reference keeps the sheet usable here even after its holder was
      // dismissed.
      EXPECT_TRUE(sheet->complete(std::string(ActivityType::mail)));
    } else {
      EXPECT_TRUE(sheet->cancel());
    }
    // Checked before the clock moves. The tablet is left out because its callback runs within
    // complete(), and a vanished holder because its callback does not come later either.
    if (c.phone && c.completed && c.holder != Holder::gone) {
      // Only once the holder's dismissal has ended.
      EXPECT_TRUE(completions.empty());
    }
    env.advance(1);
    EXPECT_EQ(completions, c.expected);
    EXPECT_FALSE(navigation->presentedViewController());
  }
}

TEST_F(ShareSheetTest, TheTabletShowsAPopoverOnTheSourceViewWithTheArrows) {
  open(platform::DeviceProfile::tablet());
  share();
  // There is no holder on the tablet: the navigation controller presents the sheet directly.
  EXPECT_EQ(navigation->presentedViewController(), sheet);
  EXPECT_EQ(sheet->modalPresentationStyle(), platform::ModalPresentationStyle::popover);
  EXPECT_EQ(sheet->popoverPresentationController().sourceView(), anchor);
  EXPECT_EQ(sheet->popoverPresentationController().permittedArrowDirections(),
            platform::PopoverArrowDirection::up);
  // The clock is not advanced before the check, so the callback has to run inside complete().
  sheet->complete(std::string(ActivityType::message));
  EXPECT_EQ(completions,
            (std::vector<std::optional<std::string>>{std::string(ActivityType::message)}));
}

TEST(ActivityItemSourcesTest, TheTextIsWithheldFromSavingToFilesOnly) {
  const TextActivityItemSource source("the text", {std::string(ActivityType::saveToFiles)});
  // The placeholder takes no activity type, so it shows the text even though one activity is
  // refused it.
  EXPECT_EQ(source.placeholderItem(), platform::ActivityValue(std::string("the text")));
  EXPECT_EQ(source.item(std::string(ActivityType::saveToFiles)), std::nullopt);
  // The last entry, nullopt, stands for no activity named; it gets the text as well.
  for (const std::optional<std::string>& type :
       {std::optional<std::string>(std::string(ActivityType::mail)),
        std::optional<std::string>(std::string(ActivityType::message)),
        std::optional<std::string>(std::string(ActivityType::saveToCameraRoll)),
        std::optional<std::string>(std::nullopt)}) {
    EXPECT_EQ(source.item(type), platform::ActivityValue(std::string("the text")))
        << type.value_or("(none)");
  }
}

TEST(ActivityItemSourcesTest, TheImageIsTheSameForEveryActivityAndHeadsTheSheet) {
  const auto image = platform::Image::blank(4, 4);
  const ImageActivityItemSource source(image, "Korvane - Home run");
  for (const auto& type : {std::string(ActivityType::saveToCameraRoll),
                           std::string(ActivityType::mail), std::string("any.other")}) {
    const auto given = source.item(type);
    ASSERT_TRUE(given);
    // Compares pointers, so the source must hand out the very same image object, not an equal
    // copy.
    EXPECT_EQ(std::get<std::shared_ptr<const platform::Image>>(*given), image) << type;
  }
  const auto metadata = source.linkMetadata();
  ASSERT_TRUE(metadata);
  EXPECT_EQ(metadata->title, "Korvane - Home run");
  EXPECT_EQ(metadata->image, image);
}

// Saving an exported file to Files leaves the file alone in the share folder: byte for byte the
// exported one, and no text file.
TEST_F(ShareSheetTest, SavingAnExportToFilesLeavesTheFileAloneInTheShareFolder) {
  platform::files::ScratchDirectory scratch{"korvane-share"};
  const auto exported = scratch.path() / "korvane_13_Mar_2023_10_11_12.gpx";
  // \xc3\xa9 is the UTF-8 form of é; any re-encoding on the way to the folder would change these
  // bytes and break the comparison.
  const std::string bytes = "<?xml version=\"1.0\"?>\n<gpx>\xc3\xa9</gpx>";
  ASSERT_TRUE(platform::files::writeAtomically(exported, bytes));
  open(platform::DeviceProfile::phone());
  ShareContent content;
  content.subject = "Korvane - Home run";
  content.items = {
      platform::ActivityValue{platform::SharedFile{exported}},
      std::make_shared<TextActivityItemSource>(
          "the text", std::vector<std::string>{std::string(ActivityType::saveToFiles)})};
  // Neither a source view nor a callback is given: the phone presents without an anchor, and the
  // outcome is read from the folder.
  sheet = screen->presentShareSheet(content, nullptr, {});
  env.advance(1);
  // What a completed share sheet shares, the system keeps: the test keeps it as the system does.
  platform::ShareDestination system(scratch.path() / "out");
  // The items are written for saveToFiles, the activity for which the text source returns nullopt,
  // while the sheet has not yet been completed.
  ASSERT_TRUE(system.write(*sheet, std::string(ActivityType::saveToFiles)).ok());
  ASSERT_TRUE(sheet->complete(std::string(ActivityType::saveToFiles)));
  const auto folder = scratch.path() / "out" / "001-save-to-files";
  EXPECT_EQ(storage_test::readBytes(folder / exported.filename()), bytes);
  const auto written = platform::files::list(folder);
  EXPECT_EQ(written.size(), 2u);  // the file and share.json: no text
  EXPECT_NE(storage_test::readBytes(folder / "share.json").find("\"kind\": \"file\""),
            std::string::npos);
}

}  // namespace
}  // namespace korvane
