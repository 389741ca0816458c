#pragma once

// PickerView: spinning wheels of rows, one per component, with the selected row of each wheel
// in the middle band.
//
// Subviews: the first holds the wheels (the rows of every component); the next two are the
// selection lines above and below the middle band, which a client may hide.
//
// States of a wheel: resting on its selected row --pan begins--> dragged (rows follow the
// finger) --pan ends--> resting on the row nearest the middle band.
// Invariants:
//   1. Rows are asked of the delegate when the picker first needs them (layout, a selection,
//      view(row:component:)) and again on reload; each row view is placed centred in its row's
//      slot and keeps its own size and transform.
//   2. selectRow() from code never reports itself; only a wheel the user brought to rest on a
//      new row reports didSelectRow (settle() does the same for a test or the host).
//   3. A selection is always within the component's rows (clamped); none while it has no rows.
//   4. The picker reads its data source and delegate weakly: when they are gone it has no rows.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/pan_gesture_recognizer.hpp"
#include "platform/ui/view.hpp"

namespace platform {

class PickerView;

class PickerViewDataSource {
 public:
  virtual ~PickerViewDataSource() = default;
  virtual int numberOfComponents(PickerView& picker) = 0;
  virtual int numberOfRows(PickerView& picker, int component) = 0;
};

/// Every member has the platform's default.
class PickerViewDelegate {
 public:
  virtual ~PickerViewDelegate() = default;
  /// Points from one row to the next.
  virtual double rowHeight(PickerView& picker, int component);
  /// Points; none shares the picker's width equally among the components.
  virtual std::optional<double> widthForComponent(PickerView& picker, int component) {
    return std::nullopt;
  }
  /// A plain title, shown in a label when viewForRow gives no view.
  virtual std::optional<std::string> titleForRow(PickerView& picker, int row, int component) {
    return std::nullopt;
  }
  /// The row's view; `reusing` is the view the row showed before a reload, if any.
  virtual std::shared_ptr<View> viewForRow(PickerView& picker, int row, int component,
                                           const std::shared_ptr<View>& reusing) {
    return nullptr;
  }
  /// The user brought a wheel to rest on `row`.
  virtual void didSelectRow(PickerView& picker, int row, int component) {}
};

class PickerView : public View {
  struct Passkey {};

 public:
  static constexpr double defaultRowHeight = 32;  // points
  static constexpr double settleDuration = 0.25;  // seconds an animated selection is recorded for
  static constexpr double selectionLineWidth = 0.5;  // points

  /// The picker with its wheels and selection lines (subviews need the picker to be shared).
  static std::shared_ptr<PickerView> create(const Rect& frame = {});
  PickerView(Passkey, const Rect& frame);

  std::shared_ptr<PickerViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<PickerViewDataSource> dataSource);
  std::shared_ptr<PickerViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<PickerViewDelegate> delegate);

  int numberOfComponents();
  int numberOfRows(int component);
  /// The size of one row of the component: its width and the delegate's row height.
  Size rowSize(int component);

  /// The selected row, or -1 when the component has no rows.
  int selectedRow(int component) const;
  /// Selects a row without reporting it (invariant 2); animated selections are recorded.
  void selectRow(int row, int component, bool animated);
  /// What a user's scroll that comes to rest on `row` does: selects it (animated) and reports
  /// didSelectRow when the row changed.
  void settle(int row, int component);

  /// The view a row shows, loading the rows first when needed; nothing outside the rows.
  std::shared_ptr<View> view(int row, int component);
  void reloadAllComponents();
  void reloadComponent(int component);

  /// The recognizer that turns the wheels.
  const std::shared_ptr<PanGestureRecognizer>& panGestureRecognizer() const { return pan_; }
  /// The subview that holds the wheels (the first subview).
  const std::shared_ptr<View>& wheelsView() const { return wheels_; }

  void layoutSubviews() override;

 private:
  struct Wheel {
    std::vector<std::shared_ptr<View>> slots;  // one per row, in the wheels view
    std::vector<std::shared_ptr<View>> rows;   // the delegate's views, one per row
    int selected = 0;
    double dragOffset = 0;  // points along the wheel while dragged
  };

  void setUp();
  void ensureLoaded();
  void load();
  void loadComponent(int component);
  Rect componentRect(int component);
  int componentAt(double x);
  void handlePan(PanGestureRecognizer& pan);
  void placeRows();

  std::weak_ptr<PickerViewDataSource> dataSource_;
  std::weak_ptr<PickerViewDelegate> delegate_;
  std::shared_ptr<View> wheels_;
  std::shared_ptr<View> topLine_;
  std::shared_ptr<View> bottomLine_;
  std::shared_ptr<PanGestureRecognizer> pan_;
  std::vector<Wheel> components_;
  std::vector<int> pendingSelection_;  // rows selected before the rows were loaded
  bool loaded_ = false;
  int dragged_ = -1;  // the component under the pan, or -1
};

}  // namespace platform
