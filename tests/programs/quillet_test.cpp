// quillet end to end: the widget host as a child process over the data folder of a korvane
// child that listens on a runtime folder of the test's own; taps go from quillet to korvane.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/files.hpp"
#include "platform/foundation/json.hpp"
#include "platform/graphics/geometry.hpp"
#include "tests/programs/korvane_child.hpp"

namespace {

using korvane::testing_support::Child;
using korvane::testing_support::ChildProcess;

const std::string kQuilletSample =
    std::string(KORVANE_SOURCE_DIR) + "/resources/samples/sample_drive.gpx";

/// A sidecar's link regions by URL.
std::optional<platform::Rect> linkRegion(const std::filesystem::path& sidecar,
                                         const std::string& url) {
  // A sidecar that cannot be read counts as one without links, so the polling loops below can ask
  // for a region at any time and try again after the next rendering.
  const auto text = platform::files::read(sidecar);
  if (!text) return std::nullopt;
  const platform::json::Json parsed = platform::json::parse(*text);
  for (const auto& link : platform::json::getArray(platform::json::member(parsed, "links"))) {
    if (platform::json::getString(link, "url") != url) continue;
    const auto& rect = platform::json::getArray(platform::json::member(link, "rect"));
    return platform::Rect::make(
        platform::json::getDouble(rect.at(0)), platform::json::getDouble(rect.at(1)),
        platform::json::getDouble(rect.at(2)), platform::json::getDouble(rect.at(3)));
  }
  return std::nullopt;
}

class QuilletProgramTest : public ::testing::Test {
 protected:
  QuilletProgramTest() {
    // The folder has to exist before a child starts, since environment() names it as
    // XDG_RUNTIME_DIR. The XDG base directory specification wants access for the owner alone, so
    // the mode is set to 0700 whatever the umask left.
    std::filesystem::create_directory(runtime());
    std::filesystem::permissions(runtime(), std::filesystem::perms::owner_all);
  }
  std::filesystem::path data() const { return folder / "data"; }
  std::filesystem::path runtime() const { return folder / "runtime"; }
  std::filesystem::path widgets() const { return folder / "widgets"; }
  std::filesystem::path errFile() const { return folder / "stderr.txt"; }
  // Holds the messages of the latest quillet() run only, because each run truncates the file, so
  // check it before starting another. A file that cannot be read gives an empty text.
  std::string quilletErr() const {
    return platform::files::read(folder / "quillet-stderr.txt").value_or("");
  }
  // These entries replace variables of the same names from the test's own environment, so the
  // session's real runtime folder does not reach a child. Host and quillet must both get this
  // list, or they would look for each other in different folders.
  std::vector<std::string> environment(const std::string& systemVersion = "17") const {
    return {"XDG_RUNTIME_DIR=" + runtime().string(),
            "KORVANE_LAUNCH=", "KORVANE_SYSTEM_VERSION=" + systemVersion};
  }
  /// quillet with `arguments` after --data-dir, run to its end: its exit code and output.
  int quillet(const std::vector<std::string>& arguments, std::string* output = nullptr,
              const std::string& systemVersion = "17") const {
    // The data folder goes in front, so the caller's arguments stay last: {"list", "--data-dir"}
    // still ends in a flag without a value, and an empty list leaves a command line with no
    // command.
    std::vector<std::string> all{"--data-dir", data().string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    ChildProcess child(QUILLET_BINARY, all,
                       {folder / "quillet-stderr.txt", environment(systemVersion)});
    const int code = child.finish();
    if (output) *output = child.output();
    return code;
  }
  /// Taps the middle of `region` of a widget served into widgets().
  int tap(const std::string& kind, const std::string& family, const platform::Rect& region,
          std::string* output) const {
    // The kind and family pick the rendering in the --in folder, so pictures meant for a tap are
    // named as serve names them, for example quickStartWidget-systemMedium.png.
    return quillet({"tap", "--kind", kind, "--family", family, "--x", std::to_string(region.midX()),
                    "--y", std::to_string(region.midY()), "--in", widgets().string()},
                   output);
  }

  // Must stay above `folder`, which binds to its path: members are initialised in the order of
  // their declaration.
  platform::files::ScratchDirectory scratch{"quillet-program"};
  const std::filesystem::path& folder = scratch.path();
};

TEST_F(QuilletProgramTest, ListsTheWidgetsBySystemVersionAndRefusesWhatItCannotDraw) {
  std::string output;
  ASSERT_EQ(quillet({"list"}, &output), 0) << quilletErr();
  for (const char* line :
       {"org.korvane.Korvane.Quillet.quickStartWidget\n  families: systemSmall systemMedium\n"
        "  name: Quick Start\n",
        "org.korvane.Korvane.Quillet.appIcon\n  families: accessoryCircular\n",
        "content margins: disabled", "content margins: default"}) {
    EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
  }
  // The list depends on the version quillet is told: at 15.4 it must not mention statistics, while
  // the last trip widget is still offered.
  ASSERT_EQ(quillet({"list"}, &output, "15.4"), 0) << quilletErr();
  EXPECT_NE(output.find("lastTripWidget"), std::string::npos);
  EXPECT_EQ(output.find("statistics"), std::string::npos) << output;

  const std::string png = (folder / "w.png").string();
  EXPECT_EQ(
      quillet({"render", "--kind", "quickStartWidget", "--family", "systemLarge", "--out", png}),
      2);
  EXPECT_NE(quilletErr().find("not offered in systemLarge"), std::string::npos) << quilletErr();
  // appIcon is listed for accessoryCircular alone, so accessoryCorner can be drawn here only
  // because --any-family lifts the check that refused systemLarge above. The display list goes to
  // stdout, where the parts of the picture can be found by name.
  ASSERT_EQ(quillet({"render", "--kind", "appIcon", "--family", "accessoryCorner", "--any-family",
                     "--out", png, "--display-list"},
                    &output),
            0)
      << quilletErr();
  EXPECT_NE(output.find("image ic_speedometer_back_part_s"), std::string::npos) << output;
  // The sidecar takes the picture's name with .links.json in place of .png, the rule by which the
  // other tests build their paths.
  EXPECT_TRUE(std::filesystem::exists(folder / "w.links.json"));
  for (const std::vector<std::string>& usage :
       {std::vector<std::string>{},
        {"render", "--kind", "appIcon"},
        {"tap", "--kind", "appIcon"},
        {"serve"},
        {"list", "--scale", "0"},
        {"render", "--kind", "nope", "--family", "systemSmall", "--out", png}}) {
    // The first entry is empty, and front() on an empty vector is undefined, hence the check
    // before printing it.
    EXPECT_EQ(quillet(usage), 2) << (usage.empty() ? "" : usage.front());
  }
  // Each refusal says what is wrong, then the usage.
  const struct {
    std::vector<std::string> arguments;
    const char* says;
  } refusals[] = {
      {{"list", "--data-dir"}, "quillet: --data-dir needs a value"},
      {{"list", "--device", ""}, "quillet: --device needs a value"},
      {{"list", "--scale"}, "quillet: --scale takes a number"},
      {{"list", "--scale", "big"}, "quillet: --scale takes a number"},
      {{"list", "--bogus"}, "quillet: unknown argument '--bogus'"},
      {{"list", "--scale=2"}, "quillet: unknown argument '--scale=2'"},
      {{"list", "draw"}, "quillet: unknown argument 'draw'"},
      {{"list", "serve"}, "quillet: one command at a time"},
      {{"--timeout", "0", "list"}, "quillet: --timeout takes a positive number of milliseconds"},
  };
  for (const auto& refusal : refusals) {
    EXPECT_EQ(quillet(refusal.arguments), 2) << refusal.says;
    // The reason has to be the very first thing on stderr; the usage may follow anywhere after it.
    EXPECT_TRUE(quilletErr().starts_with(refusal.says)) << quilletErr();
    EXPECT_NE(quilletErr().find("usage: quillet"), std::string::npos) << quilletErr();
  }
  // Asking for help is no usage error: the usage goes to stdout and the exit is 0.
  for (const std::vector<std::string>& help :
       {std::vector<std::string>{"--help"}, {"-h"}, {"render", "--kind", "appIcon", "--help"}}) {
    std::string usage;
    EXPECT_EQ(quillet(help, &usage), 0) << help.back() << " " << quilletErr();
    EXPECT_TRUE(usage.starts_with("usage: quillet")) << usage;
    for (const char* flag : {"--data-dir D", "--instance K:F", "--timeout MS", "--display-list"}) {
      EXPECT_NE(usage.find(flag), std::string::npos) << flag;
    }
  }
}

TEST_F(QuilletProgramTest, ServedWidgetsFollowTheAppAndTheirTapsDriveIt) {
  // Real time and a long run, so the host waits for the test; SIGTERM ends it the orderly way.
  Child host({"--data-dir", data().string(), "--consent", "--answer", "Action__Accept", "--answer",
              "Action__Save", "--answer", "Action__OK", "--listen", "--replay", kQuilletSample,
              "--speed", "1", "--run-for", "600"},
             errFile(), environment());
  // Before this line appears the app may not be reachable yet, and a tap would end as if no app
  // were running.
  ASSERT_TRUE(host.waitFor("listening ")) << host.output();

  ChildProcess serve(
      QUILLET_BINARY,
      {"--data-dir", data().string(), "serve", "--instance", "quickStartWidget:systemMedium",
       "--instance", "lastTripWidget:systemMedium", "--out", widgets().string()},
      {folder / "serve-stderr.txt", environment()});
  const std::filesystem::path sidecar = widgets() / "quickStartWidget-systemMedium.links.json";
  // Lines before the match, such as those of lastTripWidget, are consumed on the way. The sidecar
  // is read right after this, so serve has to have it in place before it announces the picture.
  ASSERT_TRUE(serve.waitFor("rendered org.korvane.Korvane.Quillet.quickStartWidget systemMedium " +
                            (widgets() / "quickStartWidget-systemMedium.png").string()))
      << serve.output();
  // The totals view: a start button.
  const auto start = linkRegion(sidecar, "widget://startRecording");
  ASSERT_TRUE(start) << platform::files::read(sidecar).value_or("no sidecar");

  std::string output;
  ASSERT_EQ(tap("quickStartWidget", "systemMedium", *start, &output), 0) << quilletErr();
  EXPECT_EQ(output, "opened widget://startRecording\n");
  ASSERT_TRUE(host.waitFor("state 1 route")) << host.output();

  // The app stores the recording and reloads the kind; the widget shows the pause button.
  std::optional<platform::Rect> pause;
  // The sidecar is looked at before each wait, as the wanted rendering may already be there with
  // no further line to come. A "rendered " line can belong to the other widget or to an earlier
  // state, so up to 100 are tried; a timeout or the end of serve's output leaves the loop at once.
  for (int line = 0; line < 100; ++line) {
    pause = linkRegion(sidecar, "widget://pauseRecording");
    if (pause || !serve.waitFor("rendered ")) break;
  }
  ASSERT_TRUE(pause) << serve.output();
  ASSERT_EQ(tap("quickStartWidget", "systemMedium", *pause, &output), 0) << quilletErr();
  EXPECT_EQ(output, "opened widget://pauseRecording\n");
  ASSERT_TRUE(host.waitFor("state 2 route")) << host.output();
  // waitFor() only moves forward, so this also fixes an order: the app reports the new state
  // before it reports the URL as accepted. With the two checks swapped, the state line would
  // already be read past.
  EXPECT_TRUE(host.waitFor("open-url widget://pauseRecording accepted")) << host.output();

  // Paused: end and resume side by side.
  std::optional<platform::Rect> end;
  for (int line = 0; line < 100; ++line) {
    end = linkRegion(sidecar, "widget://endRecording");
    if (end || !serve.waitFor("rendered ")) break;
  }
  ASSERT_TRUE(end) << serve.output();
  // One rendering has to hold both buttons, so no further line is waited for.
  EXPECT_TRUE(linkRegion(sidecar, "widget://resumeRecording"));

  // Exit code 0 after SIGTERM shows that the program handles the signal and leaves by itself; a
  // child ended by the signal would give -1 from finish().
  serve.terminate();
  EXPECT_EQ(serve.finish(), 0) << platform::files::read(folder / "serve-stderr.txt").value_or("");
  host.terminate();
  EXPECT_EQ(host.finish(), 0);
}

TEST_F(QuilletProgramTest, TheLastTripsMapOpensTheSavedTrip) {
  Child recording(korvane::testing_support::recordSampleTrip(data(), kQuilletSample), errFile(),
                  environment());
  // The recording run has to be over before the next host opens the same data folder, and the trip
  // must be saved by then for the widget to show it.
  ASSERT_EQ(recording.finish(), 0) << recording.output();
  Child host({"--data-dir", data().string(), "--listen", "--run-for", "600"}, errFile(),
             environment());
  ASSERT_TRUE(host.waitFor("listening ")) << host.output();

  const std::string picture = (widgets() / "lastTripWidget-systemLarge.png").string();
  ASSERT_EQ(
      quillet({"render", "--kind", "lastTripWidget", "--family", "systemLarge", "--out", picture}),
      0)
      << quilletErr();
  const auto sidecar = widgets() / "lastTripWidget-systemLarge.links.json";
  const auto map = linkRegion(sidecar, "widget://lastTripMap");
  ASSERT_TRUE(map) << platform::files::read(sidecar).value_or("no sidecar");
  EXPECT_TRUE(linkRegion(sidecar, "widget://lastTripSpeedGraph"));
  std::string output;
  ASSERT_EQ(tap("lastTripWidget", "systemLarge", *map, &output), 0) << quilletErr();
  EXPECT_EQ(output, "opened widget://lastTripMap\n");
  EXPECT_TRUE(host.waitFor("open-url widget://lastTripMap accepted")) << host.output();
  host.terminate();
  EXPECT_EQ(host.finish(), 0);
}

TEST_F(QuilletProgramTest, ATapWithoutAnAppExitsAsKorvaneOpenDoes) {
  const std::string png = (widgets() / "quickStartWidget-systemSmall.png").string();
  // Rendered first, so that the tap below fails for lack of an app and not for lack of a
  // rendering, which has an exit code of its own.
  ASSERT_EQ(
      quillet({"render", "--kind", "quickStartWidget", "--family", "systemSmall", "--out", png}), 0)
      << quilletErr();
  std::string output;
  EXPECT_EQ(tap("quickStartWidget", "systemSmall", platform::Rect::make(80, 120, 2, 2), &output),
            3);
  EXPECT_NE(quilletErr().find("no korvane is listening"), std::string::npos) << quilletErr();
  EXPECT_EQ(output, "");
  // Nothing rendered for the medium family: nothing to tap.
  EXPECT_EQ(tap("quickStartWidget", "systemMedium", platform::Rect::make(80, 120, 2, 2), &output),
            1);
  // Nor when its links are far longer than any widget's: they are not read at all.
  const auto sidecar = widgets() / "quickStartWidget-systemSmall.links.json";
  const std::string links = *platform::files::read(sidecar);
  // Blanks after a JSON text leave it valid, so the 1048576 added spaces change its size and
  // nothing else. The same tap got as far as looking for an app before, with exit code 3; now it
  // ends with 1.
  ASSERT_TRUE(
      platform::files::writeAtomically(sidecar, links + std::string(std::size_t{1} << 20, ' ')));
  EXPECT_EQ(tap("quickStartWidget", "systemSmall", platform::Rect::make(80, 120, 2, 2), &output),
            1);
  EXPECT_NE(quilletErr().find("no rendering to tap"), std::string::npos) << quilletErr();
}

}  // namespace
