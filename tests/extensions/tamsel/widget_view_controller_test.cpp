/*
 * Drives the Today widget's view controller through a host and checks the rows it holds, the cells
 * it shows and the pixels it draws. A payload goes into the shared defaults suite as the app would
 * write it, and reaches the widget either through an explicit update or, while the widget is
 * visible, through its observation of the suite. Observed writes arrive when the task environment
 * is run, so the tests run it until idle before they look. The host's factory fills the fixture's
 * widget pointer, so a host has to be made before that pointer is used.
 */
#include "extensions/tamsel/widget_view_controller.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/bridge/shared/app_group_defaults_storage.hpp"
#include "extensions/tamsel/tamsel_bundle.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/sandbox.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/localization/localization.hpp"
#include "platform/today/today_host.hpp"

namespace korvane {
namespace {

using platform::today::WidgetUpdateResult;
using Rows = std::vector<WidgetInfo>;

const std::string kOff = "Not recording";
const std::string kOn = "Recording";
const std::string kPaused = "Recording paused";
const std::string kDistance = "Distance";
const std::string kTime = "Time";

/// A data folder with the group's suite, the widget's bundle and a Today host around a widget.
class WidgetViewControllerTest : public ::testing::Test {
 protected:
  // The nibs are registered before a test body can make its first widget.
  WidgetViewControllerTest() { registerTamselNibs(); }

  // Each widget shares the fixture's suite, so what appWrites() stores is what the widget reads.
  std::shared_ptr<WidgetViewController> makeWidget() const {
    return std::make_shared<WidgetViewController>(suite, texts);
  }
  platform::today::TodayHost makeHost(
      std::shared_ptr<platform::today::ExtensionContext> context = nullptr,
      platform::UserInterfaceStyle style = platform::UserInterfaceStyle::light) {
    platform::today::TodayHostOptions options;
    options.widgetHeight = WidgetViewController::kLayoutHeight;
    options.context = std::move(context);
    options.style = style;
    // The factory also stores the widget in the fixture, so tests can call it directly while the
    // host shows it. Making another host replaces the pointer. The lambda uses members alone, so
    // it does not depend on this function's locals.
    return platform::today::TodayHost([&] { return widget = makeWidget(); }, options);
  }
  /// What the app writes: a payload's text, through a storage of its own.
  void appWrites(const std::string& text) const {
    // The payload is stored as raw bytes, not as a string value, and malformed text goes in
    // unchanged.
    suite->set(platform::DefaultsValue(platform::Data(text.begin(), text.end())),
               "kUIKitWidgetData");
  }
  static Rows rows(WidgetViewController& widget) {
    Rows shown;
    for (const auto& row : widget.dataSource().rows()) shown.push_back(row->item());
    return shown;
  }
  /// The rows as the table's cells show them.
  static Rows cellTexts(WidgetViewController& widget) {
    Rows shown;
    const auto table = widget.tableView();
    // The layout has to be up to date before the cells are asked for, or they might not match the
    // latest reload.
    table->layoutIfNeeded();
    for (std::size_t row = 0; row < table->numberOfRows(0); ++row) {
      const auto cell = std::dynamic_pointer_cast<WidgetInfoTableCell>(table->cellForRow({0, row}));
      // A missing cell or one of another type gives an empty list, which fails the comparison with
      // three expected rows.
      if (!cell) return {};
      shown.push_back({cell->titleLabel.lock()->text(), cell->valueLabel.lock()->text()});
    }
    return shown;
  }

