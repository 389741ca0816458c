#include "platform/ui/share_destination.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "platform/foundation/files.hpp"
#include "platform/foundation/json.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/ui/activity_view_controller.hpp"
#include "platform/ui/application.hpp"

namespace platform {
namespace {

unsigned modeOf(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 0777;
}

/// A source handing out a titled image, as the share-a-trip picture does.
class TitledImage final : public ActivityItemSource {
 public:
  explicit TitledImage(std::string title) : title_(std::move(title)) {}
  ActivityValue placeholderItem() const override { return image_; }
  std::optional<ActivityValue> item(const std::optional<std::string>&) const override {
    return image_;
  }
  std::optional<LinkMetadata> linkMetadata() const override { return LinkMetadata{title_, image_}; }

 private:
  std::string title_;
  std::shared_ptr<const Image> image_ = Image::blank(8, 8);
};

TEST(ShareDestinationTest, ImageNamesStayInsideTheirFolder) {
  struct Case {
    std::string title;
    std::string expected;
  };
  const Case cases[] = {
      {"Korvane - Home run", "Korvane - Home run.png"},
      {"Korvane - ../a/b", "Korvane - ..ab.png"},
      {"../../etc/passwd", "etcpasswd.png"},         // no leading dot is left
      {"line\nbreak\ttab\x7f", "linebreaktab.png"},  // control characters go
      {std::string("nul\0here", 8), "nulhere.png"},
      {"...", "image.png"},  // nothing left
      {"", "image.png"},
      {std::string(99, 'a') + "\xc3\xa9", std::string(99, 'a') + ".png"},  // é would pass 100 bytes
      {std::string(98, 'a') + "\xc3\xa9z", std::string(98, 'a') + "\xc3\xa9.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShareDestination::imageFileName(c.title), c.expected);
}

TEST(ShareDestinationTest, ShortNamesAndTypes) {
  EXPECT_EQ(activityShortName(ActivityType::saveToFiles), "save-to-files");
  EXPECT_EQ(activityShortName(ActivityType::saveToCameraRoll), "save-image");
  EXPECT_EQ(activityShortName("com.example.share.Upload"), "Upload");
  EXPECT_EQ(activityTypeNamed("copy"), std::string(ActivityType::copyToPasteboard));
  EXPECT_EQ(activityTypeNamed(ActivityType::mail), std::string(ActivityType::mail));
  EXPECT_EQ(activityTypeNamed("com.example.share.Upload"), "com.example.share.Upload");
  EXPECT_EQ(activityTypeNamed("fax"), std::nullopt);
}

class ShareDestinationSheetTest : public ::testing::Test {
 protected:
  std::shared_ptr<ActivityViewController> makeSheet(const std::string& title) {
    auto sheet = std::make_shared<ActivityViewController>(std::vector<ActivityItem>{
        ActivityValue{std::string("first text")}, std::make_shared<TitledImage>(title),
        ActivityValue{std::string("second text")}});
    sheet->setValue("Korvane - " + title, "Subject");
    sheet->setExcludedActivityTypes({std::string(ActivityType::print)});
    return sheet;
  }

  testing::TaskEnvironment env;
  files::ScratchDirectory scratch{"korvane-destination"};
  std::shared_ptr<Application> app = Application::create(DeviceProfile::phone());
};

// Completed shares are numbered on from what the folder holds; a cancelled one writes nothing.
TEST_F(ShareDestinationSheetTest, CompletedSharesAreWrittenPrivatelyAndNumbered) {
  const auto folder = scratch.path() / "shared";
  ASSERT_TRUE(files::createDirectories(folder / "007-mail"));
  app->setShareDestination(std::make_shared<ShareDestination>(folder));

  auto cancelled = makeSheet("Trip");
  ASSERT_TRUE(cancelled->cancel());
  EXPECT_EQ(files::list(folder).size(), 1u);

  auto sheet = makeSheet("Trip");
  ASSERT_TRUE(sheet->complete(std::string(ActivityType::message)));
  const auto share = folder / "008-message";
  EXPECT_EQ(modeOf(folder), 0700u);
  EXPECT_EQ(modeOf(share), 0700u);
  for (const auto* name : {"text-1.txt", "Trip.png", "text-2.txt", "share.json"}) {
    EXPECT_EQ(modeOf(share / name), 0600u) << name;
  }
  EXPECT_EQ(files::read(share / "text-2.txt"), "second text");
  const auto picture = Image::readPNG(share / "Trip.png");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->pixelWidth(), 8);
  const auto record = json::parse(*files::read(share / "share.json"));
  EXPECT_EQ(json::getString(record, "subject"), "Korvane - Trip");
  EXPECT_EQ(json::getString(record, "activityType"), ActivityType::message);
  EXPECT_EQ(record.at("excludedActivityTypes"), json::Json::array({ActivityType::print}));
  EXPECT_EQ(record.at("linkMetadata"), (json::Json{{"title", "Trip"}, {"hasImage", true}}));
  EXPECT_EQ(record.at("items"), (json::Json::array({{{"kind", "text"}, {"file", "text-1.txt"}},
                                                    {{"kind", "image"}, {"file", "Trip.png"}},
                                                    {{"kind", "text"}, {"file", "text-2.txt"}}})));

  auto next = makeSheet("Trip");
  ASSERT_TRUE(next->complete(std::string(ActivityType::mail)));
  EXPECT_TRUE(files::isDirectory(folder / "009-mail"));
}

TEST_F(ShareDestinationSheetTest, WithoutADestinationNothingIsWritten) {
  auto sheet = makeSheet("Trip");
  bool completed = false;
  sheet->setCompletionHandler(
      [&](const std::optional<std::string>&, bool done) { completed = done; });
  ASSERT_TRUE(sheet->complete(std::string(ActivityType::mail)));
  EXPECT_TRUE(completed);
  EXPECT_TRUE(files::list(scratch.path()).empty());
}

}  // namespace
}  // namespace platform
