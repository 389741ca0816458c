/*
 * Checks a trip graph container placed in a real window: the description cells start with dashes
 * and take the texts given to them, and choices in the control or picks from the graph go on to
 * the container's delegate. SetUp builds a fresh window and container for each test. Taps are sent
 * to the window, so they reach the control the way a touch does. The container's children are held
 * weakly and have to be locked before use.
 */
#include "app/modules/saved_trip/trip_graph_container.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/foundation/testing/task_environment.hpp"
#include "platform/localization/localization.hpp"
#include "platform/ui/window.hpp"

namespace korvane {
namespace {

class RecordingContainerDelegate : public TripGraphContainerDelegate {
 public:
  std::vector<std::size_t> options;
  std::vector<std::size_t> entries;
  void didSelectGraphOption(std::size_t index) override { options.push_back(index); }
  void didSelectEntry(std::size_t index) override { entries.push_back(index); }
};

class TripGraphContainerTest : public ::testing::Test {
 protected:
  // Layout is forced at the end because tapSegment reads the segment frames straight away.
  void SetUp() override {
    window = platform::Window::create(platform::Rect::make(0, 0, 390, 560));
    container = TripGraphContainer::create(platform::Rect::make(0, 0, 390, 560));
    window->addSubview(container);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
  }

  RoundedUISegmentedControl& control() { return *container->segmentedControl.lock(); }
  // The segment's frame is in the control's coordinates, so its centre is converted to the
  // window's before the tap.
  void tapSegment(std::size_t index) {
    const platform::Rect frame = control().segmentFrame(index);
    window->tap(control().convert(platform::Point{frame.midX(), frame.midY()}, window.get()));
  }

  // Declared first and so destroyed last, after the window and the container.
  platform::testing::TaskEnvironment env;
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<TripGraphContainer> container;
};

TEST_F(TripGraphContainerTest, DescriptionShowsDashesUntilThePointIsDescribed) {
  EXPECT_EQ(control().titleForSegment(0), platform::localizedString("Graphs__Speed"));
  EXPECT_EQ(control().titleForSegment(1), platform::localizedString("Graphs__Altitude"));
  auto description = container->locationDescriptionView.lock();
  ASSERT_TRUE(description);
  // Strong pointers keep the cells at hand, so the same ones are read again after configure.
  const std::pair<std::shared_ptr<DataViewCell>, const char*> cells[] = {
      {description->locationViewCell.lock(), "DataCell__LocationTitle"},
      {description->dateViewCell.lock(), "DataCell__DateTitle"},
      {description->timeViewCell.lock(), "DataCell__TimeTitle"}};
  for (const auto& [cell, title] : cells) {
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->title(), platform::localizedString(title));
    EXPECT_EQ(cell->value().string(), "-");
  }
  // The location is long: it starts after its title instead of running under it.
  EXPECT_FALSE(cells[0].first->shouldValueIntersectsWitTitle());
  EXPECT_TRUE(cells[1].first->shouldValueIntersectsWitTitle());

  // The three texts differ, so a value that landed in the wrong cell would be noticed.
  description->configure({platform::AttributedString("Limmatquai, Zürich"),
                          platform::AttributedString("Jun 1, 2025"),
                          platform::AttributedString("8:03:20 AM")});
  EXPECT_EQ(cells[0].first->value().string(), "Limmatquai, Zürich");
  EXPECT_EQ(cells[1].first->value().string(), "Jun 1, 2025");
  EXPECT_EQ(cells[2].first->value().string(), "8:03:20 AM");
}

TEST_F(TripGraphContainerTest, ForwardsChoicesOnlyToADelegate) {
  tapSegment(1);  // no delegate: the control moves, nothing else happens
  EXPECT_EQ(control().selectedSegmentIndex(), 1);
  // Without a delegate this has to return quietly; the single 4 expected at the end also shows
  // that the pick was not kept for later.
  container->didSelectEntry(4);

  auto delegate = std::make_shared<RecordingContainerDelegate>();
  container->delegate = delegate;
  // The first tap left segment 1 selected, so this one is a real change. The list holds just 0
  // because the earlier choice had nowhere to go.
  tapSegment(0);
  EXPECT_EQ(delegate->options, (std::vector<std::size_t>{0}));
  // The picker graph reports its picks through the container.
  auto graph = container->graphView.lock();
  ASSERT_TRUE(graph);
  EXPECT_EQ(graph->delegate.lock(), container);
  container->didSelectEntry(4);
  EXPECT_EQ(delegate->entries, (std::vector<std::size_t>{4}));
}

}  // namespace
}  // namespace korvane
