// tamsel end to end: the widget shown from a data folder's payload, rendered, and tapped against
// a running korvane.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/bridge/shared/app_group_defaults_storage.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/sandbox.hpp"
#include "platform/graphics/image.hpp"
#include "tests/programs/korvane_child.hpp"

namespace {

using korvane::testing_support::Child;
using korvane::testing_support::ChildProcess;

const std::string kTamselSample =
    std::string(KORVANE_SOURCE_DIR) + "/resources/samples/sample_drive.gpx";

class TamselTest : public ::testing::Test {
 protected:
  std::filesystem::path data() const { return scratch.data(); }
  std::filesystem::path errFile() const { return folder / "stderr.txt"; }
  std::string errText() const { return scratch.text("stderr.txt"); }
  std::vector<std::string> environment() const { return scratch.environment(); }
  /// tamsel with `arguments` and the test's data folder, run to its end: its exit code; its
  /// output in `output`.
  int tamsel(std::vector<std::string> arguments, std::string* output = nullptr) const {
    // Inserted behind the first word, which must therefore exist: {"show", "--png"} becomes show
    // --data-dir D --png, so the last flag is still without its value.
    arguments.insert(arguments.begin() + 1, {"--data-dir", data().string()});
    ChildProcess widget(KORVANE_TAMSEL_BINARY, arguments, {errFile(), environment()});
    const int code = widget.finish();
    if (output) *output = widget.output();
    return code;
  }
  // Plays the app's part by writing the payload into the suite of the data folder that tamsel()
  // passes on, so it has to run before the widget is shown.
  void appStores(const korvane::WidgetData& payload) const {
    korvane::AppGroupDefaultsStorage(
        korvane::AppGroupDefaultsStorage::openSuite(platform::Sandbox(data())))
        .store(payload);
  }

