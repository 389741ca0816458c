/*
 * Turns trip entries into a marker position and reports the chosen entry to a delegate. Steps,
 * drags and chart taps all end in pick(), which stores the index, moves the marker and tells the
 * delegate; configure() does the last two without changing the index. moveMarker() writes the
 * entry's x into the marker's leading constraint, and layoutSubviews() reads that constant back to
 * place the marker and its indicator. registerNib() has to run before create(), since the nib
 * fills the outlets the other methods work through.
 */
#include "app/modules/saved_trip/picker_graph_view.hpp"

#include <algorithm>
#include <vector>

#include "app/kit/kit_assets.hpp"
#include "app/kit/named_colors.hpp"
#include "platform/ui/nib.hpp"

namespace korvane {

using platform::Rect;

namespace {

constexpr double kMarkerHeight = 30;     // points
constexpr double kButtonRowHeight = 48;  // points
constexpr double kButtonSize = 40;       // points

std::shared_ptr<platform::Button> stepButton(const char* imageName) {
  auto button = std::make_shared<platform::Button>(Rect::make(0, 0, kButtonSize, kButtonSize));
  button->setImage(imageNamed(imageName));
  return button;
}

// The nib: the marker row over the chart, the minus and plus buttons below it; the drag area
// starts kDragOffset right of the chart.
void addPickerGraphNib() {
  // The content view returned at the end holds the subviews; the owner's outlets are weak and
  // would expire without it.
  platform::NibRegistry::main().add(
      std::string(PickerGraphView::kTypeName), [](const platform::NibOwner& nibOwner) {
        auto& owner = nibOwner.as<PickerGraphView>();
        auto content = platform::View::create(Rect::make(0, 0, 390, 350));
        auto graph = std::make_shared<GraphView>();
        auto container = platform::View::create(Rect{});
        // The container only gives handlePan() a coordinate space, so it takes no touches itself
        // and leaves them to the chart.
        container->setUserInteractionEnabled(false);
        auto indicator = platform::View::create(Rect{});
        indicator->setBackgroundColor(color(NamedColor::kvLightBlue));
        indicator->setUserInteractionEnabled(false);
        auto marker = std::make_shared<platform::ImageView>(imageNamed("graphPickerMarker"));
        marker->setUserInteractionEnabled(true);
        auto minus = stepButton("mapMinusChartControlIcon");
        auto plus = stepButton("mapPlusChartControlIcon");
        minus->setAccessibilityIdentifier("pickerGraph.minus");
        plus->setAccessibilityIdentifier("pickerGraph.plus");
        minus->addTarget(owner, &PickerGraphView::minusTapped,
                         platform::ControlEvent::touchUpInside, "minusTapped:");
        plus->addTarget(owner, &PickerGraphView::plusTapped, platform::ControlEvent::touchUpInside,
                        "plusTapped:");
        content->addSubviews({graph, container, indicator, marker, minus, plus});
        // This constraint's constant is where the marker's position is stored between moveMarker()
        // and layoutSubviews().
        auto leading = marker->leadingAnchor().constraint(graph->leadingAnchor());
        leading->setActive(true);

        owner.graphView = graph;
        owner.pickerContainer = container;
        owner.pickerMarker = marker;
        owner.pickerMarkerVerticalIndicator = indicator;
        owner.pickerLeadingConstraint = leading;
        owner.minusButton = minus;
        owner.plusButton = plus;
        return std::vector<std::shared_ptr<platform::View>>{content};
      });
}

}  // namespace

std::shared_ptr<PickerGraphView> PickerGraphView::create(const Rect& frame) {
  auto view = XibView::make<PickerGraphView>(frame);
  view->awakeFromNib();
  return view;
}

void PickerGraphView::registerNib() {
  addPickerGraphNib();
}

void PickerGraphView::awakeFromNib() {
  XibView::awakeFromNib();
  // The view owns pan_, so a strong pointer in the handler would form a cycle and neither would be
  // freed.
  std::weak_ptr<platform::View> weak = weak_from_this();
  pan_ = std::make_shared<platform::PanGestureRecognizer>([weak](platform::GestureRecognizer& r) {
    if (auto view = std::static_pointer_cast<PickerGraphView>(weak.lock())) {
      view->handlePan(static_cast<platform::PanGestureRecognizer&>(r));
    }
  });
  if (auto marker = pickerMarker.lock()) marker->addGestureRecognizer(pan_);
}

// The inverse of the split in layoutSubviews(): a 200-point chart needs 30 + 200 + 48 = 278
// points, and a 278-point view gives its chart 200 again. Both must change together.
double PickerGraphView::heightAround(double chartHeight) {
  return kMarkerHeight + chartHeight + kButtonRowHeight;
}

void PickerGraphView::layoutSubviews() {
  XibView::layoutSubviews();
  auto content = contentView();
  auto graph = graphView.lock();
  if (!content || !graph) return;
  content->setFrame(bounds());
  const double width = bounds().width();
  // A view shorter than the 78 points of the two rows gets a chart of height 0, not a negative
  // one.
  const double chartHeight = std::max(0.0, bounds().height() - kMarkerHeight - kButtonRowHeight);
  graph->setFrame(Rect::make(0, kMarkerHeight, width, chartHeight));
  if (auto container = pickerContainer.lock()) {
    container->setFrame(Rect::make(kDragOffset, 0, std::max(0.0, width - kDragOffset),
                                   kMarkerHeight + chartHeight));
  }
  // Centres the 40-point buttons in their 48-point row: in a 350-point view the chart is 272 tall
  // and the buttons start at 30 + 272 + 4 = 306.
  const double buttonsY = kMarkerHeight + chartHeight + (kButtonRowHeight - kButtonSize) / 2;
  if (auto minus = minusButton.lock()) {
    minus->setFrame(Rect::make(8, buttonsY, kButtonSize, kButtonSize));
  }
  if (auto plus = plusButton.lock()) {
    plus->setFrame(Rect::make(width - 8 - kButtonSize, buttonsY, kButtonSize, kButtonSize));
  }
  // Has to come after the graph's frame is set, because the entry's pixel depends on the chart's
  // size, and before the constant is read below.
  moveMarker();
  // The marker follows its leading constraint, read here.
  const auto marker = pickerMarker.lock();
  const auto leading = pickerLeadingConstraint.lock();
  if (marker && leading) {
    const double x = graph->frame().minX() + leading->constant();
    marker->setFrame(Rect::make(x, 0, 2 * kMarkerHalfWidth + kIndicatorWidth, kMarkerHeight));
    if (auto indicator = pickerMarkerVerticalIndicator.lock()) {
      indicator->setFrame(
          Rect::make(x + kMarkerHalfWidth, kMarkerHeight, kIndicatorWidth, chartHeight));
    }
  }
}

// Null stands for no chart, no data or no data set; callers take it as nothing to do.
std::shared_ptr<platform::charts::LineChartDataSet> PickerGraphView::dataSet() const {
  auto graph = graphView.lock();
  if (!graph || !graph->data() || graph->data()->dataSetCount() == 0) return nullptr;
  return graph->data()->dataSet(0);
}

// The stored index survives, so the same entry is picked in the new data. The data goes in first,
// because both calls at the end read the new data set.
void PickerGraphView::configure(const TripGraphConfiguration& configuration) {
  auto graph = graphView.lock();
  if (!graph) return;
  graph->configure(configuration);
  graph->setDelegate(std::static_pointer_cast<PickerGraphView>(shared_from_this()));
  moveMarker();
  tellDelegate();
}

void PickerGraphView::step(int by) {
  const auto set = dataSet();
  if (!set) return;
  // The index is unsigned, so a step back from the first entry ends here, before the subtraction
  // could wrap.
  if (by < 0 && lastEntryIndex_ == 0) return;
  const std::size_t index = by < 0 ? lastEntryIndex_ - 1 : lastEntryIndex_ + 1;
  // With 5 entries a plus on index 4 gives 5 and is ignored; the marker stays and the delegate
  // hears nothing.
  if (index >= set->entryCount()) return;
  pick(index);
}

void PickerGraphView::handlePan(platform::PanGestureRecognizer& recognizer) {
  auto graph = graphView.lock();
  auto container = pickerContainer.lock();
  if (!graph || !container || !graph->data()) return;
  const platform::Point inContainer = recognizer.location(container.get());
  // Moves the touch into the chart's x: 10 points into the container is 55 points into the chart.
  const platform::Point inChart{inContainer.x + kDragOffset, inContainer.y};
  const auto highlight = graph->highlightForTouch(inChart);
  // A drag to where the chart finds no entry leaves the last pick standing.
  if (!highlight) return;
  const auto* entry = graph->data()->entryForHighlight(*highlight);
  const auto set = dataSet();
  if (!entry || !set) return;
  if (const auto index = set->entryIndex(*entry)) pick(*index);
}

// Reached through the delegate set in configure(). The entry is looked up in the first data set,
// and one that is not found there is dropped.
void PickerGraphView::chartValueSelected(platform::charts::LineChartView&,
                                         const platform::charts::ChartDataEntry& entry,
                                         const platform::charts::Highlight&) {
  const auto set = dataSet();
  if (!set) return;
  if (const auto index = set->entryIndex(entry)) pick(*index);
}

void PickerGraphView::pick(std::size_t index) {
  // Stored first, because moveMarker() and tellDelegate() both read it.
  lastEntryIndex_ = index;
  moveMarker();
  tellDelegate();
}

void PickerGraphView::tellDelegate() {
  const auto set = dataSet();
  // A kept index can lie past the end of a newly configured, shorter data set; it is then not
  // reported.
  if (!set || lastEntryIndex_ >= set->entryCount()) return;
  if (auto listener = delegate.lock()) listener->didSelectEntry(lastEntryIndex_);
}

void PickerGraphView::moveMarker() {
  auto graph = graphView.lock();
  const auto set = dataSet();
  if (!graph || !set) return;
  const auto* entry = set->entryForIndex(lastEntryIndex_);
  if (!entry) return;
  // Worked out afresh on each call, because zooming, moving or resizing the chart changes the
  // pixel of the same entry.
  const platform::Point position = graph->transformer(platform::charts::AxisDependency::right)
                                       ->pixelForValues(entry->x, entry->y);
  bool moved = false;
  if (auto leading = pickerLeadingConstraint.lock()) {
    // Puts the indicator's middle on the entry: for x = 100 the constant is 100 - 28 - 1.5 = 70.5,
    // so the 59-point marker spans 70.5 to 129.5 and the indicator 98.5 to 101.5.
    const double constant = position.x - kMarkerHalfWidth - kIndicatorWidth / 2;
    moved = leading->constant() != constant;
    if (moved) leading->setConstant(constant);
  }
  // An entry scrolled out of the chart hides the marker, but its constant was still updated, so it
  // reappears in the right place.
  const bool shown = graph->viewPortHandler()->isInBoundsX(position.x);
  if (auto marker = pickerMarker.lock()) marker->setHidden(!shown);
  if (auto indicator = pickerMarkerVerticalIndicator.lock()) indicator->setHidden(!shown);
  // Only a moved marker needs another layout: asking for one every time would make each layout
  // pass of a window schedule the next, for ever.
  if (moved) setNeedsLayout();
}

}  // namespace korvane
