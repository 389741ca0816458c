// The picker graph of the replayed sample drive, rendered at the phone's size and scale, light
// and dark: the PNGs land in the test's working folder (the build tree) and are probed here.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/kit/named_colors.hpp"
#include "app/modules/saved_trip/picker_graph_view.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/ui/renderer.hpp"
#include "platform/ui/window.hpp"
#include "tests/app/kit/fake_screen_environment.hpp"
#include "tests/app/modules/saved_trip/saved_trip_test_support.hpp"
#include "tests/support/render_folder.hpp"

namespace korvane {
namespace {

using platform::Color;
using platform::Point;
using platform::UserInterfaceStyle;
using platform::charts::AxisDependency;

constexpr double kScale = 3;

double distance(const Color& a, const Color& b) {
  return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue);
}

class GraphPngTest : public ::testing::TestWithParam<UserInterfaceStyle> {
 protected:
  void SetUp() override {
    // A window of the phone's screen and traits, as tall as the picker.
    window = platform::Window::create(platform::Rect::make(0, 0, 390, 350), phone.screen);
    window->setWindowTraits(phone.traits());
    window->setOverrideUserInterfaceStyle(GetParam());
    // The screen behind the picker: the system background of the appearance.
    backdrop = platform::View::create(platform::Rect::make(0, 0, 390, 350));
    backdrop->setBackgroundColor(GetParam() == UserInterfaceStyle::dark ? Color::black()
                                                                        : Color::white());
    picker = PickerGraphView::create(platform::Rect::make(0, 0, 390, 350));
    backdrop->addSubview(picker);
    window->addSubview(backdrop);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    model =
        testing::graphViewModel(testing::sampleDrive(), std::make_shared<testing::GraphSettings>());
  }

  std::shared_ptr<const platform::Image> render(const std::string& name) {
    picker->configure(model->graphConfiguration());
    window->layoutIfNeeded();
    const std::string style = GetParam() == UserInterfaceStyle::dark ? "-dark" : "";
    const auto path = renders.path() / (name + style + ".png");
    EXPECT_TRUE(platform::Renderer::writePNG(*backdrop, kScale, path)) << path;
    return platform::Renderer::render(*backdrop, kScale);
  }

  /// The picker's pixel at a point of the graph.
  Color pixel(const platform::Image& image, Point inGraph) const {
    const Point p = graph().convert(inGraph, picker.get());
    return image.pixel(static_cast<int>(p.x * kScale), static_cast<int>(p.y * kScale));
  }

  GraphView& graph() const { return *picker->graphView.lock(); }
  Point entryPoint(std::size_t index) const {
    const auto& e = graph().data()->dataSet(0)->entries().at(index);
    return graph().transformer(AxisDependency::right)->pixelForValues(e.x, e.y);
  }
  Color lineBlue() const {
    return graph().traitCollection().resolve(color(NamedColor::kvLightBlue));
  }

  platform::testing::TaskEnvironment env;
  testing::FakeScreenEnvironment phone{platform::DeviceProfile::phone()};
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<platform::View> backdrop;
  std::shared_ptr<PickerGraphView> picker;
  std::shared_ptr<TripMapAndGraphsViewModel> model;
  testing_support::RenderFolder renders{"graph-png"};
};

TEST_P(GraphPngTest, SpeedGraphOfTheDrive) {
  const auto image = render("graph-speed");
  const auto& entries = graph().data()->dataSet(0)->entries();
  ASSERT_GT(entries.size(), 100u);
  const auto& viewPort = *graph().viewPortHandler();

  // The line, at the fastest entry.
  const auto moving = std::max_element(entries.begin(), entries.end(),
                                       [](const auto& a, const auto& b) { return a.y < b.y; });
  const Point on = entryPoint(static_cast<std::size_t>(moving - entries.begin()));
  EXPECT_LT(distance(pixel(*image, on), lineBlue()), 0.25);
  // Below it the fill fades towards the baseline.
  double previous = -1;
  for (const double share : {0.3, 0.5, 0.7, 0.9}) {
    const double y = on.y + (viewPort.contentBottom() - on.y) * share;
    const double d = distance(pixel(*image, Point{on.x, y}), lineBlue());
    EXPECT_GT(d, previous) << share;
    previous = d;
  }
  // Under a stop (a run of entries at 0) there is no fill where a moving stretch has it.
  std::size_t stop = 1;
  std::size_t end = 1;
  for (; stop < entries.size(); stop = end + 1) {
    for (end = stop; end < entries.size() && entries[end].y == 0; ++end) {
    }
    if (end > stop && entries[end - 1].x - entries[stop].x > 5) break;
  }
  ASSERT_LT(stop, entries.size());
  const double halfway = viewPort.contentBottom() - (viewPort.contentBottom() - on.y) / 2;
  const double stopX = graph()
                           .transformer(AxisDependency::right)
                           ->pixelForValues((entries[stop].x + entries[end - 1].x) / 2, 0)
                           .x;
  EXPECT_GT(distance(pixel(*image, Point{stopX, halfway}), lineBlue()),
            distance(pixel(*image, Point{on.x, halfway}), lineBlue()) + 0.2);

  // The border at the rounded edge differs from the inside next to it.
  const double midY = graph().bounds().midY();
  EXPECT_GT(distance(pixel(*image, Point{0.2, midY}), pixel(*image, Point{3, midY})), 0.05);

  // Captions: ink at the top of the value axis and at the right end of the time axis.
  const Color labels = graph().traitCollection().resolve(color(NamedColor::kvDarkGray));
  const auto inkIn = [&](double x0, double y0, double x1, double y1) {
    int ink = 0;
    for (double x = x0; x < x1; x += 1.0 / kScale) {
      for (double y = y0; y < y1; y += 1.0 / kScale) {
        ink += distance(pixel(*image, Point{x, y}), labels) < 0.3 ? 1 : 0;
      }
    }
    return ink;
  };
  EXPECT_GT(inkIn(viewPort.contentRight() + 2, 4, graph().bounds().width() - 1, 16), 5);
  EXPECT_GT(inkIn(viewPort.contentRight() - 20, viewPort.contentBottom() + 1,
                  graph().bounds().width() - 1, graph().bounds().height() - 1),
            5);

  // The marker stands centred on entry 0.
  const auto marker = picker->pickerMarker.lock();
  EXPECT_NEAR(marker->frame().midX(), graph().frame().minX() + entryPoint(0).x, 1e-9);
  EXPECT_FALSE(marker->isHidden());
}

TEST_P(GraphPngTest, AltitudeGraphOfTheDrive) {
  model->setSelectedGraphOption(TripMapAndGraphsGraphOption::altitude);
  const auto image = render("graph-altitude");
  EXPECT_GE(graph().rightAxis()->axisMinimum(), 400);  // the drive climbs from 410 m
  const Point on = entryPoint(graph().data()->dataSet(0)->entryCount() / 2);
  EXPECT_LT(distance(pixel(*image, on), lineBlue()), 0.25);
}

INSTANTIATE_TEST_SUITE_P(Appearances, GraphPngTest,
                         ::testing::Values(UserInterfaceStyle::light, UserInterfaceStyle::dark));

}  // namespace
}  // namespace korvane