  korvane::testing_support::RequestScratch scratch{"tamsel"};
  // Bound to `scratch`, which has to be declared first.
  const std::filesystem::path& folder = scratch.folder();
};

/// Pixels of dark text in a rectangle of points.
int darkTextPixels(const platform::Image& image, double x0, double x1, double y0, double y1) {
  const double scale = image.scale();
  int count = 0;
  // Points become pixels by the image's scale, and the upper edges are left out: at scale 2, x
  // from 16 to 120 covers pixels 32 to 239. The rectangle must lie inside the image, as nothing
  // here clips it.
  for (int y = static_cast<int>(y0 * scale); y < static_cast<int>(y1 * scale); ++y) {
    for (int x = static_cast<int>(x0 * scale); x < static_cast<int>(x1 * scale); ++x) {
      const platform::Color c = image.pixel(x, y);
      if (c.alpha > 0.9 && c.red < 0.25 && c.green < 0.25 && c.blue < 0.25) ++count;
    }
  }
  return count;
}

TEST_F(TamselTest, ShowPrintsAndDrawsTheRowsOfEachState) {
  struct Case {
    korvane::WidgetData stored;
    std::string rows;
  };
  using State = korvane::RouteManagerState;
  const Case cases[] = {
      {{State::readyToRecord, "12.0km", "1:02:03"},
       "Not recording\t\nDistance\t12.0km\nTime\t1:02:03\n"},
      {{State::recording, "2.3km", "05:07"}, "Recording\t\nDistance\t2.3km\nTime\t05:07\n"},
      {{State::suspended, "2.3km", "05:07"}, "Recording paused\t\nDistance\t2.3km\nTime\t05:07\n"},
  };
  for (const auto& c : cases) {
    appStores(c.stored);
    const auto png = folder / "widget.png";
    std::string output;
    ASSERT_EQ(tamsel({"show", "--text", "--png", png.string(), "--scale", "2"}, &output), 0)
        << errText();
    // The title row has no value, hence the tab directly before its line break.
    EXPECT_EQ(output, c.rows);
    const auto image = platform::Image::readPNG(png, 2);
    ASSERT_TRUE(image) << png;
    // 390 points less 32 leave 358, or 716 pixels at scale 2; three rows of 35 points and one
    // point more make 106, or 212 pixels.
    EXPECT_EQ(image->pixelWidth(), (390 - 32) * 2);
    EXPECT_EQ(image->pixelHeight(), (3 * 35 + 1) * 2);
    for (int row = 0; row < 3; ++row) {
      // Row 2 starts at 70 points and is searched from 78 to 97. More than 20 dark pixels show
      // that something was drawn there; what the rows say is checked through the --text output.
      const double top = row * 35.0;
      EXPECT_GT(darkTextPixels(*image, 16, 120, top + 8, top + 27), 20) << c.rows << row;
      // The first row's value is empty, so only the rows below it are searched on the right.
      if (row > 0) {
        EXPECT_GT(darkTextPixels(*image, 240, 342, top + 8, top + 27), 20) << c.rows;
      }
    }
  }
  std::string output;
  ASSERT_EQ(tamsel({"update"}, &output), 0) << errText();
  EXPECT_EQ(output, "newData\n");
  // A picture that cannot be written is a failed run with exit code 1, kept apart from the 2 of a
  // usage error.
  EXPECT_EQ(tamsel({"show", "--png", (folder / "no-such-folder" / "w.png").string()}), 1);
  for (const auto& usage :
       std::vector<std::vector<std::string>>{{"shout"},
                                             {"show", "--launch", "x"},
                                             {"tap", "--png", "w.png"},
                                             {"show", "--scale", "0"},
                                             {"show", "--device", "watch"},
                                             {"update", "--appearance", "sepia"},
                                             {"show", "--png"},
                                             {"show", "--scale=2"},
                                             {"tap", "--no-context", "--launch", "x"}}) {
    EXPECT_EQ(tamsel(usage), 2) << usage.front() << " " << usage.back();
  }
  // Asking for help is no usage error: the usage goes to stdout and the exit is 0.
  for (const auto& help :
       std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"show", "--help"}}) {
    std::string usage;
    EXPECT_EQ(tamsel(help, &usage), 0) << help.front() << " " << errText();
    EXPECT_TRUE(usage.starts_with("usage: tamsel show")) << usage;
    for (const char* flag : {"--png FILE", "--no-context", "--locale ID", "--scale N"}) {
      EXPECT_NE(usage.find(flag), std::string::npos) << flag;
    }
  }
}

TEST_F(TamselTest, ATapBringsTheRunningAppForwardAndStartsNothing) {
  EXPECT_EQ(tamsel({"tap"}), 3) << errText();  // no app, no launch command
  EXPECT_NE(errText().find("no korvane is listening"), std::string::npos) << errText();
  // Without a context there is nothing to deliver, so a missing app is no failure.
  EXPECT_EQ(tamsel({"tap", "--no-context"}), 0) << errText();

  // The host's stderr gets a file of its own, because each tamsel() run truncates errFile().
  Child host({"--data-dir", data().string(), "--consent", "--answer", "Action__Accept", "--listen",
              "--run-for", "600"},
             folder / "host-stderr.txt", environment());
  ASSERT_TRUE(host.waitFor("listening ")) << host.output();
  std::string output;
  ASSERT_EQ(tamsel({"tap", "--timeout", "20000"}, &output), 0) << errText();
  EXPECT_EQ(output, "delivered orrashi-korvane://\n");
  // Delivery and acceptance are separate: tamsel reports success for a URL that the app takes in
  // and then refuses.
  EXPECT_TRUE(host.waitFor("open-url orrashi-korvane:// refused")) << host.output();
  EXPECT_EQ(tamsel({"tap", "--no-context"}), 0) << errText();
  host.terminate();
  // finish() reads the rest of the host's output, which the checks below need: lines() and saw()
  // cover only what has been read, including lines that waitFor() passed over.
  EXPECT_EQ(host.finish(), 0);
  const auto& lines = host.lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.starts_with("open-url "); }),
            1)
      << "the tap without a context sent nothing: " << host.output();
  // A tap that started a recording would show up as state 1.
  EXPECT_FALSE(host.saw("state 1")) << host.output();
}

}  // namespace
