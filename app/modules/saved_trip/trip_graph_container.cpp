/*
 * Builds the graph panel, lays it out by hand and passes the user's picks upward. The nib's loader
 * fills the outlets, then awakeFromNib() titles the segments and makes the container the graph's
 * delegate; from there a pick goes on to the container's own delegate as a bare index. heightFor()
 * and layoutSubviews() add up the same margins and heights, so they must change together.
 * registerNib() has to run before create().
 */
#include "app/modules/saved_trip/trip_graph_container.hpp"

#include <algorithm>
#include <vector>

#include "app/kit/localization_key.hpp"
#include "platform/ui/nib.hpp"

namespace korvane {

using platform::Rect;

namespace {

constexpr double kMargin = 16;              // points
constexpr double kSegmentHeight = 32;       // points
constexpr double kDescriptionHeight = 140;  // points

// The nib: the segmented control at the top, the picker graph, the description at the bottom,
// over a background whose height the owner sets.
void addTripGraphContainerNib() {
  platform::NibRegistry::main().add(
      std::string(TripGraphContainer::kTypeName), [](const platform::NibOwner& nibOwner) {
        auto& owner = nibOwner.as<TripGraphContainer>();
        auto content = platform::View::create(Rect::make(0, 0, 390, 560));
        auto background = platform::View::create(Rect{});
        auto control =
            std::make_shared<RoundedUISegmentedControl>(std::vector<std::string>{"", ""});
        control->setAccessibilityIdentifier("tripGraph.segments");
        auto graph = PickerGraphView::create();
        auto description = LocationDescriptionView::create();
        content->addSubviews({background, control, graph, description});
        // This constant sizes the background independently of the container's own height; 560
        // matches the content frame until the owner sets another value.
        auto height = background->heightAnchor().constraint(560.0);
        height->setActive(true);
        control->addTarget(owner, &TripGraphContainer::segmetedControlValueChanged,
                           platform::ControlEvent::valueChanged, "segmetedControlValueChanged:");
        owner.segmentedControl = control;
        owner.graphView = graph;
        owner.locationDescriptionView = description;
        owner.backgroundView = background;
        owner.backgroundHeightConstraint = height;
        return std::vector<std::shared_ptr<platform::View>>{content};
      });
}

}  // namespace

std::shared_ptr<TripGraphContainer> TripGraphContainer::create(const Rect& frame) {
  auto view = XibView::make<TripGraphContainer>(frame);
  view->awakeFromNib();
  return view;
}

void TripGraphContainer::registerNib() {
  addTripGraphContainerNib();
}

void TripGraphContainer::awakeFromNib() {
  XibView::awakeFromNib();
  if (auto control = segmentedControl.lock()) {
    control->awakeFromNib();
    // The segment order is a contract with the delegate: 0 is speed, 1 is altitude, and the index
    // is forwarded untranslated.
    control->setTitle(localized(LocalizationKey::graphsSpeed), 0);
    control->setTitle(localized(LocalizationKey::graphsAltitude), 1);
    control->setSelectedSegmentIndex(0);
  }
  if (auto graph = graphView.lock()) {
    // shared_from_this() needs a shared_ptr that already owns the view, so this cannot move into
    // the constructor.
    graph->delegate = std::static_pointer_cast<TripGraphContainer>(shared_from_this());
  }
}

void TripGraphContainer::segmetedControlValueChanged() {
  auto listener = delegate.lock();
  auto control = segmentedControl.lock();
  // A negative index means that no segment is selected; cast to std::size_t, -1 would become a
  // huge index.
  if (!listener || !control || control->selectedSegmentIndex() < 0) return;
  listener->didSelectGraphOption(static_cast<std::size_t>(control->selectedSegmentIndex()));
}

void TripGraphContainer::didSelectEntry(std::size_t index) {
  if (auto listener = delegate.lock()) listener->didSelectEntry(index);
}

// The fixed parts come to 16 + 32 + 16 + 140 + 16 = 220 points; the picker adds the chart and what
// surrounds it. This is the inverse of the graph height worked out in layoutSubviews().
double TripGraphContainer::heightFor(double chartHeight) {
  return kMargin + kSegmentHeight + kMargin + PickerGraphView::heightAround(chartHeight) +
         kDescriptionHeight + kMargin;
}

void TripGraphContainer::layoutSubviews() {
  XibView::layoutSubviews();
  auto content = contentView();
  if (!content) return;
  content->setFrame(bounds());
  const double width = bounds().width();
  const double inner = std::max(0.0, width - 2 * kMargin);
  if (auto background = backgroundView.lock()) {
    const auto height = backgroundHeightConstraint.lock();
    // Uses the owner's constant rather than the bounds, so the background keeps its height when
    // the container is collapsed.
    background->setFrame(Rect::make(0, 0, width, height ? height->constant() : bounds().height()));
  }
  double y = kMargin;
  if (auto control = segmentedControl.lock()) {
    control->setFrame(Rect::make(kMargin, y, inner, kSegmentHeight));
  }
  y += kSegmentHeight + kMargin;
  // At a height of 560, y is 64 here and the graph gets 560 - 64 - 140 - 16 = 340 points. At 220
  // or less it gets 0, while the segments and description keep their fixed heights.
  const double graphHeight = std::max(0.0, bounds().height() - y - kDescriptionHeight - kMargin);
  if (auto graph = graphView.lock()) graph->setFrame(Rect::make(kMargin, y, inner, graphHeight));
  y += graphHeight;
  if (auto description = locationDescriptionView.lock()) {
    description->setFrame(Rect::make(kMargin, y, inner, kDescriptionHeight));
  }
}

}  // namespace korvane
