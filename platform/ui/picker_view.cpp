/*
 * Shows a data source's rows as wheels and lets a pan turn them. Loading is lazy: the setters only
 * clear loaded_, and the next layout, selection or row lookup calls load(), which fills
 * components_ through loadComponent(). placeRows() then derives every frame from each wheel's
 * selected row and drag offset, so code that changes either calls it afterwards. A pan changes
 * just the drag offset until it ends, when settle() picks the row and tells the delegate.
 */
#include "platform/ui/picker_view.hpp"

#include <algorithm>
#include <cmath>

#include "platform/ui/label.hpp"

namespace platform {

double PickerViewDelegate::rowHeight(PickerView&, int) {
  return PickerView::defaultRowHeight;
}

std::shared_ptr<PickerView> PickerView::create(const Rect& frame) {
  auto picker = std::make_shared<PickerView>(Passkey{}, frame);
  // Set-up is a separate step because weak_from_this() yields nothing inside the constructor,
  // before a shared_ptr owns the picker.
  picker->setUp();
  return picker;
}

PickerView::PickerView(Passkey, const Rect& frame) : View(frame) {}

void PickerView::setUp() {
  setClipsToBounds(true);
  wheels_ = View::create(bounds());
  wheels_->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
  addSubview(wheels_);
  const Color line = Color::rgb(200, 199, 204);
  topLine_ = View::create();
  topLine_->setBackgroundColor(line);
  addSubview(topLine_);
  bottomLine_ = View::create();
  bottomLine_->setBackgroundColor(line);
  addSubview(bottomLine_);
  // The picker owns the recognizer, which owns this closure; a strong reference here would form a
  // cycle and neither would be freed.
  std::weak_ptr<View> weak = weak_from_this();
  pan_ = std::make_shared<PanGestureRecognizer>([weak](GestureRecognizer& recognizer) {
    auto self = std::static_pointer_cast<PickerView>(weak.lock());
    if (self) self->handlePan(static_cast<PanGestureRecognizer&>(recognizer));
  });
  addGestureRecognizer(pan_);
}

void PickerView::setDataSource(std::weak_ptr<PickerViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  loaded_ = false;
  setNeedsLayout();
}

void PickerView::setDelegate(std::weak_ptr<PickerViewDelegate> delegate) {
  delegate_ = std::move(delegate);
  loaded_ = false;
  setNeedsLayout();
}

int PickerView::numberOfComponents() {
  auto source = dataSource();
  return source ? std::max(0, source->numberOfComponents(*this)) : 0;
}

int PickerView::numberOfRows(int component) {
  auto source = dataSource();
  if (!source || component < 0 || component >= numberOfComponents()) return 0;
  return std::max(0, source->numberOfRows(*this, component));
}

Size PickerView::rowSize(int component) {
  auto d = delegate();
  const double height = d ? d->rowHeight(*this, component) : defaultRowHeight;
  return Size{componentRect(component).width(), height};
}

// Adds up the widths of the columns to the left. In a picker 300 points wide with three
// components, a first width of 50 from the delegate puts the second at x = 50 with the default
// share of 100. A component out of range gets the whole bounds.
Rect PickerView::componentRect(int component) {
  // At least 1, so that the equal share never divides by zero.
  const int count = std::max(1, numberOfComponents());
  const Rect b = bounds();
  auto d = delegate();
  double x = 0;
  for (int c = 0; c < count; ++c) {
    std::optional<double> width = d ? d->widthForComponent(*this, c) : std::nullopt;
    const double w = width.value_or(b.width() / count);
    if (c == component) return Rect::make(x, 0, w, b.height());
    x += w;
  }
  return Rect::make(0, 0, b.width(), b.height());
}

// Columns include their left edge but not their right, so a shared edge belongs to the right-hand
// one. An x in no column gives the last component, and -1 means there are none.
int PickerView::componentAt(double x) {
  const int count = numberOfComponents();
  for (int c = 0; c < count; ++c) {
    const Rect r = componentRect(c);
    if (x >= r.minX() && x < r.maxX()) return c;
  }
  return count > 0 ? count - 1 : -1;
}

int PickerView::selectedRow(int component) const {
  if (component < 0) return -1;
  // Being const, this cannot load the rows, so before loading it answers with the pending row or
  // 0.
  if (!loaded_) {
    return component < static_cast<int>(pendingSelection_.size()) ? pendingSelection_[component]
                                                                  : 0;
  }
  if (component >= static_cast<int>(components_.size())) return -1;
  const Wheel& wheel = components_[component];
  return wheel.rows.empty() ? -1 : wheel.selected;
}

void PickerView::selectRow(int row, int component, bool animated) {
  ensureLoaded();
  if (component < 0 || component >= static_cast<int>(components_.size())) return;
  Wheel& wheel = components_[component];
  if (wheel.rows.empty()) return;
  // Of 10 rows, asking for row 15 selects row 9.
  wheel.selected = std::clamp(row, 0, static_cast<int>(wheel.rows.size()) - 1);
  wheel.dragOffset = 0;
  if (animated) {
    View::animate(settleDuration, [this] { placeRows(); });
  } else {
    placeRows();
  }
}

void PickerView::settle(int row, int component) {
  ensureLoaded();
  if (component < 0 || component >= static_cast<int>(components_.size())) return;
  // Read after loading, as a load may clamp the selection. The comparison uses the clamped result:
  // with row 9 of 10 selected, settling on 12 stays at 9 and reports nothing.
  const int before = components_[component].selected;
  selectRow(row, component, true);
  const int after = selectedRow(component);
  if (after < 0 || after == before) return;
  if (auto d = delegate()) d->didSelectRow(*this, after, component);
}

std::shared_ptr<View> PickerView::view(int row, int component) {
  ensureLoaded();
  if (component < 0 || component >= static_cast<int>(components_.size())) return nullptr;
  const Wheel& wheel = components_[component];
  if (row < 0 || row >= static_cast<int>(wheel.rows.size())) return nullptr;
  return wheel.rows[row];
}

void PickerView::reloadAllComponents() {
  load();
}

void PickerView::reloadComponent(int component) {
  // No wheels are ready yet, so one component cannot be loaded alone.
  if (!loaded_) {
    load();
    return;
  }
  if (component >= 0 && component < static_cast<int>(components_.size())) {
    loadComponent(component);
    placeRows();
  }
}

void PickerView::ensureLoaded() {
  if (!loaded_) load();
}

void PickerView::load() {
  // Keep the selections made so far across the reload.
  std::vector<int> selections = pendingSelection_;
  if (loaded_) {
    selections.clear();
    for (const Wheel& wheel : components_) selections.push_back(wheel.selected);
  }
  const int count = numberOfComponents();
  std::vector<Wheel> previous = std::move(components_);
  components_.assign(count, Wheel{});
  for (int c = 0; c < count; ++c) {
    // The old row views move to the new wheels so that loadComponent can offer them to the
    // delegate for reuse; the old slots are dropped below.
    if (c < static_cast<int>(previous.size())) components_[c].rows = previous[c].rows;
    if (c < static_cast<int>(selections.size())) components_[c].selected = selections[c];
  }
  for (const Wheel& wheel : previous) {
    for (const auto& slot : wheel.slots) slot->removeFromSuperview();
  }
  // Set before the delegate is asked for rows, so that a callback into the picker does not start a
  // second load.
  loaded_ = true;
  pendingSelection_.clear();
  for (int c = 0; c < count; ++c) loadComponent(c);
  placeRows();
}

void PickerView::loadComponent(int component) {
  Wheel& wheel = components_[component];
  for (const auto& slot : wheel.slots) slot->removeFromSuperview();
  std::vector<std::shared_ptr<View>> reusable = std::move(wheel.rows);
  wheel.slots.clear();
  wheel.rows.clear();
  const int rows = numberOfRows(component);
  auto d = delegate();
  for (int r = 0; r < rows; ++r) {
    // Reuse goes by row index: after growing from 3 rows to 5, rows 3 and 4 get null.
    const std::shared_ptr<View> reusing =
        r < static_cast<int>(reusable.size()) ? reusable[r] : nullptr;
    // The delegate's view comes first; without one, a label shows the title, or stays empty when
    // there is no title.
    std::shared_ptr<View> rowView = d ? d->viewForRow(*this, r, component, reusing) : nullptr;
    if (!rowView) {
      auto label = std::make_shared<Label>();
      label->setTextAlignment(TextAlignment::center);
      if (d) label->setText(d->titleForRow(*this, r, component).value_or(""));
      label->sizeToFit();
      rowView = label;
    }
    // The slot takes the row's frame, so that the row view inside needs only its centre set.
    auto slot = View::create();
    slot->setClipsToBounds(false);
    slot->addSubview(rowView);
    wheels_->addSubview(slot);
    wheel.slots.push_back(slot);
    wheel.rows.push_back(rowView);
  }
  // No rows would make the upper bound -1, hence the separate case. A selection of 7 becomes 4
  // when 5 rows remain.
  wheel.selected = rows == 0 ? 0 : std::clamp(wheel.selected, 0, rows - 1);
  wheel.dragOffset = 0;
}

void PickerView::placeRows() {
  const Rect b = bounds();
  for (int c = 0; c < static_cast<int>(components_.size()); ++c) {
    Wheel& wheel = components_[c];
    const Rect area = componentRect(c);
    const double height = rowSize(c).height;
    for (int r = 0; r < static_cast<int>(wheel.slots.size()); ++r) {
      // In a picker 216 points high with rows of 32 and row 2 selected, row 2 is centred at 108
      // and row 3 at 140; a positive drag offset moves them all down.
      const double midY = b.height() / 2 + (r - wheel.selected) * height + wheel.dragOffset;
      wheel.slots[r]->setFrame(Rect::make(area.minX(), midY - height / 2, area.width(), height));
      wheel.rows[r]->setCenter(Point{area.width() / 2, height / 2});
    }
  }
  // The lines span the whole picker, so the first component's row height sets the band for all
  // wheels.
  const double band = components_.empty() ? defaultRowHeight : rowSize(0).height;
  topLine_->setFrame(
      Rect::make(0, b.height() / 2 - band / 2 - selectionLineWidth, b.width(), selectionLineWidth));
  bottomLine_->setFrame(Rect::make(0, b.height() / 2 + band / 2, b.width(), selectionLineWidth));
}

void PickerView::layoutSubviews() {
  ensureLoaded();
  placeRows();
}

void PickerView::handlePan(PanGestureRecognizer& pan) {
  ensureLoaded();
  switch (pan.state()) {
    case GestureRecognizerState::began:
      // The wheel is chosen once, so a finger that drifts over another column keeps turning the
      // first.
      dragged_ = componentAt(pan.location(this).x);
      break;
    case GestureRecognizerState::changed: {
      // A reload during the drag may have left fewer components.
      if (dragged_ < 0 || dragged_ >= static_cast<int>(components_.size())) return;
      Wheel& wheel = components_[dragged_];
      const double height = rowSize(dragged_).height;
      const double rows = static_cast<double>(wheel.rows.size());
      // The wheel turns no further than half a row past its first and last rows.
      const double most = (wheel.selected + 0.5) * height;
      // With 5 rows of 32 points and row 1 selected, the offset runs from -112 to 48. An empty
      // wheel gives the same value for both bounds, so the clamp stays valid.
      const double least = -((rows - 1 - wheel.selected) + 0.5) * height;
      wheel.dragOffset = std::clamp(pan.translation(this).y, least, most);
      placeRows();
      break;
    }
    case GestureRecognizerState::ended:
    // A cancelled pan settles just like a finished one, so the wheel does not stay between rows.
    case GestureRecognizerState::cancelled: {
      if (dragged_ < 0 || dragged_ >= static_cast<int>(components_.size())) return;
      Wheel& wheel = components_[dragged_];
      const double height = rowSize(dragged_).height;
      // Dragging up gives a negative offset and a higher row: from row 4 with rows of 32, an
      // offset of -50 rounds to -2 rows and targets row 6. A target past either end is clamped by
      // selectRow.
      const int target =
          height > 0 ? wheel.selected - static_cast<int>(std::lround(wheel.dragOffset / height))
                     : wheel.selected;
      const int component = dragged_;
      // The drag state is cleared before settle(), whose delegate call may reload the picker and
      // replace the wheels; `wheel` must not be used after it.
      dragged_ = -1;
      wheel.dragOffset = 0;
      settle(target, component);
      break;
    }
    default:
      break;
  }
}

}  // namespace platform