  // Members are built in this order and destroyed in reverse: the sandbox needs the folder, the
  // suite needs the sandbox, and the environment outlasts them all. The fixture's hold on the
  // widget is released first.
  platform::testing::TaskEnvironment environment;
  platform::files::ScratchDirectory folder{"tamsel"};
  platform::Sandbox sandbox{folder.path()};
  std::shared_ptr<platform::UserDefaults> suite = AppGroupDefaultsStorage::openSuite(sandbox);
  std::shared_ptr<const platform::LocalizationTable> texts = loadTamselTexts();
  std::shared_ptr<WidgetViewController> widget;
};

TEST_F(WidgetViewControllerTest, RowsFollowThePayloadAndAnUpdateAlwaysReportsNewData) {
  const auto fresh = makeWidget();
  // Before its first update a widget shows zero values, unlike the empty ones it shows after an
  // update that finds no usable payload.
  EXPECT_EQ(rows(*fresh), (Rows{{kOff, ""}, {kDistance, "0.0 km"}, {kTime, "00:00"}}));

  struct Case {
    const char* stored;  // nullptr: nothing stored
    Rows shown;
  };
  // States 0, 1 and 2 keep the payload's distance and time, even when not recording. State 3 is
  // rejected as a whole: its distance and time are well formed, yet the rows come out as if
  // nothing were stored.
  const Case cases[] = {
      {nullptr, {{kOff, ""}, {kDistance, ""}, {kTime, ""}}},
      {R"({"routeManagerState":3,"distance":"2.3km","timeSummary":"05:07"})",
       {{kOff, ""}, {kDistance, ""}, {kTime, ""}}},
      {"not JSON", {{kOff, ""}, {kDistance, ""}, {kTime, ""}}},
      {R"({"routeManagerState":1,"distance":"2.3km","timeSummary":"05:07"})",
       {{kOn, ""}, {kDistance, "2.3km"}, {kTime, "05:07"}}},
      {R"({"routeManagerState":2,"distance":"2.3km","timeSummary":"05:07"})",
       {{kPaused, ""}, {kDistance, "2.3km"}, {kTime, "05:07"}}},
      {R"({"routeManagerState":0,"distance":"12.0km","timeSummary":"1:02:03"})",
       {{kOff, ""}, {kDistance, "12.0km"}, {kTime, "1:02:03"}}},
  };
  // One widget goes through all the cases, so each update must replace the rows left by the case
  // before it.
  auto host = makeHost();
  for (const auto& c : cases) {
    if (c.stored) {
      appWrites(c.stored);
    } else {
      suite->removeObject("kUIKitWidgetData");
    }
    // Collecting the results in a list checks the number of calls as well as the value: the
    // completion must run exactly once, and before widgetPerformUpdate returns.
    std::vector<WidgetUpdateResult> results;
    widget->widgetPerformUpdate([&](WidgetUpdateResult result) { results.push_back(result); });
    EXPECT_EQ(results, std::vector<WidgetUpdateResult>{WidgetUpdateResult::newData});
    EXPECT_EQ(rows(*widget), c.shown) << (c.stored ? c.stored : "nothing stored");
    EXPECT_EQ(cellTexts(*widget), c.shown) << (c.stored ? c.stored : "nothing stored");
  }
  // Nothing changed: new data all the same, and the widget wrote nothing.
  std::vector<WidgetUpdateResult> again;
  widget->widgetPerformUpdate([&](WidgetUpdateResult result) { again.push_back(result); });
  EXPECT_EQ(again, std::vector<WidgetUpdateResult>{WidgetUpdateResult::newData});
  // The one entry is the payload stored by the last case; a key written by the widget would make
  // it two.
  EXPECT_EQ(suite->dictionaryRepresentation().size(), 1u);
}

TEST_F(WidgetViewControllerTest, WhileVisibleTheWidgetFollowsTheAppsWritesAndOnlyThen) {
  auto host = makeHost();
  // Creating the widget in its host loads nothing; the first reload comes with the appearance.
  EXPECT_EQ(widget->reloadCount(), 0);
  host.appear();
  EXPECT_EQ(widget->reloadCount(), 1) << "the observation reports the current value at once";

  appWrites(R"({"routeManagerState":1,"distance":"0.4km","timeSummary":"00:31"})");
  environment.runUntilIdle();
  EXPECT_EQ(widget->reloadCount(), 2);
  EXPECT_EQ(rows(*widget), (Rows{{kOn, ""}, {kDistance, "0.4km"}, {kTime, "00:31"}}));

  // Appearing again (without disappearing) keeps one registration.
  widget->viewWillAppear(false);
  // The count is taken after the second appearance, which may reload by itself. From there one
  // write must add one reload; a doubled registration would add two.
  const int afterSecondAppearance = widget->reloadCount();
  appWrites(R"({"routeManagerState":1,"distance":"0.9km","timeSummary":"01:02"})");
  environment.runUntilIdle();
  EXPECT_EQ(widget->reloadCount(), afterSecondAppearance + 1);

  host.disappear();
  const int afterDisappearance = widget->reloadCount();
  appWrites(R"({"routeManagerState":2,"distance":"1.1km","timeSummary":"01:30"})");
  environment.runUntilIdle();
  EXPECT_EQ(widget->reloadCount(), afterDisappearance);
  // The paused payload is already in the suite, but the hidden widget still shows the rows of the
  // write before it.
  EXPECT_EQ(rows(*widget), (Rows{{kOn, ""}, {kDistance, "0.9km"}, {kTime, "01:02"}}));

  // An explicit update reads the suite without any observation, and an empty completion is
  // accepted.
  widget->widgetPerformUpdate({});
  EXPECT_EQ(rows(*widget), (Rows{{kPaused, ""}, {kDistance, "1.1km"}, {kTime, "01:30"}}));
  host.appear();
  EXPECT_EQ(rows(*widget), (Rows{{kPaused, ""}, {kDistance, "1.1km"}, {kTime, "01:30"}}));
}

TEST_F(WidgetViewControllerTest, AWidgetGoneWhileVisibleLeavesNoObserverBehind) {
  std::weak_ptr<WidgetViewController> gone;
  {
    const auto visible = makeWidget();
    visible->viewWillAppear(false);
    gone = visible;
  }  // destroyed while visible, without any disappearance
  // The observation must not own the widget: a strong reference held by it would keep the widget
  // alive here.
  EXPECT_TRUE(gone.expired());
  // This write comes after the widget is gone, so running the environment would reach a
  // registration left behind.
  appWrites(R"({"routeManagerState":1,"distance":"5.0km","timeSummary":"10:00"})");
  EXPECT_NO_FATAL_FAILURE(environment.runUntilIdle());
}

TEST_F(WidgetViewControllerTest, ATapOpensTheAppOnlyThroughAnExtensionContext) {
  {
    auto host = makeHost();
    host.appear();
    host.tap();  // no context: nothing happens
    EXPECT_EQ(widget->extensionContext(), nullptr);
  }
  platform::AppOpenerOptions opener;
  // Nothing listens on this path in the scratch folder, so the tap's attempt ends as notRunning
  // without reaching a running app.
  opener.socketPath = folder.path() / "nobody.sock";
  const auto context = std::make_shared<platform::today::ExtensionContext>(opener);
  auto host = makeHost(context);
  host.appear();
  host.tap();
  // The test shares the context with the host and reads the tap's result from it. A missing result
  // stops the test before it is dereferenced.
  ASSERT_TRUE(context->lastOpenResult());
  EXPECT_EQ(context->lastOpenResult()->outcome, platform::AppOpenOutcome::notRunning);
}

TEST_F(WidgetViewControllerTest, ThreeRowsOfBlackTextOnThePlatterInBothAppearances) {
  appWrites(R"({"routeManagerState":2,"distance":"12.3km","timeSummary":"1:05:07"})");
  for (const auto style :
       {platform::UserInterfaceStyle::light, platform::UserInterfaceStyle::dark}) {
    auto host = makeHost(nullptr, style);
    host.appear();
    const auto image = host.render();
    const double scale = image->scale();
    // The expected width is 390 - 32 = 358 points, turned into pixels by the image's own scale.
    EXPECT_EQ(image->pixelWidth(), static_cast<int>((390 - 32) * scale));
    EXPECT_EQ(image->pixelHeight(), static_cast<int>(WidgetViewController::kLayoutHeight * scale));
    // Each row's title (left third) and value (right third, not in the tracking row) hold dark
    // text pixels; a row's top and bottom edges hold none.
    const auto darkPixels = [&](double x0, double x1, double y0, double y1) {
      // Bounds are given in points and scaled to pixels, with the far edges excluded, so
      // neighbouring areas do not count a pixel twice. The alpha bound keeps translucent dark
      // pixels out.
      int count = 0;
      for (int y = static_cast<int>(y0 * scale); y < static_cast<int>(y1 * scale); ++y) {
        for (int x = static_cast<int>(x0 * scale); x < static_cast<int>(x1 * scale); ++x) {
          const platform::Color c = image->pixel(x, y);
          if (c.alpha > 0.9 && c.red < 0.25 && c.green < 0.25 && c.blue < 0.25) ++count;
        }
      }
      return count;
    };
    const double width = 390 - 32;
    for (int row = 0; row < 3; ++row) {
      const double top = row * WidgetInfoTableCell::kRowHeight;
      // With a width of 358, titles are sought from 16 to about 119 points and values from about
      // 239 to 342, in a band 19 points high.
      EXPECT_GT(darkPixels(16, width / 3, top + 8, top + 27), 20) << "title of row " << row;
      const int values = darkPixels(width * 2 / 3, width - 16, top + 8, top + 27);
      if (row == 0) {
        EXPECT_EQ(values, 0) << "the tracking row has no value";
      } else {
        EXPECT_GT(values, 20) << "value of row " << row;
      }
      // Below the first row, this strip also catches text running over from the row above.
      EXPECT_EQ(darkPixels(16, width - 16, top, top + 2), 0) << "row " << row;
    }
  }
}

}  // namespace
}  // namespace korvane
