/*
 * Checks how a completed share sheet is written to a folder on disk: the file names, the numbered
 * folder for each share, the file modes and the JSON record. A sheet is never handed its
 * destination; the tests set one on the application, and completing the sheet writes there. Other
 * tests cover the short names of activity types and the outcomes where nothing may be left behind:
 * a cancelled sheet, no destination, an unreadable item and a folder that cannot be made or
 * written.
 */
#include "platform/ui/share_destination.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/foundation/files.hpp"
#include "platform/foundation/json.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/ui/activity_view_controller.hpp"
#include "platform/ui/application.hpp"

namespace platform {
namespace {

// Gives the permission bits only, without the file type. A path that cannot be read gives 0, so a
// missing file fails the comparisons with 0600, 0700 and the like.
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
  // The title travels only in the metadata; a title of "Trip" is what makes the picture's file
  // Trip.png.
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
  // Slashes are dropped, not replaced, and dots go only from the front: "../../etc/passwd" becomes
  // "....etcpasswd" and then "etcpasswd", while the dots in the middle of the second title stay.
  // The limit is 100 bytes before the extension and never splits a letter. After 99 letters the
  // two-byte é would make 101, so it is dropped whole; after 98 it fits exactly and the z is
  // dropped.
  const Case cases[] = {
      {"Korvane - Home run", "Korvane - Home run.png"},
      {"Korvane - ../a/b", "Korvane - ..ab.png"},
      {"../../etc/passwd", "etcpasswd.png"},         // no leading dot is left
      {"line\nbreak\ttab\x7f", "linebreaktab.png"},  // control characters go
      {std::string("nul\0here", 8), "nulhere.png"},
      // Marks that turn the text around, and C1 controls, go too; letters beside them stay.
      {"trip\u202Egnp.exe", "tripgnp.exe.png"},
      {"a\u2066b\u2069c\u200Fd\u061Ce\u0085f\u00A0g", "abcdef\u00A0g.png"},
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
  // A type without a short name of its own is shortened to the part after its last dot.
  EXPECT_EQ(activityShortName("com.example.share.Upload"), "Upload");
  EXPECT_EQ(activityTypeNamed("copy"), std::string(ActivityType::copyToPasteboard));
  EXPECT_EQ(activityTypeNamed(ActivityType::mail), std::string(ActivityType::mail));
  // In the other direction a full dotted identifier passes through even when it is unknown, but an
  // unknown bare word such as "fax" gives nothing.
  EXPECT_EQ(activityTypeNamed("com.example.share.Upload"), "com.example.share.Upload");
  EXPECT_EQ(activityTypeNamed("fax"), std::nullopt);
}

class ShareDestinationSheetTest : public ::testing::Test {
 protected:
  std::shared_ptr<ActivityViewController> makeSheet(const std::string& title) {
    // The image stands between two texts to show that texts are counted by themselves: the files
    // are text-1, the picture and text-2, not text-3.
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
  // The next number comes from the names already in the folder, not from a count of them: one
  // entry called 007 makes the next share 008.
  ASSERT_TRUE(files::createDirectories(folder / "007-mail"));
  // Sets the mode outright, since the one given at creation depends on the process's umask. The
  // later check for 0755 then shows that sharing left it alone.
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  app->setShareDestination(std::make_shared<ShareDestination>(folder));

  auto cancelled = makeSheet("Trip");
  ASSERT_TRUE(cancelled->cancel());
  // The one entry is still the 007 folder made above, and the cancelled sheet uses up no number
  // either.
  EXPECT_EQ(files::list(folder).size(), 1u);

  auto sheet = makeSheet("Trip");
  ASSERT_TRUE(sheet->complete(std::string(ActivityType::message)));
  const auto share = folder / "008-message";
  EXPECT_EQ(modeOf(folder), 0755u) << "a folder that was there keeps its mode";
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
  // The record lists the items in the order they were handed to the sheet, each with the name of
  // the file that holds it.
  EXPECT_EQ(record.at("items"), (json::Json::array({{{"kind", "text"}, {"file", "text-1.txt"}},
                                                    {{"kind", "image"}, {"file", "Trip.png"}},
                                                    {{"kind", "text"}, {"file", "text-2.txt"}}})));

  auto next = makeSheet("Trip");
  ASSERT_TRUE(next->complete(std::string(ActivityType::mail)));
  EXPECT_TRUE(files::isDirectory(folder / "009-mail"));

  // A share folder the sheet makes itself is private.
  const auto fresh = scratch.path() / "fresh";
  // This folder does not exist yet, so the share has to create it, in contrast to the one above
  // that kept its own mode.
  app->setShareDestination(std::make_shared<ShareDestination>(fresh));
  ASSERT_TRUE(makeSheet("Trip")->complete(std::string(ActivityType::mail)));
  EXPECT_EQ(modeOf(fresh), 0700u);
}

TEST_F(ShareDestinationSheetTest, WithoutADestinationNothingIsWritten) {
  auto sheet = makeSheet("Trip");
  bool completed = false;
  sheet->setCompletionHandler([&](const std::optional<std::string>&, bool done,
                                  const std::optional<std::string>&) { completed = done; });
  // Completing succeeds and the handler hears of it even though there is nowhere to write.
  ASSERT_TRUE(sheet->complete(std::string(ActivityType::mail)));
  EXPECT_TRUE(completed);
  EXPECT_TRUE(files::list(scratch.path()).empty());
}

// A share that cannot be written is the activity's failure, and leaves no share folder behind,
// not even a part of one.
TEST_F(ShareDestinationSheetTest, AShareThatCannotBeWrittenFailsAndLeavesNothing) {
  const auto folder = scratch.path() / "shared";
  const auto blocked = scratch.path() / "blocked";
  ASSERT_TRUE(files::writeAtomically(blocked, "a file where the folder would go"));
  struct Case {
    std::filesystem::path destination;
    std::vector<ActivityItem> items;
    std::string error;
    const char* why;
  };
  // In the first case the text is written before the missing file is reached, so a started share
  // has to be removed again. In the second the parent is a regular file, so no folder can be made
  // below it.
  const Case cases[] = {
      {folder,
       {ActivityValue{std::string("text first")},
        ActivityValue{SharedFile{scratch.path() / "gone"}}},
       "cannot read the shared file",
       "the second item fails after the first was written"},
      {blocked / "shared",
       {ActivityValue{std::string("text")}},
       "cannot make the share folder",
       "the folder cannot be made"},
  };
  for (const Case& c : cases) {
    app->setShareDestination(std::make_shared<ShareDestination>(c.destination));
    auto sheet = std::make_shared<ActivityViewController>(c.items);
    std::vector<std::string> reports;
    sheet->setCompletionHandler([&](const std::optional<std::string>& type, bool completed,
                                    const std::optional<std::string>& error) {
      // Every call adds a line, so comparing with a single entry also catches a handler that runs
      // twice.
      reports.push_back(type.value_or("none") + (completed ? " completed" : " not completed") +
                        (error ? " with an error" : ""));
    });
    // The result is true although the share fails; the failure is reported through the handler and
    // the sheet's error.
    ASSERT_TRUE(sheet->complete(std::string(ActivityType::mail))) << c.why;
    EXPECT_EQ(reports, std::vector<std::string>{std::string(ActivityType::mail) +
                                                " not completed with an error"})
        << c.why;
    ASSERT_TRUE(sheet->error()) << c.why;
    EXPECT_NE(sheet->error()->find(c.error), std::string::npos) << *sheet->error();
    EXPECT_TRUE(files::list(c.destination).empty()) << c.why;
  }
}

// A folder the user made read-only stays so and takes no share.
TEST_F(ShareDestinationSheetTest, AReadOnlyShareFolderFailsTheShare) {
  if (::geteuid() == 0) GTEST_SKIP() << "file modes do not bind the superuser";
  const auto readOnly = scratch.path() / "read-only";
  ASSERT_TRUE(files::createDirectories(readOnly));
  // 0500 lets the owner list and enter the folder but not create anything in it.
  ASSERT_EQ(::chmod(readOnly.c_str(), 0500), 0);
  app->setShareDestination(std::make_shared<ShareDestination>(readOnly));
  auto sheet = makeSheet("Trip");
  ASSERT_TRUE(sheet->complete(std::string(ActivityType::saveToFiles)));
  EXPECT_TRUE(sheet->error());
  EXPECT_EQ(modeOf(readOnly), 0500u);
  EXPECT_TRUE(files::list(readOnly).empty());
}

}  // namespace
}  // namespace platform
