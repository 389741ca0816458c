#include "platform/ui/activity_view_controller.hpp"

#include <gtest/gtest.h>

#include "presenting_fixture.hpp"

namespace platform {
namespace {

// A text withheld from the listed activities.
class WithheldText : public ActivityItemSource {
 public:
  WithheldText(std::string text, std::vector<std::string> withheldFrom)
      : text_(std::move(text)), withheldFrom_(std::move(withheldFrom)) {}
  ActivityValue placeholderItem() const override { return text_; }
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

class ActivityViewControllerTest : public PresentingFixture<> {
 protected:
  std::shared_ptr<ActivityViewController> makeSheet() {
    auto sheet = std::make_shared<ActivityViewController>(std::vector<ActivityItem>{
        ActivityValue{SharedFile{"/tmp/trip.gpx"}},
        std::make_shared<WithheldText>(
            "On a ride", std::vector<std::string>{std::string(ActivityType::saveToFiles)})});
    sheet->setValue("Korvane - Trip", "Subject");
    sheet->setExcludedActivityTypes({std::string(ActivityType::print)});
    sheet->setCompletionHandler([this](const std::optional<std::string>& type, bool completed) {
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

}  // namespace
}  // namespace platform
