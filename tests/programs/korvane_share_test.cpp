// The korvane host's share flow end to end: a recorded trip is exported through the export screen
// the `open` step reaches, and the share sheet's answer decides what lands in the share folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/files.hpp"
#include "tests/programs/korvane_child.hpp"

namespace {

const std::string kShareSample =
    std::string(KORVANE_SOURCE_DIR) + "/resources/samples/sample_drive.gpx";

using korvane::testing_support::Child;

class KorvaneShareTest : public ::testing::Test {
 protected:
  std::filesystem::path data() const { return folder / "data"; }
  std::filesystem::path shared() const { return folder / "shared"; }
  std::filesystem::path errFile() const { return folder / "stderr.txt"; }
  std::string errText() const { return platform::files::read(errFile()).value_or(""); }
  /// A run over the recorded trip: the export screen, GPX chosen, the sheet answered `answer`.
  std::vector<std::string> exportRun(const std::string& answer) const {
    return {"--data-dir",     data().string(),
            "--share-folder", shared().string(),
            "--step",         "0:answer:Action__Accept",
            "--step",         "1:open:export-trip",
            "--step",         "2:tap:GPX",
            "--step",         "3:answer:" + answer,
            "--run-for",      "5"};
  }

  platform::files::ScratchDirectory scratch{"korvane-share"};
  const std::filesystem::path& folder = scratch.path();
};

TEST_F(KorvaneShareTest, TheExportedTripIsSavedToFilesAndAnUnknownActivityFailsTheRun) {
  Child record(korvane::testing_support::recordSampleTrip(data(), kShareSample), errFile());
  ASSERT_EQ(record.finish(), 0) << record.output() << errText();

  Child refused(exportRun("fax"), errFile());
  EXPECT_NE(refused.finish(), 0);
  EXPECT_NE(errText().find("cannot answer \"fax\""), std::string::npos) << errText();
  EXPECT_FALSE(platform::files::exists(shared()));

  Child saved(exportRun("save-to-files"), errFile());
  ASSERT_EQ(saved.finish(), 0) << saved.output() << errText();
  EXPECT_TRUE(saved.saw("shared with com.apple.DocumentManagerUICore.SaveToFiles"));
  const auto share = shared() / "001-save-to-files";
  std::vector<std::filesystem::path> gpx;
  for (const auto& file : platform::files::list(share)) {
    if (file.extension() == ".gpx") gpx.push_back(file);
  }
  ASSERT_EQ(gpx.size(), 1u) << share;
  const std::string text = platform::files::read(gpx.front()).value_or("");
  EXPECT_NE(text.find("<trkpt"), std::string::npos);
  EXPECT_NE(text.find("</gpx>"), std::string::npos);
  EXPECT_TRUE(platform::files::exists(share / "share.json"));

  // A share folder that cannot be written fails the run, says why and leaves no share behind.
  const auto blocked = folder / "blocked";
  ASSERT_TRUE(platform::files::writeAtomically(blocked, "a file where the folder would go"));
  std::vector<std::string> unwritable = exportRun("save-to-files");
  unwritable[3] = (blocked / "shared").string();
  Child failed(unwritable, errFile());
  EXPECT_NE(failed.finish(), 0);
  EXPECT_NE(errText().find("the share with save-to-files failed: cannot make the share folder"),
            std::string::npos)
      << errText();
  EXPECT_FALSE(failed.saw("shared with"));
}

TEST_F(KorvaneShareTest, TheReportOfAnEmptyStoreSaysSoAndOkClosesIt) {
  Child child({"--data-dir", data().string(), "--consent", "--step", "0:answer:Action__Accept",
               "--step", "1:open:export-report", "--step", "2:answer:Action__OK", "--run-for", "4"},
              errFile());
  ASSERT_EQ(child.finish(), 0) << child.output() << errText();
  EXPECT_TRUE(child.saw("answered Action__OK"));
}

}  // namespace
